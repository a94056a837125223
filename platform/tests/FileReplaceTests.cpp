// Replacing a file: what the target keeps (permissions, the link that leads to it), which
// temporaries of earlier writers go, a write past the file-size limit, and file names that
// are not text crossing UTF-16.
#include "platform/files/FileReplace.h"
#include "platform/text/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder made by mkdtemp under the system temp folder. TearDown removes it
// and ignores errors. Entries lists the names in that folder, so a test can see any temporary that
// was left behind.
class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kxfile-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer of `pattern`. The
        // folder's name is only known after the call. A failed ASSERT here ends the test before
        // its body runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when removal fails.
        fs::remove_all(dir_, ec);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        // Keeps the permission bits together with setuid, setgid and sticky, and drops the file
        // type. The result of stat is not checked, so a missing file reads as mode 0.
        return st.st_mode & 07777;
    }
    std::string dir_;
};

TEST_F(FileReplaceTest, TargetKeepsItsPermissionsAndALinkStaysALink) {
    struct Case {
        const char* name;
        const char* link; // the name written through, a link to `name`; null: `name` itself
        bool absoluteLink;
        mode_t before; // 0: no file before
        mode_t after;
    };
    // Fixing the umask makes the expected 0644 for files that did not exist independent of the
    // runner's own umask. The old mask is put back after the cases.
    const mode_t oldMask = umask(022);
    const Case cases[] = {
        {"private.qmx", nullptr, false, 0600, 0600},
        {"shared.qmx", nullptr, false, 0664, 0664},
        {"new.qmx", nullptr, false, 0, 0644},
        {"target.qmx", "relative.qmx", false, 0640, 0640},
        {"abs-target.qmx", "absolute.qmx", true, 0600, 0600},
        {"not-yet.qmx", "dangling.qmx", false, 0, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir_ + "/" + c.name;
        // A `before` of 0 writes nothing, so that case tests creating the target rather than
        // replacing it.
        if (c.before != 0) {
            Write(target, "old");
            chmod(target.c_str(), c.before);
        }
        std::string written = target;
        if (c.link) {
            written = dir_ + "/" + c.link;
            // A relative link holds only the bare name and resolves against the link's own folder.
            // An absolute link holds the full path. For "dangling.qmx" the link points at a target
            // that does not exist yet.
            fs::create_symlink(c.absoluteLink ? target : std::string(c.name), written);
        }
        std::string why;
        ASSERT_TRUE(kx::ReplaceFile(written, "new content", &why)) << why;
        EXPECT_EQ(Read(target), "new content");
        EXPECT_EQ(Mode(target), c.after);
        if (c.link) {
            // The name written through must still be a link afterwards, so the new content went to
            // the file it leads to rather than replacing the link itself.
            EXPECT_TRUE(fs::is_symlink(written));
        }
    }
    umask(oldMask);
    // Checked once after all the cases: no name in the folder may contain ".tmp".
    for (const std::string& name : Entries())
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(FileReplaceTest, LinksThatLoopAreRefused) {
    // a leads to b and b leads back to a. ReplaceFile must give up with an error that mentions
    // symbolic links.
    fs::create_symlink("b", dir_ + "/a");
    fs::create_symlink("a", dir_ + "/b");
    std::string why;
    EXPECT_FALSE(kx::ReplaceFile(dir_ + "/a", "x", &why));
    EXPECT_NE(why.find("symbolic links"), std::string::npos) << why;
}

TEST_F(FileReplaceTest, StaleTemporariesGoAndALiveWritersStays) {
    const std::string target = dir_ + "/plan.qmx";
    Write(target, "old");
    // A writer still at work holds the lock on its temporary.
    const std::string live = target + ".tmp-Live01";
    Write(live, "half written");
    // The exclusive flock on this descriptor lasts until it is closed after the replace, so
    // ReplaceFile finds this temporary still locked.
    const int liveFd = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
    // Killed writers: one of this build, one of the earlier naming whose process is gone.
    pid_t gone = fork();
    // The child exits at once and is reaped, which leaves a process id with no process behind it
    // for the older-style temporary name.
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    Write(target + ".tmp-Dead01", "half written");
    Write(target + ".kx-" + std::to_string(gone) + ".tmp", "half written");
    // Not this target's, and a name that only looks alike.
    Write(dir_ + "/other.qmx.tmp-Dead02", "another file's");
    // Same prefix but a suffix of another shape, so it must not be taken for a temporary.
    Write(target + ".tmp-longer-name", "someone's");

    std::string why;
    ASSERT_TRUE(kx::ReplaceFile(target, "new", &why)) << why;
    close(liveFd);
    // Only the two dead temporaries of plan.qmx go. The locked one, another file's temporary and
    // the look-alike stay.
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"plan.qmx", "plan.qmx.tmp-Live01", "other.qmx.tmp-Dead02",
                                     "plan.qmx.tmp-longer-name"}));
}

