// The look over a STEP file's text before it is parsed: what counts as one entity's parameters
// (quotes, comments and entity ends taken into account, however the text is cut into pieces),
// every real model passing, and a file with an entity of ten million parameters refused at once
// with a message naming it, the scene left as it was.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/reader/TrelixStepScan.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace trelix_test;

namespace {

struct ScanCase {
    const char* name;
    const char* text;
    uint64_t most;
    bool over;
    const char* entity; // named when over
};

const ScanCase kScanCases[] = {
    {"five parameters at a limit of five", "#2=A('',(1.,2.),#1);", 5, false, ""},
    {"five parameters past a limit of four", "#2=A('',(1.,2.),#1);", 4, true, "#2"},
    {"the count starts again at each entity", "#1=A(1,2);\n#2=B(3,4);\n#3=C(5,6);", 3, false, ""},
    {"the entity past it is the one named", "#1=A(1,2);\n#22 = B(3,4,5,6);", 3, true, "#22"},
    {"commas and parentheses in quotes count nothing", "#1=A('(,,,),(,)',1);", 2, false, ""},
    {"a doubled quote stays inside the text", "#1=A('it''s (,,,)',1);", 2, false, ""},
    {"a semicolon in quotes ends no entity", "#1=A('a;b',1,2,3);", 3, true, "#1"},
    {"comments count nothing", "#1=A(/* (,,,,,) ; */1,2);", 3, false, ""},
    {"a comment ends after more than one star", "#1=A(/* ** (,,) **/1,2,3);", 2, true, "#1"},
    {"a lone slash is no comment", "#1=A(1/,2,3,4);", 3, true, "#1"},
    {"a complex entity counts all its parts", "#7=(A(1,2)B(3)C());", 4, true, "#7"},
    {"the header counts too", "FILE_NAME('a','b',(''),(''),'','','');", 8, true, "FILE_NAME"},
};

class StepScan : public testing::TestWithParam<ScanCase> {};

// The same whether the text comes whole or a byte at a time.
TEST_P(StepScan, CountsOneEntitysParameters) {
    const ScanCase& c = GetParam();
    const std::string text = c.text;
    trelix::StepScanner whole(c.most);
    EXPECT_EQ(whole.Feed(text.data(), text.size()), !c.over);
    EXPECT_EQ(whole.Over(), c.over);
    trelix::StepScanner bytes(c.most);
    for (char ch : text)
        bytes.Feed(&ch, 1);
    EXPECT_EQ(bytes.Over(), c.over);
    if (c.over) {
        EXPECT_EQ(whole.Entity(), c.entity);
        EXPECT_EQ(bytes.Entity(), c.entity);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepScan, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Every STEP model of the fixtures, the largest entity among them included, is let through.
TEST(StepScanOfModels, RealModelsPass) {
    int models = 0;
    for (const auto& entry : fs::directory_iterator(kFixtures / "step")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::string entity;
        EXPECT_TRUE(trelix::StepEntitiesWithinLimit(entry.path().string(), entity)) << entity;
        ++models;
    }
    EXPECT_GT(models, 0);
}

class StepParameterFlood : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("trelix-step-flood-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

// One point whose coordinate list holds ten million numbers: the parser would take hours over
// it; the reader refuses the file with a message naming the entity, and nothing is built.
TEST_F(StepParameterFlood, AnEntityOfTenMillionParametersIsRefused) {
    const fs::path file = m_dir / "flood.step";
    {
        std::ofstream out(file, std::ios::binary);
        out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
               "FILE_NAME('flood','2020-01-01T00:00:00',(''),(''),'','','');\n"
               "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
               "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=CARTESIAN_POINT('',(";
        const std::string block = [] {
            std::string b;
            for (int i = 0; i < 10000; ++i)
                b += "1.,";
            return b;
        }();
        for (int i = 0; i < 1000; ++i)
            out << block;
        out << "1.));\nENDSEC;\nEND-ISO-10303-21;\n";
    }
    TrelixRecordingScene scene;
    MessageCapture capture;
    TrelixOptions options;
    // Far past what the refusal takes, so the budget cannot be what ends the read.
    options.timeLimit = 600;
    LONG top = -1;
    EXPECT_EQ(ImportExchangeFile(file.string(), options, kReader, &scene, nullptr, &top), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(capture.messages.size(), 1u);
    const std::string& message = capture.messages[0];
    for (const char* part : {"flood.step", "#2", "100000 parameters"})
        EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
}

} // namespace
