// Saving through the real scene graph: Save, Load and Save again give a second geometry block
// that explodes to exactly the bytes of the first, for scenes built through the interface and
// for drawings read by the translator; a document save killed at any moment leaves the file it
// replaces whole.
#include "integration/HostTestSupport.h"

#include "viewer/document/QmxFile.h"
#include "platform/archive/Archive.h"
#include "testsupport/SoupShapes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The library that reads every geometry block (its header is not installed with it).
extern "C" unsigned int explode(unsigned int (*readBuf)(char*, unsigned int*, void*),
                                void (*writeBuf)(char*, unsigned int*, void*), char* workBuf,
                                void* param);

namespace {

using Bytes = std::vector<uint8_t>;

struct ExplodeStreams {
    const Bytes* in;
    size_t at = 0;
    Bytes out;
};

unsigned int ReadStored(char* buffer, unsigned int* count, void* param) {
    auto* s = static_cast<ExplodeStreams*>(param);
    const size_t n = std::min<size_t>(*count, s->in->size() - s->at);
    std::memcpy(buffer, s->in->data() + s->at, n);
    s->at += n;
    return static_cast<unsigned int>(n);
}

void WriteExploded(char* buffer, unsigned int* count, void* param) {
    auto* s = static_cast<ExplodeStreams*>(param);
    s->out.insert(s->out.end(), buffer, buffer + *count);
}

Bytes Saved(ISceneGraph* sg) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        EXPECT_EQ(sg->Save(ar.AsUnknown()), S_OK);
    }
    return stream.Bytes();
}

void Load(ISceneGraph* sg, const Bytes& bytes) {
    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    ASSERT_EQ(sg->Load(ar.AsUnknown()), S_OK);
}

// The raw geometry of a saved scene without notes: its block is last but for the note list's
// empty count (two bytes), after its flag and byte count.
Bytes RawBlock(const Bytes& saved) {
    constexpr size_t kNoNotes = 2;
    int32_t flag = -1, count = -1;
    for (size_t at = saved.size() - kNoNotes - 8;; --at) {
        std::memcpy(&flag, saved.data() + at, 4);
        std::memcpy(&count, saved.data() + at + 4, 4);
        if ((flag == 0 || flag == 1) && count >= 0 &&
            static_cast<size_t>(count) == saved.size() - kNoNotes - at - 8) {
            const Bytes stored(saved.begin() + static_cast<long>(at + 8),
                               saved.end() - static_cast<long>(kNoNotes));
            if (flag == 0) {
                return stored;
            }
            ExplodeStreams streams{&stored, 0, {}};
            std::vector<char> work(12648);
            EXPECT_EQ(explode(ReadStored, WriteExploded, work.data(), &streams), 0u);
            return streams.out;
        }
        if (at == 0) {
            ADD_FAILURE() << "no geometry block found";
            return {};
        }
    }
}

void Build(ISceneGraph* sg, const std::vector<Soup>& soups) {
    LONG root = 0, part = 0, instance = 0, err = 0;
    sg->GetIdRoot(&root);
    for (const Soup& soup : soups) {
        sg->CreatePart(&part);
        sg->CreatePartInstance(&instance);
        sg->SetPart(instance, part, &err);
        sg->SetParent(instance, root, &err);
        sg->BeginTriMesh(part, &err);
        for (const auto& t : soup) {
            sg->AddTriangle3P(part, const_cast<float*>(t.data()), &err);
        }
        sg->EndTriMesh(part, &err);
        sg->SetThresholdAngle(part, 30.0f, &err);
    }
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SceneRoundTrip : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterTranslators();
    }
};

// Normals smoothed when the mesh was built are stored normalised; reading normalised them
// again, which moved the last bit of some and changed the block on every save.
TEST_F(SceneRoundTrip, SaveLoadSaveGivesTheSameGeometryBlock) {
    const auto drawing = [this](const char* name) {
        return [this, name] {
            const fs::path copy = work_ / name;
            fs::copy_file(fs::path(KX_DRAFTON_TEST_DATA) / name, copy,
                          fs::copy_options::overwrite_existing);
            CMyKalvexDoc doc;
            EXPECT_EQ(doc.ImportFileQuiet(copy.string()), kImportDone);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"sphere", [this] { Build(sg_, {Sphere(0, 0, 0, 10.0, 60, 60)}); }},
        {"cylinders",
         [this] {
             std::vector<Soup> cylinders;
             for (int k = 0; k < 40; ++k) {
                 cylinders.push_back(ClosedCylinder(20.0f * static_cast<float>(k % 8),
                                                    20.0f * static_cast<float>(k / 8), 0.0f, 5.0,
                                                    10.0, 16, 15));
             }
             Build(sg_, cylinders);
         }},
        {"polyface drawing", drawing("AC1015_skymakerolof_polyfacemesh.dxf")},
        {"torus drawing", drawing("AC1015_ezdxf_torus_r2000.dxf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sg_->ResetSceneGraph();
        c.make();
        const Bytes first = Saved(sg_);
        const Bytes raw = RawBlock(first);
        ASSERT_GT(raw.size(), 1000u);
        Load(sg_, first);
        const Bytes again = RawBlock(Saved(sg_));
        ASSERT_EQ(again.size(), raw.size());
        const auto differ = std::mismatch(raw.begin(), raw.end(), again.begin());
        EXPECT_TRUE(differ.first == raw.end())
            << "first difference at byte " << (differ.first - raw.begin());
    }
}

} // namespace

// A save killed part-way, in a process of its own, at moments spread over a whole save (the
// child takes longer than the parent: its pages are copied as it writes them): the
// file it was replacing is the previous document, byte for byte, or the whole new one.
TEST_F(SceneRoundTrip, SaveKilledAtAnyMomentLeavesTheFileWhole) {
    using Saver = bool (*)(CMyKalvexDoc&, const std::string&, std::string*);
    struct Case {
        const char* what;
        Saver save;
    };
    const Case cases[] = {{"compound file", SaveQmxCompoundFile},
                          {"plain archive", SaveQmxPlainFile}};
    std::vector<Soup> cylinders;
    for (int k = 0; k < 400; ++k) {
        cylinders.push_back(ClosedCylinder(20.0f * static_cast<float>(k % 20),
                                           20.0f * static_cast<float>(k / 20), 0.0f, 5.0, 10.0, 16,
                                           15));
    }
    std::mt19937 random(33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sg_->ResetSceneGraph();
        Build(sg_, cylinders);
        CMyKalvexDoc doc;
        const fs::path path = work_ / "model.qmx";
        std::string error;
        ASSERT_TRUE(c.save(doc, path.string(), &error)) << error;
        const std::string previous = FileBytes(path);
        // The new document: one part more.
        Build(sg_, {ClosedCylinder(-50.0f, 0.0f, 0.0f, 5.0, 10.0, 16, 15)});
        const fs::path whole = work_ / "whole.qmx";
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.save(doc, whole.string(), &error)) << error;
        const auto saveTime = std::chrono::steady_clock::now() - start;
        const std::string next = FileBytes(whole);
        ASSERT_NE(next, previous);
        std::uniform_int_distribution<long> moment(
            0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 3);
        for (int kill = 0; kill < 8; ++kill) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                c.save(doc, path.string(), &error);
                _exit(0);
            }
            // A fixed, random time: the kill lands at any moment of the save.
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            const std::string now = FileBytes(path);
            EXPECT_TRUE(now == previous || now == next) << "kill " << kill;
            if (now == next) {
                // The save finished: the next one replaces the previous document again.
                std::ofstream(path, std::ios::binary | std::ios::trunc) << previous;
            }
        }
    }
}
