// The batch conversion through the real scene graph: the log's bytes, the newer-output rule,
// the failures it logs and goes past, and the outputs read back.
#include "integration/HostTestSupport.h"

#include "viewer/document/BatchConversion.h"
#include "viewer/document/BatchShards.h"
#include "viewer/document/QmxFile.h"

#include <chrono>
#include <fstream>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class BatchConversionTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterTranslators();
    }
    std::string Log() { return ReadText((work_ / "ConvertToQMX.log").string()); }
    void ClearLog() { fs::remove(work_ / "ConvertToQMX.log"); }
    // The output read back through the document reader into the scene graph's Load.
    void ExpectReadable(const char* output, const char16_t* topName) {
        SCOPED_TRACE(output);
        sg_->ResetSceneGraph();
        CMyKalvexDoc doc;
        std::string error;
        ASSERT_TRUE(OpenQmxFile(doc, (work_ / output).string(), &error)) << error;
        LONG empty = 1;
        sg_->IsEmpty(&empty);
        EXPECT_EQ(empty, 0);
        EXPECT_TRUE(SceneHasNode(sg_, topName));
    }
    // Moves the file's time by `delta` from the other's.
    static void SetTimeFrom(const fs::path& file, const fs::path& other,
                            std::chrono::seconds delta) {
        fs::last_write_time(file, fs::last_write_time(other) + delta);
    }
    // Makes `folder` (under the working folder) the current folder, fresh.
    void WorkIn(const std::string& folder) {
        fs::create_directories(work_ / folder);
        fs::current_path(work_ / folder);
    }
};

// A socket file at `path`, left behind by a server that has gone.
void MakeSocketFile(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::copy_n(path.c_str(), path.string().size(), address.sun_path);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST_F(BatchConversionTest, PatternWithoutMatchWritesNoLog) {
    CMyKalvexDoc doc;
    EXPECT_EQ(ConvertFiles("*.dxf", doc), 0);
    EXPECT_EQ(ConvertFiles("missing/a?.dxf", doc), 0);
    EXPECT_FALSE(fs::exists(work_ / "ConvertToQMX.log"));
}

// A plain name is the user's promise of a file: one that is not there fails the run.
TEST_F(BatchConversionTest, NameWithoutFileIsLoggedAsAFailure) {
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "missing/a.dxf"}), 1);
    const std::string path = (work_ / "missing/a.dxf").string();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION missing/a.dxf]\n"
                     "Converting " +
                         path +
                         "...No such file.\n"
                         "[END SESSION TRANSLATED missing/a.dxf]\n");
}

TEST_F(BatchConversionTest, NativeAndUnknownFilesAreLoggedAndNothingIsWritten) {
    WriteText((work_ / "part.qmx").string(), "abc");
    WriteText((work_ / "notes.xyz").string(), "abc");
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "part.qmx"}), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBatchConversion({"/convert", "NOTES.*"}), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string w = work_.string();
    // A failure is said on standard error too, not only in the log.
    EXPECT_NE(errors.find("kalvex: " + w + "/notes.xyz: File Extension not known.\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadText((work_ / "ConvertToQMX.log").string()),
              "[BEGIN SESSION CONVERSION part.qmx]\n"
              "Converting " +
                  w +
                  "/part.qmx...Skipped because is .qmx\n"
                  "[END SESSION TRANSLATED part.qmx]\n"
                  "[BEGIN SESSION CONVERSION NOTES.*]\n"
                  "Converting " +
                  w +
                  "/notes.xyz...File Extension not known.\n"
                  "[END SESSION TRANSLATED NOTES.*]\n");
    EXPECT_FALSE(fs::exists(work_ / "notes.qmx"));
}

