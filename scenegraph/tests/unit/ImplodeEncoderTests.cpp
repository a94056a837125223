// Our implode encoder, judged by the library's explode: every stream must explode back to exactly
// the bytes compressed, whatever the input's shape and however it arrives.
#include "scenegraph/nodes/ZelGeometryBlock.h"
#include "scenegraph/nodes/ImplodeEncoder.h"
#include "scenegraph/nodes/ImplodeEncoderFloor.h"
#include "scenegraph/tests/unit/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Plain = std::vector<uint8_t>;

Plain RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Plain b(n);
    for (uint8_t& x : b) {
        x = static_cast<uint8_t>(random());
    }
    return b;
}

// Random bytes that repeat with the given period.
Plain Periodic(size_t period, size_t n) {
    Plain b = RandomBytes(period, 7);
    b.resize(n);
    for (size_t i = period; i < n; ++i) {
        b[i] = b[i - period];
    }
    return b;
}

// Random bytes where each triple starts with the two bytes found `back` bytes before: matches
// of two bytes only, at that distance.
Plain PairsBack(size_t back, size_t n) {
    Plain b = RandomBytes(n, 11);
    for (size_t i = back; i + 2 < n; i += 3) {
        b[i] = b[i - back];
        b[i + 1] = b[i + 1 - back];
    }
    return b;
}

// Random bytes where each group of eight starts with the five bytes found `back` bytes before:
// matches shorter than the six bytes the chains are keyed by.
Plain FivesBack(size_t back, size_t n) {
    Plain b = RandomBytes(n, 13);
    for (size_t i = back; i + 8 <= n; i += 8) {
        std::copy(b.begin() + static_cast<long>(i - back),
                  b.begin() + static_cast<long>(i - back + 5), b.begin() + static_cast<long>(i));
    }
    return b;
}

// Random bytes where each group of sixteen starts with the three bytes found `back` bytes
// before, and eight bytes before each group lie the same first two bytes with another third:
// the nearest position of the pair is not the match.
Plain ThreesBehindAPair(size_t back, size_t n) {
    Plain b = RandomBytes(n, 17);
    for (size_t i = back + 16; i + 16 <= n; i += 16) {
        std::copy(b.begin() + static_cast<long>(i - back),
                  b.begin() + static_cast<long>(i - back + 3), b.begin() + static_cast<long>(i));
        b[i - 8] = b[i];
        b[i - 7] = b[i + 1];
        b[i - 6] = static_cast<uint8_t>(b[i + 2] ^ 0x55);
    }
    return b;
}

