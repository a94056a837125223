// Why a drawing could not be read reaches the user by one road: the reader's reason travels
// with Drafton's failure into the host's one message, which names the file, and into the batch
// conversion's log entry for that file. Drawings of the fixture corpus cut short show it, and a
// translator that runs out of memory.
#include "integration/HostTestSupport.h"
#include "testsupport/MessageCapture.h"

#include "viewer/document/BatchFileWork.h"

#include <fstream>
#include <iterator>

namespace {

class FailureReasonTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterTranslators();
        RegisterTestClass(kOutOfMemoryClsid, KX_TEST_TRANSLATOR);
        RegisterExtension(".NOMEM", kOutOfMemoryClsid);
    }
    // The first `keep` bytes of a fixture drawing written to `to`.
    static void CutFixture(const std::string& fixture, size_t keep, const std::string& to) {
        std::ifstream in(std::string(KX_CAD_FIXTURES) + "/" + fixture, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(bytes.size(), keep);
        std::ofstream(to, std::ios::binary) << bytes.substr(0, keep);
    }
    MessageCapture capture_;
    std::vector<std::string>& messages_ = capture_.messages;
};

struct ReasonCase {
    const char* name;
    const char* fixture; // cut short
    size_t keep;
    const char* file;
    std::string reason; // Drafton's message: the kind's failure and the reader's cause
};

TEST_F(FailureReasonTest, TheReadersReasonReachesTheMessageAndTheLog) {
    const ReasonCase cases[] = {
        {"DWG R2018 cut in its page map", "dwg/AC1032_libredwg_2018-Line.dwg", 0x200, "cut.dwg",
         "Error loading DWG: DWG R2018 (AC1032) drawing: the page map lies past the end of the "
         "file"},
        {"DWG R2000 cut in its sections", "dwg/AC1015_libredwg_2000-Cone.dwg", 0x800, "cut2.dwg",
         "Error loading DWG: DWG R2000 (AC1015) drawing: section 0 lies past the end of the file"},
        {"DXF cut in its header", "dxf/AC1009_libredwg_example_r12.dxf", 300, "cut.dxf",
         "Error loading DXF: the file ends after group code 20 at line 37"},
        {"SAT cut in its bodies", "sat/v700_ezdxf_cube777.sat", 400, "cut.sat",
         "Error loading Acis File: the data is cut short inside a record (no \"#\" before the "
         "end)"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        CutFixture(c.fixture, c.keep, c.file);
        CMyKalvexDoc doc;
        sg_->ResetSceneGraph();
        messages_.clear();
        EXPECT_FALSE(doc.ImportFile(c.file));
        EXPECT_EQ(messages_, std::vector<std::string>{"Error! Cannot import file '" +
                                                      std::string(c.file) + "'.\n" + c.reason});
        EXPECT_EQ(TopCount(), 0);

        const BatchFileResult outcome = ConvertDrawing(doc, c.file, "out.qmx");
        EXPECT_EQ(OutcomeEntry(outcome, "out.qmx"),
                  "Error in reading the file.\n" + c.reason + "\n");
        EXPECT_FALSE(fs::exists("out.qmx"));
    }
}

// A translator that runs out of memory: the message and the log say so, and nothing is built.
TEST_F(FailureReasonTest, RunningOutOfMemoryIsTheReasonGiven) {
    std::ofstream("big.nomem") << "x";
    CMyKalvexDoc doc;
    EXPECT_FALSE(doc.ImportFile("big.nomem"));
    EXPECT_EQ(messages_, std::vector<std::string>{"Error! Cannot import file 'big.nomem'.\n"
                                                  "Not enough memory to read the file."});
    EXPECT_EQ(doc.m_bBusy, 0);

    const BatchFileResult outcome = ConvertDrawing(doc, "big.nomem", "big.qmx");
    EXPECT_EQ(OutcomeEntry(outcome, "big.qmx"),
              "Error in reading the file.\nNot enough memory to read the file.\n");
    EXPECT_EQ(TopCount(), 0);
}

// A drawing that refers to a drawing that is not there still converts, and the reference is
// named as not found in the host's message and on the log's line after the outcome.
TEST_F(FailureReasonTest, AMissingExternalReferenceIsNamedInTheMessageAndTheLog) {
    std::ofstream("host.dxf", std::ios::binary)
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nSITE\n70\n4\n10\n0\n20\n0\n30\n0\n"
           "1\nC:\\plans\\site.dwg\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nINSERT\n8\n0\n2\nSITE\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n0\nENDSEC\n0\nEOF\n";
    const std::string message = "1 external reference is left out, the drawing it names not "
                                "loaded: SITE (C:\\plans\\site.dwg); external reference SITE "
                                "(C:\\plans\\site.dwg) not found";
    // The drawing gives no unit either, which is said first.
    const std::string units = "host.dxf: no units in the file; millimetres assumed";
    CMyKalvexDoc doc;
    EXPECT_TRUE(doc.ImportFile("host.dxf"));
    EXPECT_EQ(messages_, (std::vector<std::string>{units, message}));

    sg_->ResetSceneGraph();
    const BatchFileResult outcome = ConvertDrawing(doc, "host.dxf", "host.qmx");
    EXPECT_EQ(OutcomeEntry(outcome, "host.qmx"),
              "Succesfully Converted to  host.qmx.\n" + units + "\n" + message + "\n");
}

} // namespace
