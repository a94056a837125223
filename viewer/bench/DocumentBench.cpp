// Saving and opening documents of 1k, 10k and 100k dimensions (with a tenth as many stored
// views) around an empty scene, as compound files. Prints the times per size and the reader's
// peak heap against the document's own heap size; exits non-zero when a time stops growing
// linearly (more than 3x the per-element cost of the smallest size) or the reader needs more
// than twice the document's size.
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/CMyKalvexDocBinding.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "viewer/document/QmxFile.h"
#include "viewer/tests/StubSceneGraph.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Every heap allocation of the process is counted (glib's and Qt's included): the bytes in use
// now and the highest count since the last reset.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void Count(void* p) {
    if (!p)
        return;
    const long long now = g_inUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void Uncount(void* p) {
    if (p)
        g_inUse -= static_cast<long long>(malloc_usable_size(p));
}
} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p);
    return p;
}
void* calloc(size_t n, size_t s) {
    void* p = __libc_calloc(n, s);
    Count(p);
    return p;
}
void* realloc(void* old, size_t n) {
    Uncount(old);
    void* p = __libc_realloc(old, n);
    Count(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
void* memalign(size_t a, size_t n) {
    void* p = __libc_memalign(a, n);
    Count(p);
    return p;
}
void* aligned_alloc(size_t a, size_t n) {
    return memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    *out = memalign(a, n);
    return *out ? 0 : 12; // ENOMEM
}
}

namespace {

void Fill(CMyKalvexDoc& doc, int dimensions, int views) {
    for (int i = 0; i < dimensions; ++i) {
        const float f = static_cast<float>(i);
        switch (i % 4) {
        case 0: {
            auto* d = new FKalvexDistanceDim;
            d->SetGeometry(f, 0, 0, f + 10, 5, 0, f, 8, 0);
            doc.m_graphObjList.AddHead(d);
            break;
        }
        case 1: {
            auto* d = new FKalvexAngleDim;
            const float p1[3] = {f + 1, 0, 0}, v[3] = {f, 0, 0}, p3[3] = {f, 1, 0},
                        l[3] = {f + 0.7f, 0.7f, 0};
            d->SetGeometry(p1, v, p3, l);
            doc.m_graphObjList.AddHead(d);
            break;
        }
        case 2: {
            auto* d = new FKalvexArcDim;
            const float s[3] = {f + 1, 0, 0}, c[3] = {f, 0, 0}, e[3] = {f, 1, 0},
                        l[3] = {f + 2, 2, 0};
            d->SetGeometry(s, c, e, l, 1);
            doc.m_graphObjList.AddHead(d);
            break;
        }
        default: {
            auto* d = new FKalvexVertexDim;
            d->SetGeometry(f, f, f, f + 1, f + 1, f);
            doc.m_graphObjList.AddHead(d);
        }
        }
    }
    for (int i = 0; i < views; ++i) {
        auto* view = new FKalvexSavedView;
        view->SetName("view " + std::to_string(i));
        view->SetCamera(1, 2, 3, 45, 30, 100, 0, 0, 1, i % 9, 1, 0, 0, 0);
        view->SetCrossSection(0, 0, 0, 1, 0, 0, 0, 1, 0, 0);
        doc.m_savedViews.AddTail(view);
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Figures {
    int dimensions;
    double save, open;
    long long documentBytes, readerPeak, fileBytes;
};

Figures Run(int dimensions, int views, const std::string& path) {
    Figures f{dimensions, 0, 0, 0, 0, 0};
    StubSceneGraph scene;
    std::string error;
    {
        const long long before = g_inUse;
        CMyKalvexDoc doc;
        doc.m_pSceneGraph = &scene;
        Fill(doc, dimensions, views);
        f.documentBytes = g_inUse - before;
        const auto start = std::chrono::steady_clock::now();
        if (!SaveQmxCompoundFile(doc, path, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
        f.save = Seconds(start);
    }
    f.fileBytes = static_cast<long long>(std::filesystem::file_size(path));
    {
        CMyKalvexDoc doc;
        doc.m_pSceneGraph = &scene;
        const long long before = g_inUse;
        g_peak = before;
        const auto start = std::chrono::steady_clock::now();
        if (!OpenQmxFile(doc, path, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
        f.open = Seconds(start);
        f.readerPeak = g_peak - before;
        if (doc.m_graphObjList.GetCount() != dimensions || doc.m_savedViews.GetCount() != views) {
            std::fprintf(stderr, "the document did not read back whole\n");
            std::exit(2);
        }
    }
    return f;
}

} // namespace

int main() {
    ResetViewerState();
    // The documents get the stand-in scene, not the process's scene graph.
    SetSceneGraphBinder([]() -> ISceneGraph* { return nullptr; });
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kx-doc-bench-" + std::to_string(getpid()) + ".qmx"))
                                 .string();
    Run(1000, 100, path); // warm-up: libraries loaded, caches filled
    const int sizes[] = {1000, 10000, 100000};
    Figures figures[3];
    bool ok = true;
    std::printf("%12s %8s %10s %10s %14s %14s %12s %8s\n", "dimensions", "views", "save s",
                "open s", "document B", "reader peak B", "file B", "ratio");
    for (int i = 0; i < 3; ++i) {
        figures[i] = Run(sizes[i], sizes[i] / 10, path);
        const Figures& f = figures[i];
        const double ratio =
            static_cast<double>(f.readerPeak) / static_cast<double>(f.documentBytes);
        std::printf("%12d %8d %10.4f %10.4f %14lld %14lld %12lld %8.2f\n", f.dimensions,
                    f.dimensions / 10, f.save, f.open, f.documentBytes, f.readerPeak, f.fileBytes,
                    ratio);
        if (ratio > 2.0) {
            std::printf("  the reader needs more than twice the document's size\n");
            ok = false;
        }
    }
    for (int i = 1; i < 3; ++i) {
        const double scale = static_cast<double>(sizes[i]) / sizes[0];
        const double saveGrowth = figures[i].save / (figures[0].save * scale);
        const double openGrowth = figures[i].open / (figures[0].open * scale);
        std::printf("%d vs %d: save %.2fx, open %.2fx the linear cost\n", sizes[i], sizes[0],
                    saveGrowth, openGrowth);
        if (saveGrowth > 3.0 || openGrowth > 3.0) {
            std::printf("  the time does not grow linearly\n");
            ok = false;
        }
    }
    std::filesystem::remove(path);
    return ok ? 0 : 1;
}