// A random block, then its first `length` bytes again, then fresh random bytes.
Plain Repeat(size_t length) {
    Plain b = RandomBytes(600, 3);
    const Plain head(b.begin(), b.begin() + static_cast<long>(length));
    b.insert(b.end(), head.begin(), head.end());
    const Plain tail = RandomBytes(50, 4);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The raw geometry block of a scene holding one meshed grid.
Plain RealBlock() {
    TestSceneGraph sg;
    const LONG part = sg.Part();
    sg.Instance(RootNodeID, part);
    sg.Mesh(part, Grid(40, 60, [](int k) { return k % 5 != 0; }));
    return RawGeometry(sg.Root());
}

Plain Exploded(const Plain& stored, size_t limit) {
    Plain out;
    EXPECT_TRUE(GeometryBlockExplode(stored.data(), stored.size(), limit, out));
    return out;
}

struct Case {
    const char* what;
    std::function<Plain()> make;
    unsigned dictionary = ImplodeEncoder::kMaxDictionary;
};

class ImplodeEncoderTest : public ElementTest {};

TEST_F(ImplodeEncoderTest, EveryInputExplodesBackToItself) {
    const std::vector<Case> cases = {
        {"empty", [] { return Plain{}; }},
        {"one byte", [] { return Plain{0x5A}; }},
        {"two bytes",
         [] {
             return Plain{1, 1};
         }},
        {"all zeros", [] { return Plain(100000, 0); }},
        {"64 MB of zeros", [] { return Plain(size_t{64} << 20, 0); }},
        {"random bytes: literals only, across several slides",
         [] { return RandomBytes(3 << 20, 1); }},
        {"text",
         [] {
             std::string s;
             for (int i = 0; s.size() < 200000; ++i) {
                 s += "vertex " + std::to_string(i * 37 % 1001) + " normal " +
                      std::to_string(i % 13) + "\n";
             }
             return Plain(s.begin(), s.end());
         }},
        {"period 4095", [] { return Periodic(4095, 300000); }},
        {"period 4096: the farthest match", [] { return Periodic(4096, 300000); }},
        {"period 4097: just out of reach", [] { return Periodic(4097, 300000); }},
        {"period 1 byte longer than the longest match", [] { return Periodic(519, 100000); }},
        {"pairs 256 back: the farthest two-byte match", [] { return PairsBack(256, 100000); }},
        {"pairs 257 back: out of a pair's reach", [] { return PairsBack(257, 100000); }},
        // The matcher keeps positions by their low 16 bits: what lies a multiple of 65536 back
        // looks like the position itself, or like one within the dictionary.
        {"period 65536: the stored positions come round to the position itself",
         [] { return Periodic(65536, 300000); }},
        {"period 65636: a position 65636 back looks 100 back",
         [] { return Periodic(65636, 300000); }},
        {"a repeat of 517", [] { return Repeat(517); }},
        {"a repeat of 518: the longest match", [] { return Repeat(518); }},
        {"a repeat of 519", [] { return Repeat(519); }},
        {"a repeat of 600", [] { return Repeat(600); }},
        {"a scene's geometry block", [] { return RealBlock(); }},
        {"period 1024 in a 1024-byte dictionary", [] { return Periodic(1024, 100000); }, 1024},
        {"period 1025 in a 1024-byte dictionary", [] { return Periodic(1025, 100000); }, 1024},
        {"period 2048 in a 2048-byte dictionary", [] { return Periodic(2048, 100000); }, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Plain input = c.make();
        const Plain stored = ImplodeAll(input.data(), input.size(), c.dictionary);
        ASSERT_GE(stored.size(), 5u);
        EXPECT_EQ(stored[0], 0) << "binary literals";
        EXPECT_EQ(stored[1], c.dictionary == 1024 ? 4 : c.dictionary == 2048 ? 5 : 6);
        const Plain back = Exploded(stored, input.size() + 1);
        ASSERT_EQ(back.size(), input.size());
        EXPECT_TRUE(back == input);
    }
}

// The floor pass the benchmark times replays the encoder's own choices: the tokens recorded
// rebuild the input, and written again they make the stream's bits but for its two leading
// bytes and the end mark's two (on two threads each piece ends in a byte of its own).
TEST_F(ImplodeEncoderTest, TheFloorReplaysTheEncodersOwnTokens) {
    const std::vector<Case> cases = {
        {"random bytes over two runs", [] { return RandomBytes(700000, 21); }},
        {"period 300", [] { return Periodic(300, 200000); }},
        {"pairs 256 back", [] { return PairsBack(256, 30000); }},
        {"a real geometry block", RealBlock},
        {"period 1500 in a 1024-byte dictionary", [] { return Periodic(1500, 50000); }, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Plain input = c.make();
        const Plain stored = ImplodeAll(input.data(), input.size(), c.dictionary, 1);
        Plain rebuilt;
        for (const ImplodeToken& t : ImplodeTokensOf(input.data(), input.size(), c.dictionary)) {
            if (t.length == 0) {
                ASSERT_LT(rebuilt.size(), input.size());
                rebuilt.push_back(input[rebuilt.size()]);
                continue;
            }
            ASSERT_GE(t.length, 2u);
            ASSERT_LE(t.length, ImplodeEncoder::kMaxMatch);
            ASSERT_GE(t.distance, 1u);
            ASSERT_LE(t.distance, std::min<size_t>(c.dictionary, rebuilt.size()));
            for (size_t k = 0; k < t.length; ++k) {
                rebuilt.push_back(rebuilt[rebuilt.size() - t.distance]);
            }
        }
        EXPECT_TRUE(rebuilt == input);
        EXPECT_EQ(ImplodeFloor(input.data(), input.size(), c.dictionary, 1).Run(1),
                  stored.size() - 4);
        const size_t onTwo = ImplodeFloor(input.data(), input.size(), c.dictionary, 2).Run(2);
        EXPECT_GE(onTwo, stored.size() - 4);
        EXPECT_LE(onTwo, stored.size() - 3);
    }
}

// What repeats is found: a fault in the matcher that falls back on literals still explodes
// correctly, so the sizes are pinned too, loosely.
TEST_F(ImplodeEncoderTest, RepeatsAreFoundWithinTheDictionary) {
    struct Bound {
        const char* what;
        Plain input;
        size_t most;
    };
    const std::vector<Bound> bounds = {
        // 518 bytes a match of at most 30 bits.
        {"64 MB of zeros", Plain(size_t{64} << 20, 0), (size_t{64} << 20) / 518 * 4 + 64},
        {"period 4096", Periodic(4096, 1 << 20), 4096 * 9 / 8 + (size_t{1} << 20) / 518 * 4 + 64},
        // Every triple costs a literal and a two-byte match: at most 9 + 1 + 3 + 8 + 2 bits.
        {"pairs 256 back", PairsBack(256, 99999), 256 * 9 / 8 + 99999 / 3 * 23 / 8 + 64},
        // Every eight bytes cost three literals and a match of five reaching 1000 back: at most
        // 27 + 1 + 3 + 6 + 6 bits.
        {"fives 1000 back", FivesBack(1000, 100000), 1000 * 9 / 8 + 100000 / 8 * 43 / 8 + 64},
        // Every sixteen bytes cost thirteen literals and a match of three reaching 1004 back: at
        // most 117 + 1 + 2 + 6 + 6 bits (a pair 8 back and a literal would cost 4 bits more).
        {"threes 1004 back behind a nearer pair", ThreesBehindAPair(1004, 100000),
         1004 * 9 / 8 + (100000 - 1004) / 16 * 132 / 8 + 64},
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.what);
        EXPECT_LE(ImplodeAll(b.input.data(), b.input.size()).size(), b.most);
    }
}

// However the bytes arrive and on however many threads, the stream is the same as for all of
// them at once.
TEST_F(ImplodeEncoderTest, PiecesGiveTheSameStreamAsTheWhole) {
    Plain input = Periodic(3000, 4500000);
    const Plain noise = RandomBytes(700000, 5);
    std::copy(noise.begin(), noise.end(), input.begin() + 1900000);
    const Plain whole = ImplodeAll(input.data(), input.size());
    EXPECT_TRUE(ImplodeAll(input.data(), input.size(), ImplodeEncoder::kMaxDictionary, 1) == whole);
    EXPECT_TRUE(Exploded(whole, input.size()) == input);
    for (const size_t piece : {size_t{1}, size_t{517}, size_t{4097}, size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        Plain stored;
        ImplodeEncoder encoder(ImplodeEncoder::kMaxDictionary, stored);
        const size_t step = piece == 1 ? 131071 : piece; // byte by byte only for a stretch
        for (size_t at = 0; at < input.size();) {
            const size_t n = std::min(at < 200000 ? piece : step, input.size() - at);
            encoder.Write(input.data() + at, n);
            at += n;
        }
        encoder.Finish();
        EXPECT_TRUE(stored == whole);
    }
}

// Makes every later thread of this process fail to start, as a process at its thread limit
// sees: the calls that make threads answer "try again".
bool RefuseNewThreads() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A run whose thread cannot start is encoded on the calling thread, in its place in the stream.
TEST_F(ImplodeEncoderTest, RunsWithoutAThreadAreEncodedHere) {
    const Plain input = Periodic(3000, 4500000);
    const Plain whole = ImplodeAll(input.data(), input.size(), ImplodeEncoder::kMaxDictionary, 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!RefuseNewThreads()) {
            _exit(2);
        }
        const Plain stored =
            ImplodeAll(input.data(), input.size(), ImplodeEncoder::kMaxDictionary, 4);
        _exit(stored == whole ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a different stream, 2: threads could not be refused";
}

} // namespace
