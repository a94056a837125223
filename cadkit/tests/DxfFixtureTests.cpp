// Every DXF of the fixture corpus opens, with the record counts by type, the version and the
// project name that the corpus's expected contents give (read from its expected.json).
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace cadkit {
namespace {

// One line per value: "file<TAB>what<TAB>type<TAB>count" or "file<TAB>version<TAB>text" and
// "file<TAB>project<TAB>text".
constexpr const char* kFlatten = R"(
import json, sys
d = json.load(open(sys.argv[1] if len(sys.argv) > 1 else '%s/expected.json'))
for name, v in sorted(d.items()):
    if v['kind'] != 'dxf':
        continue
    f = name.split('/', 1)[1]
    ver = v['version'] if v['version'].startswith('AC') else ''
    print(f + '\tversion\t' + ver)
    print(f + '\tproject\t' + (v.get('projectname') or ''))
    for what in ('ms', 'ps', 'blocks', 'layout_blocks'):
        for t, n in sorted(v['raw'][what].items()):
            print('%%s\t%%s\t%%s\t%%d' %% (f, what, t, n))
)";

struct Expected {
    std::string version;
    std::string project;
    std::map<std::string, std::map<std::string, long>> counts; // ms, ps, blocks, layout_blocks
};

std::map<std::string, Expected> loadExpected(const std::string& dir) {
    char script[2048];
    std::snprintf(script, sizeof script, kFlatten, dir.c_str());
    bool ok = false;
    std::istringstream in(test::runPython(script, ok));
    std::map<std::string, Expected> all;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = test::splitTabs(line);
        if (f.size() >= 2 && f[1] == "version") {
            all[f[0]].version = f.size() > 2 ? f[2] : "";
        } else if (f.size() >= 2 && f[1] == "project") {
            all[f[0]].project = f.size() > 2 ? f[2] : "";
        } else if (f.size() == 4) {
            all[f[0]].counts[f[1]][f[2]] = std::stol(f[3]);
        }
    }
    return all;
}

bool isLayoutBlock(const std::string& name) {
    return name.rfind("*PAPER_SPACE", 0) == 0;
}

TEST(DxfFixtures, EveryFileReadsWithItsCounts) {
    std::string dir = test::fixtureDir();
    auto expected = loadExpected(dir);
    ASSERT_GE(expected.size(), 33u) << "expected.json could not be read";
    for (const auto& [file, want] : expected) {
        SCOPED_TRACE(file);
        Database db;
        ReadResult r = DxfReader::readFile(dir + "/dxf/" + file, db);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(db.version, want.version);
        EXPECT_EQ(db.projectName, want.project);
        std::map<std::string, std::map<std::string, long>> got;
        const auto& blocks = db.blockRecords();
        test::addRecordCounts(db, blocks[Database::kModelSpace], got["ms"]);
        test::addRecordCounts(db, blocks[Database::kPaperSpace], got["ps"]);
        for (std::size_t i = 2; i < blocks.size(); ++i) {
            test::addRecordCounts(db, blocks[i],
                                  got[isLayoutBlock(blocks[i].name) ? "layout_blocks" : "blocks"]);
        }
        for (const char* what : {"ms", "ps", "blocks", "layout_blocks"}) {
            auto w = want.counts.count(what) ? want.counts.at(what) : std::map<std::string, long>{};
            EXPECT_EQ(got[what], w) << what;
        }
        EXPECT_GE(db.approxNumObjects(), 1);
    }
}

} // namespace
} // namespace cadkit
