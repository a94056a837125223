// Worker processes that convert drawing after drawing: what one drawing does to its worker (a
// crash, a hang, a failed import that built part of a scene) reaches no other drawing, a lost
// worker is replaced, and each output is the same bytes whether its worker converted other
// drawings before it or started for it alone.
#include "integration/HostTestSupport.h"

#include "viewer/document/BatchConversion.h"
#include "viewer/document/QmxFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> OutputBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a 4-byte little-endian window over byte `i` reads as a time in [from, to], its start.
long StampAt(const std::vector<uint8_t>& b, size_t i, uint32_t from, uint32_t to) {
    for (size_t s = i >= 3 ? i - 3 : 0; s <= i && s + 4 <= b.size(); ++s) {
        const uint32_t v = b[s] | b[s + 1] << 8 | b[s + 2] << 16 | uint32_t{b[s + 3]} << 24;
        if (v >= from && v <= to)
            return static_cast<long>(s);
    }
    return -1;
}

// The first byte where two outputs differ outside a time stamp of [from, to]; -1 when none.
long DifferenceOutsideStamps(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                             uint32_t from, uint32_t to) {
    if (a.size() != b.size())
        return static_cast<long>(std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const long s = StampAt(a, i, from, to);
        if (s < 0 || s != StampAt(b, i, from, to))
            return static_cast<long>(i);
        i = static_cast<size_t>(s) + 3;
    }
    return -1;
}

class BatchWorkerTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterTranslators();
        RegisterTestClass(kCrashingClsid, KX_TEST_TRANSLATOR);
        RegisterExtension(".CRASH", kCrashingClsid);
        RegisterTestClass(kHangingClsid, KX_TEST_TRANSLATOR);
        RegisterExtension(".HANG", kHangingClsid);
        RegisterTestClass(kSwellingClsid, KX_TEST_TRANSLATOR);
        RegisterExtension(".SWELL", kSwellingClsid);
        // The program as the run starts its workers, counting each start.
        program_ = (work_ / "counted-kalvex").string();
        WriteText(program_, "#!/bin/sh\necho start >> '" + (work_ / "starts").string() +
                                "'\nexec '" + kBin + "/kalvex' \"$@\"\n");
        fs::permissions(program_, fs::perms::owner_all);
    }
    int TakeStarts() {
        const std::string text = ReadText((work_ / "starts").string());
        fs::remove(work_ / "starts");
        int starts = 0;
        for (size_t at = 0; (at = text.find("start\n", at)) != std::string::npos; at += 6)
            ++starts;
        return starts;
    }

    std::string program_;
};

TEST_F(BatchWorkerTest, ADrawingCostsOnlyItsWorkerAndOutputsMatchAFreshProcessEach) {
    fs::create_directories(work_ / "in");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "in" / "1.dxf");
    WriteText((work_ / "in" / "2.crash").string(), "x");
    WriteText((work_ / "in" / "3.fail").string(), "x");
    CopyFixture("AC1015_ezdxf_torus_r2000.dxf", work_ / "in" / "4.dxf");
    WriteText((work_ / "in" / "5.hang").string(), "x");
    CopyFixture("AC1015_skymakerolof_polyfacemesh.dxf", work_ / "in" / "6.dxf");
    const std::string in = (work_ / "in").string();
    const std::string expectedLog =
        "[BEGIN SESSION CONVERSION " + in + "/*]\n" + "Converting " + in +
        "/1.dxf...Succesfully Converted to  1.qmx.\n" +
        "1.dxf: no units in the file; millimetres assumed\n" + "Converting " + in +
        "/2.crash...Error in reading the file.\n" + "The conversion of " + in +
        "/2.crash ended before it was done: signal 6 (Aborted).\n" + "Converting " + in +
        "/3.fail...Error in reading the file.\n" + "Converting " + in +
        "/4.dxf...Succesfully Converted to  4.qmx.\n" + "Converting " + in +
        "/5.hang...Error in reading the file.\n" + "The conversion of " + in +
        "/5.hang took longer than 4 s and was stopped.\n" + "Converting " + in +
        "/6.dxf...Succesfully Converted to  6.qmx.\n" + "[END SESSION TRANSLATED " + in + "/*]\n";
    struct Run {
        const char* name;
        std::vector<std::string> switches;
        // The worker for all drawings starts again after the crash (the drawing is tried once
        // more in a fresh one, which crashes too), after the hang, and for the last drawing.
        int starts;
    };
    const Run runs[] = {
        {"fresh", {"/JOBS", "1", "/PERWORKER", "1"}, 6},
        {"reused", {"/JOBS", "1"}, 4},
    };
    const auto from = static_cast<uint32_t>(std::time(nullptr));
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        fs::create_directories(work_ / run.name);
        fs::current_path(work_ / run.name);
        std::vector<std::string> arguments = {"/CONVERT"};
        arguments.insert(arguments.end(), run.switches.begin(), run.switches.end());
        arguments.insert(arguments.end(), {"/TIMEOUT", "4", in + "/*"});
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunBatchConversion(arguments, program_), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadText("ConvertToQMX.log"), expectedLog);
        EXPECT_EQ(TakeStarts(), run.starts);
        fs::current_path(work_);
    }
    const auto to = static_cast<uint32_t>(std::time(nullptr));
    for (const char* output : {"1.qmx", "4.qmx", "6.qmx"}) {
        SCOPED_TRACE(output);
        const std::vector<uint8_t> fresh = OutputBytes(work_ / "fresh" / output);
        ASSERT_GT(fresh.size(), 3u);
        EXPECT_EQ(DifferenceOutsideStamps(fresh, OutputBytes(work_ / "reused" / output), from, to),
                  -1);
    }
    // The part the failed import built stayed out of the drawing its worker converted next.
    sg_->ResetSceneGraph();
    CMyKalvexDoc doc;
    std::string error;
    ASSERT_TRUE(OpenQmxFile(doc, (work_ / "reused" / "4.qmx").string(), &error)) << error;
    EXPECT_TRUE(SceneHasNode(sg_, u"4.dxf"));
    EXPECT_FALSE(SceneHasNode(sg_, u"partial"));
}

// A drawing that leaves its worker holding more memory than a worker may keep ends that worker
// once answered; the next drawing gets a fresh one, which goes on with the rest.
TEST_F(BatchWorkerTest, AWorkerPastItsMemoryBudgetIsReplaced) {
    fs::create_directories(work_ / "in");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "in" / "1.dxf");
    WriteText((work_ / "in" / "2.swell").string(), "x");
    CopyFixture("AC1015_ezdxf_torus_r2000.dxf", work_ / "in" / "3.dxf");
    CopyFixture("AC1015_skymakerolof_polyfacemesh.dxf", work_ / "in" / "4.dxf");
    const std::string in = (work_ / "in").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "/JOBS", "1", in + "/*"}, program_), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText("ConvertToQMX.log"),
              "[BEGIN SESSION CONVERSION " + in + "/*]\n" + "Converting " + in +
                  "/1.dxf...Succesfully Converted to  1.qmx.\n" +
                  "1.dxf: no units in the file; millimetres assumed\n" + "Converting " + in +
                  "/2.swell...Error in reading the file.\n" + "Converting " + in +
                  "/3.dxf...Succesfully Converted to  3.qmx.\n" + "Converting " + in +
                  "/4.dxf...Succesfully Converted to  4.qmx.\n" + "[END SESSION TRANSLATED " + in +
                  "/*]\n");
    // One worker for the first two drawings, one for the last two.
    EXPECT_EQ(TakeStarts(), 2);
}

} // namespace