// What is not a file is refused before anything opens it: a FIFO would hold the reader until a
// writer came (the test's ctest timeout catches that), a device may never end.
TEST_F(BatchConversionTest, SpecialFilesAreRefusedBeforeAnythingOpensThem) {
    struct Case {
        const char* name;
        const char* word;
        const char* file; // what the word names, under the working folder
        std::function<void(const fs::path&)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"a FIFO matched by a pattern", "pipe/*.dxf", "pipe/b.dxf",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
        {"a socket", "s.dxf", "s.dxf", MakeSocketFile, "a socket"},
        {"a link to an endless device", "z.dxf", "z.dxf",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a device"},
        {"a folder named plainly", "f.dxf", "f.dxf",
         [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
    };
    const std::string w = work_.string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        fs::create_directories((work_ / c.file).parent_path());
        c.make(work_ / c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunBatchConversion({"/CONVERT", c.word}), 1);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string why = std::string("it is ") + c.kind + ", not a regular file.\n";
        EXPECT_EQ(Log(), std::string("[BEGIN SESSION CONVERSION ") + c.word + "]\nConverting " + w +
                             "/" + c.file + "...Not converted: " + why +
                             "[END SESSION TRANSLATED " + c.word + "]\n");
        EXPECT_NE(errors.find("kalvex: " + w + "/" + c.file + " not converted: " + why),
                  std::string::npos)
            << errors;
        EXPECT_FALSE(fs::exists(work_ / (fs::path(c.file).stem().string() + ".qmx")));
    }
}

// Through worker processes of the program: a FIFO is refused before any worker opens it, and a
// drawing whose translator never returns is stopped by the time budget. (Drawings that convert
// beside them are the program test's; here a slow worker start could run out the short budget.)
TEST_F(BatchConversionTest, WorkersStopAHangingTranslatorAndNeverOpenAFifo) {
    RegisterTestClass(kHangingClsid, KX_TEST_TRANSLATOR);
    RegisterExtension(".HANG", kHangingClsid);
    ASSERT_EQ(mkfifo((work_ / "b.dxf").c_str(), 0600), 0);
    WriteText((work_ / "c.hang").string(), "never read");
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        RunBatchConversion({"/CONVERT", "/JOBS", "2", "/TIMEOUT", "1", "*"}, kBin + "/kalvex"), 1);
    testing::internal::GetCapturedStderr();
    const std::string w = work_.string();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *]\n"
                     "Converting " +
                         w +
                         "/b.dxf...Not converted: it is a FIFO, not a regular file.\n"
                         "Converting " +
                         w +
                         "/c.hang...Error in reading the file.\n"
                         "The conversion of " +
                         w +
                         "/c.hang took longer than 1 s and was stopped.\n"
                         "[END SESSION TRANSLATED *]\n");
}

TEST_F(BatchConversionTest, TwoDrawingsConvertAndARerunSkipsThem) {
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "a.dxf");
    CopyFixture("AC1015_ezdxf_torus_r2000.dxf", work_ / "b.DXF");
    const std::string w = work_.string();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "*.dxf"}), 0);
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *.dxf]\n"
                     "Converting " +
                         w +
                         "/a.dxf...Succesfully Converted to  a.qmx.\n"
                         // The R12 drawing gives no unit: the log says which was taken.
                         "a.dxf: no units in the file; millimetres assumed\n"
                         "Converting " +
                         w +
                         "/b.DXF...Succesfully Converted to  b.qmx.\n"
                         "[END SESSION TRANSLATED *.dxf]\n");
    ExpectReadable("a.qmx", u"a.dxf");
    ExpectReadable("b.qmx", u"b.DXF");
    // Each output holds its own drawing only.
    EXPECT_FALSE(SceneHasNode(sg_, u"a.dxf"));

    ClearLog();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "*.dxf"}), 0);
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *.dxf]\n"
                     "Converting " +
                         w +
                         "/a.dxf...Skipped because a.qmx is newer.\n"
                         "Converting " +
                         w +
                         "/b.DXF...Skipped because b.qmx is newer.\n"
                         "[END SESSION TRANSLATED *.dxf]\n");
}

