// Save, Load and Import with one allocation failing, at every allocation the call makes in
// turn: each answers E_OUTOFMEMORY, throws nothing, and leaves the scene as it was (a failed
// Load keeps the old scene, a failed Import adds nothing).
//
// This program replaces the allocator. Only allocations of the thread that armed a failure
// are counted, and only the one armed fails: what unwinds after it gets the memory it asks for.
#include "scenegraph/tests/unit/SceneStreamSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace {

// The armed thread's allocation that fails, counted from 1 (0: none), and what it has counted.
thread_local long t_failAt = 0;
thread_local long t_counted = 0;
thread_local bool t_failed = false;

void CountOrFail() {
    if (t_failAt != 0 && ++t_counted == t_failAt) {
        t_failed = true;
        throw std::bad_alloc();
    }
}

void* Allocate(std::size_t n) {
    CountOrFail();
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t alignment) {
    CountOrFail();
    const auto a = static_cast<std::size_t>(alignment);
    void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

// While it lives, the `at`-th allocation of this thread fails.
class OneAllocationFails {
public:
    explicit OneAllocationFails(long at) {
        t_counted = 0;
        t_failed = false;
        t_failAt = at;
    }
    ~OneAllocationFails() { t_failAt = 0; }
    OneAllocationFails(const OneAllocationFails&) = delete;
    OneAllocationFails& operator=(const OneAllocationFails&) = delete;
    bool Failed() const { return t_failed; }
};

// A scene unlike SmallScene (one part, one note), to be loaded or imported over it.
Bytes OtherSceneBytes() {
    TestSceneGraph other;
    const LONG part = other.Part();
    other.Instance(other.Assembly(RootNodeID), part);
    other.Mesh(part, Cube());
    other.PolyLine(part, Points(5, 1.0f));
    other.Note({0, 0, 0}, {3, 3, 3}, "stored");
    return SavedBytes(other);
}

// What a scene shows of itself: its saved bytes and its notes' ids.
struct Seen {
    Bytes saved;
    std::vector<LONG> notes;
    bool operator==(const Seen&) const = default;
};

Seen Look(TestSceneGraph& sg) {
    return {SavedBytes(sg), sg.NoteIds()};
}

// The id the next node made would get (the node is left pending, as nothing holds it).
LONG NextId(TestSceneGraph& sg) {
    LONG id = 0;
    EXPECT_EQ(sg.CreateAssembly(&id), S_OK);
    return id;
}

TEST_F(SceneStream, EachFailedAllocationIsAnsweredAndLeavesTheSceneAsItWas) {
    const Bytes stored = OtherSceneBytes();
    struct Case {
        const char* entry;
        std::function<HRESULT(TestSceneGraph&, IUnknown*)> call;
        bool loading; // the archive reads `stored`, else it is written
    };
    const Case cases[] = {
        {"Save", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Save(ar); }, false},
        {"Load", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Load(ar); }, true},
        {"Import", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Import(ar); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        bool succeeded = false;
        long failures = 0;
        for (long at = 1; at < 100000 && !succeeded; ++at) {
            SCOPED_TRACE(at);
            TestSceneGraph sg;
            SmallScene scene(sg);
            const Seen before = Look(sg);
            const LONG nextId = NextId(sg);
            CMemoryStream stream(c.loading ? stored : Bytes{});
            HRESULT hr = S_OK;
            bool failed = false;
            {
                CArchive ar(&stream, c.loading ? CArchive::load : CArchive::store);
                IUnknown* arch = ar.AsUnknown();
                try {
                    OneAllocationFails fail(at);
                    hr = c.call(sg, arch);
                    failed = fail.Failed();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "an exception crossed the interface: " << e.what();
                    break;
                }
            }
            if (!failed) {
                EXPECT_EQ(hr, S_OK);
                succeeded = true;
                continue;
            }
            // A failure the work has a way round (a smaller buffer) may still succeed.
            if (hr == S_OK) {
                continue;
            }
            ++failures;
            EXPECT_EQ(hr, E_OUTOFMEMORY);
            EXPECT_TRUE(Look(sg) == before);
            EXPECT_EQ(NextId(sg), nextId + 1);
        }
        EXPECT_TRUE(succeeded) << "the call never got through";
        EXPECT_GT(failures, 0) << "no failed allocation was answered";
    }
}

} // namespace
