// The .qmx container: a compound file an independent reader accepts, whose "Contents" stream
// is our archive; a plain archive file opens alike; saving never damages the file on failure.
#include "viewer/tests/StubSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "viewer/document/QmxFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class QmxFileTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &scene_;
        auto* d = new FKalvexVertexDim;
        d->SetGeometry(1, 2, 3, 4, 5, 6);
        doc_.m_graphObjList.AddTail(d);
        auto* view = new FKalvexSavedView;
        view->SetName("front");
        doc_.m_savedViews.AddTail(view);
    }
    std::vector<uint8_t> ArchiveBytes() {
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        doc_.Serialize(ar);
        return stream.Bytes();
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a Python program over the file; its standard output.
    static std::string Python(const std::string& program, const std::string& arg) {
        const std::string command =
            std::string(KX_PYTHON) + " -c '" + program + "' '" + arg + "' 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    StubSceneGraph scene_;
    CMyKalvexDoc doc_;
};

TEST_F(QmxFileTest, CompoundFileHoldsTheArchiveAsItsContentsStream) {
    const std::string path = root_ + "/part.qmx";
    std::string error;
    ASSERT_TRUE(SaveQmxCompoundFile(doc_, path, &error)) << error;
    const std::string listing =
        Python("import olefile, sys\n"
               "ole = olefile.OleFileIO(sys.argv[1])\n"
               "print(ole.listdir())\n"
               "sys.stdout.write(ole.openstream(\"Contents\").read().hex())\n",
               path);
    const std::vector<uint8_t> bytes = ArchiveBytes();
    std::string hex;
    for (uint8_t b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(listing, "[['Contents']]\n" + hex);
}

TEST_F(QmxFileTest, PlainAndCompoundFilesOpenAlike) {
    const std::string compound = root_ + "/a.qmx", plain = root_ + "/b.qmx";
    std::string error;
    ASSERT_TRUE(SaveQmxCompoundFile(doc_, compound, &error)) << error;
    ASSERT_TRUE(SaveQmxPlainFile(doc_, plain, &error)) << error;
    const std::vector<uint8_t> archive = ArchiveBytes();
    EXPECT_EQ(FileText(plain), std::string(archive.begin(), archive.end()));
    for (const std::string& path : {compound, plain}) {
        CMyKalvexDoc back;
        back.m_pSceneGraph = &scene_;
        ASSERT_TRUE(OpenQmxFile(back, path, &error)) << error;
        ASSERT_EQ(back.m_graphObjList.GetCount(), 1);
        EXPECT_EQ(back.m_graphObjList.m_pHead->m_pObject->GetBoundBox().m_dXMin,
                  doc_.m_graphObjList.m_pHead->m_pObject->GetBoundBox().m_dXMin);
        ASSERT_EQ(back.m_savedViews.GetCount(), 1);
        EXPECT_EQ(static_cast<FKalvexSavedView*>(back.m_savedViews.GetHead())->GetName(), "front");
    }
}

TEST_F(QmxFileTest, FailuresAreReportedAndLeaveFilesAsTheyWere) {
    const std::string path = root_ + "/keep.qmx";
    std::ofstream(path) << "old contents";
    scene_.failSave = true;
    std::string error;
    EXPECT_FALSE(SaveQmxCompoundFile(doc_, path, &error));
    EXPECT_EQ(error.rfind("Error! ", 0), 0u) << error;
    EXPECT_FALSE(SaveQmxPlainFile(doc_, path, &error));
    EXPECT_EQ(FileText(path), "old contents");

    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    EXPECT_FALSE(OpenQmxFile(back, path, &error)); // not a document
    EXPECT_EQ(error.rfind("Error! Cannot open file", 0), 0u) << error;
    EXPECT_EQ(back.m_bBusy, 0);
    EXPECT_FALSE(OpenQmxFile(back, root_ + "/missing.qmx", &error));
    // A compound file without a document stream.
    const std::string other = root_ + "/other.qmx";
    std::ofstream(other, std::ios::binary)
        .write("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
               "broken",
               14);
    EXPECT_FALSE(OpenQmxFile(back, other, &error));
    EXPECT_EQ(FileText(path), "old contents");
}

// A document of `dims` annotation objects: large enough that a save takes a while.
void FillDocument(CMyKalvexDoc& doc, ISceneGraph* scene, int dims) {
    doc.m_pSceneGraph = scene;
    for (int i = 0; i < dims; ++i) {
        auto* d = new FKalvexVertexDim;
        d->SetGeometry(i, 2, 3, 4, 5, 6);
        doc.m_graphObjList.AddTail(d);
    }
}

// A plain archive is written into the file as it is made, a compound file made whole first:
// either way a save killed part way leaves one of the two documents.
TEST_F(QmxFileTest, SavesKilledAtAnyMomentLeaveTheOldOrTheNewDocument) {
    CMyKalvexDoc small, large;
    FillDocument(small, &scene_, 5000);
    FillDocument(large, &scene_, 9000);
    std::filesystem::create_directories(root_ + "/work");
    for (bool compound : {true, false}) {
        SCOPED_TRACE(compound ? "compound file" : "plain archive");
        const std::string path = root_ + (compound ? "/work/doc.qmx" : "/work/plain.qmx");
        auto save = [compound, &path](CMyKalvexDoc& doc, std::string* error) {
            return compound ? SaveQmxCompoundFile(doc, path, error)
                            : SaveQmxPlainFile(doc, path, error);
        };
        std::string error;
        ASSERT_TRUE(save(large, &error)) << error;
        const std::string largeBytes = FileText(path);
        ASSERT_TRUE(save(small, &error)) << error;
        const std::string smallBytes = FileText(path);
        ASSERT_NE(smallBytes, largeBytes);

        unsigned seed = 35;
        for (int trial = 0; trial < 30; ++trial) {
            const pid_t child = fork();
            if (child == 0) {
                for (int i = 0;; ++i) {
                    std::string ignored;
                    save(i % 2 ? small : large, &ignored);
                }
            }
            usleep(static_cast<useconds_t>(rand_r(&seed) % 30000));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            const std::string now = FileText(path);
            ASSERT_TRUE(now == smallBytes || now == largeBytes) << "trial " << trial;
        }
        ASSERT_TRUE(save(small, &error)) << error;
        CMyKalvexDoc back;
        back.m_pSceneGraph = &scene_;
        ASSERT_TRUE(OpenQmxFile(back, path, &error)) << error;
        EXPECT_EQ(back.m_graphObjList.GetCount(), 5000);
    }
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/work"))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"doc.qmx", "plain.qmx"})); // no temporary left
}

TEST_F(QmxFileTest, AnOwnersOnlyDocumentSavedThroughALinkStaysSo) {
    const std::string target = root_ + "/private.qmx", link = root_ + "/link.qmx";
    std::ofstream(target) << "old contents";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink("private.qmx", link);
    std::string error;
    ASSERT_TRUE(SaveQmxCompoundFile(doc_, link, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    CMyKalvexDoc back;
    back.m_pSceneGraph = &scene_;
    ASSERT_TRUE(OpenQmxFile(back, target, &error)) << error;
    EXPECT_EQ(back.m_graphObjList.GetCount(), 1);
}

TEST_F(QmxFileTest, ASaveOverTheFileSizeLimitIsReportedAndKeepsTheOldFile) {
    const std::string path = root_ + "/limited.qmx";
    std::ofstream(path) << "old contents";
    CMyKalvexDoc doc;
    FillDocument(doc, &scene_, 2000);
    for (bool compound : {true, false}) {
        SCOPED_TRACE(compound ? "compound file" : "plain archive");
        const pid_t child = fork();
        if (child == 0) {
            const rlimit small{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            std::string error;
            const bool saved = compound ? SaveQmxCompoundFile(doc, path, &error)
                                        : SaveQmxPlainFile(doc, path, &error);
            const bool told = error == "Error! Cannot write " + path + ": File too large.";
            _exit(!saved && told ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(FileText(path), "old contents");
    }
}

} // namespace