// A DWG whose solids lie in its data storage section converts with them, as its DXF twin does:
// a solid not read would be named in its log entry, and the documents read back hold the same
// surface.
TEST_F(BatchConversionTest, ADwgConvertsWithItsSolidsAsItsDxfTwin) {
    fs::copy_file(fs::path(KX_CAD_FIXTURES) / "dwg" / "AC1032_libredwg_example_2018.dwg",
                  work_ / "d.dwg");
    CopyFixture("AC1032_libredwg_example_2018.dxf", work_ / "x.dxf");
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "d.dwg", "x.dxf"}), 0);
    const std::string w = work_.string();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION d.dwg]\n"
                     "Converting " +
                         w +
                         "/d.dwg...Succesfully Converted to  d.qmx.\n"
                         "1 entity of a kind that cannot be drawn is left out (LIGHT 1)\n"
                         "[END SESSION TRANSLATED d.dwg]\n"
                         "[BEGIN SESSION CONVERSION x.dxf]\n"
                         "Converting " +
                         w +
                         "/x.dxf...Succesfully Converted to  x.qmx.\n"
                         "1 entity of a kind that cannot be drawn is left out (LIGHT 1)\n"
                         "[END SESSION TRANSLATED x.dxf]\n");
    auto areaOf = [&](const char* output) {
        sg_->ResetSceneGraph();
        CMyKalvexDoc doc;
        std::string error;
        EXPECT_TRUE(OpenQmxFile(doc, (work_ / output).string(), &error)) << error;
        LONG root = 0, err = 0;
        sg_->GetIdRoot(&root);
        DOUBLE area = 0;
        sg_->GetSurfaceArea(root, &area, &err);
        EXPECT_EQ(err, 1);
        return area;
    };
    const double fromDxf = areaOf("x.qmx");
    EXPECT_GT(fromDxf, 0.0);
    EXPECT_NEAR(areaOf("d.qmx"), fromDxf, 1e-6 * fromDxf);
}

TEST_F(BatchConversionTest, NewerSourceOrBrokenOutputConvertsAgain) {
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "a.dxf");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "b.dxf");
    CMyKalvexDoc doc;
    ASSERT_EQ(ConvertFiles("*.dxf", doc), 0);
    SetTimeFrom(work_ / "a.dxf", work_ / "a.qmx", std::chrono::seconds(10));
    std::ofstream(work_ / "b.qmx", std::ios::trunc) << "xy";
    SetTimeFrom(work_ / "b.qmx", work_ / "b.dxf", std::chrono::seconds(10));
    ClearLog();
    ASSERT_EQ(ConvertFiles("*.dxf", doc), 0);
    const std::string w = work_.string();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *.dxf]\n"
                     "Converting " +
                         w +
                         "/a.dxf...Succesfully Converted to  a.qmx.\n"
                         "a.dxf: no units in the file; millimetres assumed\n"
                         "Converting " +
                         w +
                         "/b.dxf...Succesfully Converted to  b.qmx.\n"
                         "b.dxf: no units in the file; millimetres assumed\n"
                         "[END SESSION TRANSLATED *.dxf]\n");
    EXPECT_GT(fs::file_size(work_ / "b.qmx"), 3u);
}

