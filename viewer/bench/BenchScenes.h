// What the view's benchmarks share: the two scenes (the 1-million-triangle sphere and the
// 2,000-part model, each with a few notes), a timer in seconds and the median of a series.
#pragma once

#include "testsupport/SoupShapes.h"
#include "viewer/core/ProgramFolder.h"
#include "viewer/document/CMyKalvexDocBinding.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline void AddPart(ISceneGraph* sg, const Soup& soup) {
    LONG instance = 0, part = 0, err = 0;
    sg->CreatePartInstance(&instance);
    sg->SetParent(instance, 0, &err);
    sg->CreatePart(&part);
    sg->SetPart(instance, part, &err);
    sg->BeginTriMesh(part, &err);
    for (const auto& t : soup) {
        float p[9];
        std::copy(t.begin(), t.end(), p);
        sg->AddTriangle3P(part, p, &err);
    }
    sg->EndTriMesh(part, &err);
}

// A few notes, as a model under review carries.
inline void AddNotes(ISceneGraph* sg, float extent) {
    for (int i = 0; i < 5; ++i) {
        float arrow[3] = {0, 0, extent}, text[3] = {extent * (i - 2) / 3, 0, extent * 1.2f};
        BSTR message = SysAllocString(u"Check this face");
        LONG id = 0;
        sg->AddNote(arrow, text, message, message, message, message, &id);
        SysFreeString(message);
    }
}

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct BenchScene {
    const char* name;
    void (*build)(ISceneGraph*);
};

inline const BenchScene kBenchScenes[] = {
    {"sphere of 1 million triangles",
     [](ISceneGraph* s) {
         AddPart(s, Sphere(0, 0, 0, 50.0, 708, 708));
         AddNotes(s, 50);
     }},
    {"2,000 parts of 100 triangles",
     [](ISceneGraph* s) {
         for (int k = 0; k < 2000; ++k)
             AddPart(s, Sphere(3.0f * static_cast<float>(k % 50) - 75.0f,
                               3.0f * static_cast<float>(k / 50) - 60.0f, 0, 1.2, 6, 10));
         AddNotes(s, 80);
     }},
};

// Whether an X display is there to draw on; without one says how to run the benchmark.
inline bool HasDisplay(const char* program) {
    if (std::getenv("DISPLAY"))
        return true;
    std::fprintf(stderr, "needs an X display: xvfb-run -a -s '-screen 0 1600x1200x24' %s\n",
                 program);
    return false;
}

// The pane shown at width x height; false, said on standard error, when it does not show.
inline bool ShowBenchView(QWidget& view, int width, int height) {
    view.resize(width, height);
    view.show();
    if (QTest::qWaitForWindowExposed(&view))
        return true;
    std::fprintf(stderr, "the view did not show\n");
    return false;
}

// The scene graph of the build's program folder, registered in a registry of its own (under
// `folder`, a mkdtemp template) when it is not yet, and bound by every document made afterwards.
// Null, said on standard error, when it cannot be made.
inline ISceneGraph* BindBenchSceneGraph(char* folder) {
    setenv("KALVEX_REGISTRY_DIR", mkdtemp(folder), 1);
    g_szExeDir = KX_BIN_DIR;
    ISceneGraph* sg = BindSceneGraph(RealSceneGraphBindingSteps());
    if (!sg) {
        std::fprintf(stderr, "cannot create the scene graph\n");
        return nullptr;
    }
    SetSceneGraphBinder([sg]() -> ISceneGraph* {
        sg->AddRef();
        return sg;
    });
    return sg;
}

} // namespace bench