// Runs `write` in a child process limited to `limit` bytes per file; the child's exit status
// (0: the writer reported the failure), or -1 when a signal ended it.
template <class F> int UnderSizeLimit(rlim_t limit, F write) {
    // The limit is set only in the child, so the test process keeps its own. A write past
    // RLIMIT_FSIZE raises SIGXFSZ, which ends a process by default. A result of 0 therefore also
    // shows the writer was not killed by it.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        // _exit skips the parent's atexit handlers and stdio flushing, which the forked child
        // shares.
        _exit(write() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileReplaceTest, AWritePastTheSizeLimitFailsAndKeepsTheOldContent) {
    const std::string target = dir_ + "/big.qmx", log = dir_ + "/run.log";
    Write(target, "old document");
    Write(log, "first entry\n");
    const std::string big(64 * 1024, 'x');
    EXPECT_EQ(UnderSizeLimit(4096,
                             [&] {
                                 std::string why;
                                 const bool ok = kx::ReplaceFile(target, big, &why);
                                 // The child exits 0 only if the replace failed and its message
                                 // carries the EFBIG text "File too large".
                                 return ok || why.find("File too large") == std::string::npos;
                             }),
              0);
    EXPECT_EQ(UnderSizeLimit(4096,
                             [&] {
                                 std::string why;
                                 // The append must return false for the child to exit 0.
                                 return kx::AppendToFile(log, big, &why);
                             }),
              0);
    // Both failed writes left the old bytes. The entry check that follows shows no temporary was
    // left either.
    EXPECT_EQ(Read(target), "old document");
    EXPECT_EQ(Read(log), "first entry\n");
    EXPECT_EQ(Entries(), (std::set<std::string>{"big.qmx", "run.log"}));
}

TEST_F(FileReplaceTest, KilledWritesLeaveTheOldOrTheNewFileWhole) {
    // Two contents of a size that takes a while to write, told apart by every byte.
    const std::string target = dir_ + "/doc.qmx";
    // 2 MiB of 'a' and 3 MiB of 'b': the sizes and the bytes both differ, so any cut or mix shows
    // in the length or the content.
    const std::string a(2 << 20, 'a'), b(3 << 20, 'b');
    std::string why;
    ASSERT_TRUE(kx::ReplaceFile(target, a, &why)) << why;
    // A fixed seed repeats the same sleep times on every run. rand_r keeps its state in `seed`.
    unsigned seed = 35;
    constexpr int kTrials = 30;
    for (int trial = 0; trial < kTrials; ++trial) {
        const pid_t child = fork();
        if (child == 0) {
            // The child alternates b, a, b, ... without end until it is killed.
            for (int i = 0;; ++i) {
                std::string ignored;
                kx::ReplaceFile(target, i % 2 ? a : b, &ignored);
            }
        }
        // A fixed, random time: the kill lands at any moment of a replace.
        usleep(static_cast<useconds_t>(rand_r(&seed) % 20000));
        // SIGKILL cannot be caught, so nothing in ReplaceFile gets to clean up.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = Read(target);
        ASSERT_TRUE(now == a || now == b) << "trial " << trial << ": " << now.size() << " bytes";
    }
    // A final replace in the parent must clear the temporaries that the killed children left.
    ASSERT_TRUE(kx::ReplaceFile(target, a, &why)) << why;
    EXPECT_EQ(Entries(), std::set<std::string>{"doc.qmx"});
}

// Valid UTF-8 in a name decodes as text. Each byte outside a valid sequence becomes 0xDC00 plus
// that byte, for example 0xE4 becomes 0xDCE4. FileNameFromUtf16 must give the exact bytes back.
TEST(FileNamesTest, EveryNameComesBackFromUtf16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"ascii with blank", "my plan.dxf", u"my plan.dxf"},
        {"line break", "a\nb.dxf", u"a\nb.dxf"},
        {"UTF-8", "pl\xC3\xA4n.dxf", u"pl\u00E4n.dxf"},
        {"Latin-1 byte", "pl\xE4n.dxf", u"pl\xDCE4n.dxf"},
        {"cut sequence at the end", "a\xC3", u"a\xDCC3"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"four bytes", "\xF0\x9F\x93\x90", u"\U0001F4D0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kx::FileNameToUtf16(c.bytes), c.text);
        EXPECT_EQ(kx::FileNameFromUtf16(c.text), c.bytes);
    }
}

} // namespace