TEST_F(BatchConversionTest, FailuresAreLoggedAndTheNextFileGetsNoneOfTheirGeometry) {
    fs::create_directories(work_ / "in" / "sub.dxf");
    std::ofstream(work_ / "in" / "1.fail") << "x";
    std::ofstream(work_ / "in" / "2.gone") << "x";
    std::ofstream(work_ / "in" / "3.dxf") << "not a drawing";
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "in" / "4.dxf");
    const std::string w = work_.string();
    // A relative word with a folder, its outputs written in the current folder.
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "in/*"}), 1);
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION in/*]\n"
                     "Converting " +
                         w +
                         "/in/1.fail...Error in reading the file.\n"
                         "Converting " +
                         w +
                         "/in/2.gone...Cannot find translator.\n"
                         "Converting " +
                         w +
                         "/in/3.dxf...Error in reading the file.\n"
                         "Error loading DXF: not a DXF file\n"
                         "Converting " +
                         w +
                         "/in/4.dxf...Succesfully Converted to  4.qmx.\n"
                         "4.dxf: no units in the file; millimetres assumed\n"
                         "[END SESSION TRANSLATED in/*]\n");
    for (const char* none : {"1.qmx", "2.qmx", "3.qmx"})
        EXPECT_FALSE(fs::exists(work_ / none)) << none;
    ExpectReadable("4.qmx", u"4.dxf");
    EXPECT_FALSE(SceneHasNode(sg_, u"partial"));
}

TEST_F(BatchConversionTest, UnreadableSourceAndUnwritableOutputAreLogged) {
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "a.dxf");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "b.dxf");
    fs::permissions(work_ / "a.dxf", fs::perms::none);
    // The output's name is taken by a folder: it cannot be written.
    fs::create_directories(work_ / "b.qmx");
    CMyKalvexDoc doc;
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(ConvertFiles("*.dxf", doc), root ? 1 : 2);
    const std::string w = work_.string();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *.dxf]\n"
                     "Converting " +
                         w + "/a.dxf..." +
                         (root ? "Succesfully Converted to  a.qmx.\n"
                                 "a.dxf: no units in the file; millimetres assumed\n"
                               : "Error in reading the file.\n") +
                         "Converting " + w +
                         "/b.dxf...Cannot write b.qmx.\n"
                         "b.dxf: no units in the file; millimetres assumed\n"
                         "[END SESSION TRANSLATED *.dxf]\n");
    fs::permissions(work_ / "a.dxf", fs::perms::owner_all);
}

TEST_F(BatchConversionTest, EachArgumentIsOneWordWhateverBytesItHolds) {
    // A blank, a line break, and a Latin-1 byte that is not UTF-8.
    const std::vector<std::string> titles = {"my plan", "two\nlines", "pl\xE4n"};
    std::vector<std::string> arguments = {"/CONVERT"};
    for (const std::string& title : titles) {
        CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / (title + ".dxf"));
        arguments.push_back(title + ".dxf");
    }
    EXPECT_EQ(RunBatchConversion(arguments), 0);
    const auto expectOutputs = [&] {
        for (const std::string& title : titles) {
            SCOPED_TRACE(title);
            EXPECT_NE(Log().find("Succesfully Converted to  " + title + ".qmx.\n"),
                      std::string::npos);
            CMyKalvexDoc doc;
            std::string error;
            EXPECT_TRUE(OpenQmxFile(doc, (work_ / (title + ".qmx")).string(), &error)) << error;
        }
    };
    expectOutputs();
    // The program's own pattern finds the same names.
    for (const std::string& title : titles)
        fs::remove(work_ / (title + ".qmx"));
    ClearLog();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "*.dxf"}), 0);
    expectOutputs();
}

TEST_F(BatchConversionTest, TwoDrawingsOfOneRunWithOneOutputAreAConflict) {
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "A.dxf");
    // A DWG whose every entity the kit draws: no message of its own comes between the lines.
    fs::copy_file(fs::path(KX_CAD_FIXTURES) / "dwg" / "AC1015_libredwg_sample_2000.dwg",
                  work_ / "A.DWG");
    const std::string w = work_.string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "A.*"}), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION A.*]\n"
                     "Converting " +
                         w +
                         "/A.DWG...Succesfully Converted to  A.qmx.\n"
                         "Converting " +
                         w + "/A.dxf...Not converted: A.qmx is the output of " + w +
                         "/A.DWG.\n"
                         "[END SESSION TRANSLATED A.*]\n");
    EXPECT_NE(errors.find("kalvex: " + w + "/A.dxf not converted: A.qmx is the output of " + w +
                          "/A.DWG.\n"),
              std::string::npos)
        << errors;
    ExpectReadable("A.qmx", u"A.DWG");
}

TEST_F(BatchConversionTest, ADrawingThatFailsLeavesItsOutputToTheNext) {
    WriteText((work_ / "A.DWG").string(), "not a drawing");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "A.dxf");
    const std::string w = work_.string();
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "A.*"}), 1);
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION A.*]\n"
                     "Converting " +
                         w +
                         "/A.DWG...Error in reading the file.\n"
                         "Error loading DWG: not a DWG file\n"
                         "Converting " +
                         w +
                         "/A.dxf...Succesfully Converted to  A.qmx.\n"
                         "A.dxf: no units in the file; millimetres assumed\n"
                         "[END SESSION TRANSLATED A.*]\n");
}

// A rerun credits each output to the drawing that made it, so it logs what the first run did:
// what converted is up to date, and the others fail or conflict again.
TEST_F(BatchConversionTest, ARerunLogsTheFirstRunsOutcomes) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* maker; // the drawing the first run converted into A.qmx
    };
    const Case cases[] = {
        {"an unreadable DWG before its good DXF twin",
         [this] {
             WriteText(fs::absolute("A.dwg").string(), "not a drawing");
             CopyFixture("AC1009_libredwg_example_r12.dxf", "A.dxf");
         },
         "A.dxf"},
        {"a good DWG before its DXF twin",
         [] {
             fs::copy_file(fs::path(KX_CAD_FIXTURES) / "dwg" / "AC1015_libredwg_sample_2000.dwg",
                           "A.DWG");
             CopyFixture("AC1009_libredwg_example_r12.dxf", "A.dxf");
         },
         "A.DWG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkIn(c.name);
        c.make();
        const std::string here = fs::current_path().string();
        // (A.d* leaves the output itself out of the second run.)
        const int firstCode = RunBatchConversion({"/CONVERT", "A.d*"});
        const std::string first = ReadText("ConvertToQMX.log");
        const std::string converted = "Succesfully Converted to  A.qmx.\n";
        ASSERT_NE(first.find(here + "/" + c.maker + "..." + converted), std::string::npos) << first;
        fs::remove("ConvertToQMX.log");
        EXPECT_EQ(RunBatchConversion({"/CONVERT", "A.d*"}), firstCode);
        std::string expected = first;
        const size_t at = expected.find(converted);
        expected.replace(at, converted.size(), "Skipped because A.qmx is newer.\n");
        // A skipped drawing is not read, so nothing is said of its unit.
        const std::string units =
            std::string(c.maker) + ": no units in the file; millimetres assumed\n";
        const size_t next = expected.find('\n', at) + 1;
        if (expected.compare(next, units.size(), units) == 0)
            expected.erase(next, units.size());
        EXPECT_EQ(ReadText("ConvertToQMX.log"), expected);
        fs::current_path(work_);
    }
}

// An output recorded as the output of a drawing outside the run stays that drawing's while the
// drawing is there; once it is gone, the output is free for its namesake.
TEST_F(BatchConversionTest, AnOutputOfAnotherRunsDrawingIsKeptWhileThatDrawingIsThere) {
    struct Case {
        const char* name;
        bool makerKept;
        int code;
        std::string outcome; // "%s" for the maker's full path
    };
    const Case cases[] = {
        {"its drawing is there", true, 1, "Not converted: A.qmx is the output of %s.\n"},
        {"its drawing is gone", false, 0, "Succesfully Converted to  A.qmx.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkIn(c.name);
        const std::string here = fs::current_path().string();
        CopyFixture("AC1009_libredwg_example_r12.dxf", "A.dxf");
        fs::copy_file(fs::path(KX_CAD_FIXTURES) / "dwg" / "AC1015_libredwg_sample_2000.dwg",
                      "A.DWG");
        ASSERT_EQ(RunBatchConversion({"/CONVERT", "A.dxf"}), 0);
        if (!c.makerKept)
            fs::remove("A.dxf");
        fs::remove("ConvertToQMX.log");
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunBatchConversion({"/CONVERT", "A.DWG"}), c.code);
        testing::internal::GetCapturedStderr();
        std::string outcome = c.outcome;
        if (const size_t at = outcome.find("%s"); at != std::string::npos)
            outcome.replace(at, 2, here + "/A.dxf");
        EXPECT_EQ(ReadText("ConvertToQMX.log"), "[BEGIN SESSION CONVERSION A.DWG]\nConverting " +
                                                    here + "/A.DWG..." + outcome +
                                                    "[END SESSION TRANSLATED A.DWG]\n");
        fs::current_path(work_);
    }
}

// Workers that cannot be started fail their drawings, each logged with why, and the run ends.
TEST_F(BatchConversionTest, WorkersThatCannotStartFailTheirDrawings) {
    WriteText((work_ / "a.dxf").string(), "abc");
    WriteText((work_ / "b.dxf").string(), "abc");
    EXPECT_EQ(RunBatchConversion({"/CONVERT", "/JOBS", "2", "*.dxf"}, "/nonexistent/kalvex"), 1);
    const std::string w = work_.string();
    const std::string why = "The converting process could not be started: No such file or "
                            "directory.\n";
    EXPECT_EQ(Log(), "[BEGIN SESSION CONVERSION *.dxf]\n"
                     "Converting " +
                         w + "/a.dxf...Error in reading the file.\n" + why + "Converting " + w +
                         "/b.dxf...Error in reading the file.\n" + why +
                         "[END SESSION TRANSLATED *.dxf]\n");
}

// Drawings are dealt to the shards in turn, and drawings of one output follow the first of them.
TEST_F(BatchConversionTest, APlanDealsTheDrawingsToTheShardsInTurn) {
    for (const char* name : {"a.dxf", "b.dxf", "c.dwg", "c.dxf", "d.dxf", "e.dxf", "f.dxf"})
        WriteText((work_ / name).string(), "abc");
    const std::string plan = (work_ / "plan").string();
    ASSERT_EQ(WriteBatchPlan(plan, 3, {"*.dwg", "*.dxf"}), 0);
    // Records end with NUL: "W\t<word>", then "F\t<word>\t<shard>\t<path>" in match order.
    const std::string bytes = ReadText(plan);
    std::vector<std::string> shardOf;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\0', at);
        ASSERT_NE(end, std::string::npos);
        const std::string record = bytes.substr(at, end - at);
        if (record.rfind("F\t", 0) == 0) {
            const size_t path = record.rfind('\t');
            const size_t shard = record.rfind('\t', path - 1);
            shardOf.push_back(fs::path(record.substr(path + 1)).filename().string() + " " +
                              record.substr(shard + 1, path - shard - 1));
        }
        at = end + 1;
    }
    // Seven drawings in shards of three make three shards; c.dxf makes c.dwg's output.
    const std::vector<std::string> expected = {"c.dwg 0", "a.dxf 1", "b.dxf 2", "c.dxf 0",
                                               "d.dxf 1", "e.dxf 2", "f.dxf 0"};
    EXPECT_EQ(shardOf, expected);
}

// The switches before the first word.
TEST(BatchOptions, LeadingSwitchesAreTakenAndTheRestAreWords) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int jobs;
        int budget;
        std::string error;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {"none", {"*.dxf"}, 0, 600, "", {"*.dxf"}},
        {"jobs and time", {"/jobs", "3", "/TIMEOUT", "20", "a.dxf"}, 3, 20, "", {"a.dxf"}},
        {"only before the first word",
         {"a.dxf", "/JOBS", "2"},
         0,
         600,
         "",
         {"a.dxf", "/JOBS", "2"}},
        {"jobs without a number",
         {"/JOBS", "x", "a.dxf"},
         0,
         600,
         "/JOBS needs a whole number from 1 on",
         {"/JOBS", "x", "a.dxf"}},
        {"no jobs", {"/JOBS", "0"}, 0, 600, "/JOBS needs a whole number from 1 on", {"/JOBS", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = c.words;
        const BatchOptions options = ParseBatchOptions(words);
        EXPECT_EQ(options.jobs, c.jobs);
        EXPECT_EQ(options.budgetSeconds, c.budget);
        EXPECT_EQ(options.error, c.error);
        EXPECT_EQ(words, c.rest);
    }
}

TEST(BatchWords, TheCommandWordIsDroppedAndEveryOtherArgumentKeptWhole) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {{"/CONVERT", "my plan.dxf", "a\nb.dxf"}, {"my plan.dxf", "a\nb.dxf"}},
        {{"/convert *.dxf", "  x.dwg "}, {"*.dxf", "  x.dwg "}},
        {{" /CONVERT", "", "b.dxf"}, {"b.dxf"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchWords(c.arguments), c.words) << c.arguments[0];
}

} // namespace
