// Frame times of the model view at 1280 x 1024 on an X server (run it under xvfb-run): the
// 1-million-triangle sphere and the 2,000-part model, in the perspective and the top view (with
// its grid), each as a full frame and as a fast frame while the camera is dragged, beside the
// time of the scene graph's Draw alone for the same scene and camera. The view's own part (camera,
// grid, triads, labels, overlay) must stay under 10 % of the frame; exit code 1 when it does not.
#include "viewer/bench/BenchScenes.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QApplication>
#include <QTest>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

constexpr int kWidth = 1280, kHeight = 1024;

// A pane in a picking step with one point picked: every redraw puts its marker back, as the
// interaction modes do.
class BenchView : public CMyKalvexView {
public:
    using CMyKalvexView::CMyKalvexView;
    void RestorePickFeedback() override {
        OverlayItem marker;
        marker.kind = OverlayItem::kMarker;
        marker.points = {0, 0, 0};
        marker.size = 5;
        Overlays().Add(marker);
    }
};

constexpr int kWarmUp = 3, kPairs = 41;

struct Figures {
    double frame, draw, overhead; // medians; overhead = median of (frame - Draw) pairs
};

// One kind of frame of the view beside the scene graph's Draw alone in the same camera, taken in
// turns so that both see the same load on the machine. Both start from the same clear and end in
// glFlush and glFinish; Draw alone loads the frame's projection as a ready matrix, so all it adds
// to the scene graph's calls is the clear.
Figures Measure(BenchView* view, ISceneGraph* sg, bool dragging) {
    view->SetMotion(dragging ? PaneMotion::kRotating : PaneMotion::kNone);
    const int mode = dragging && !g_bDynamicShading ? 1 : 0;
    const ProjectionSetup projection = PictureProjection(view->Camera(), view->ReadSceneBox());
    auto frame = [&] {
        view->OnDraw();
        view->makeCurrent();
        glFinish();
        view->doneCurrent();
    };
    auto drawAlone = [&] {
        view->makeCurrent();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection.matrix);
        LONG err = 0;
        sg->Draw(0, mode, &err);
        glFlush();
        glFinish();
        view->doneCurrent();
    };
    for (int i = 0; i < kWarmUp; ++i) {
        frame();
        drawAlone();
    }
    std::vector<double> frames, draws, differences;
    for (int i = 0; i < kPairs; ++i) {
        auto start = std::chrono::steady_clock::now();
        frame();
        const double f = Seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        drawAlone();
        const double d = Seconds(std::chrono::steady_clock::now() - start);
        frames.push_back(f);
        draws.push_back(d);
        differences.push_back(f - d);
    }
    view->SetMotion(PaneMotion::kNone);
    const double medianFrame = Median(frames);
    return {medianFrame, Median(draws), Median(differences) / medianFrame};
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasDisplay(argv[0]))
        return 2;
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    char folder[] = "/tmp/kx-viewbench-XXXXXX";
    kx::ComHolder<ISceneGraph> graph(bench::BindBenchSceneGraph(folder));
    ISceneGraph* sg = graph.get();
    if (!sg)
        return 2;
    CMyKalvexDoc doc;
    g_bAxisVisible = 1;
    g_bDynamicShading = 0;

    std::printf("view at %d x %d; times in ms, medians of %d frames taken in turns with Draw "
                "alone; overhead = median of (frame - Draw) / median frame\n",
                kWidth, kHeight, kPairs);
    std::printf("%-32s %-12s %-6s %9s %9s %9s\n", "scene", "view", "frame", "view", "Draw",
                "overhead");
    double worst = 0;
    for (const bench::BenchScene& scene : bench::kBenchScenes) {
        sg->ResetSceneGraph();
        scene.build(sg);
        BenchView view(&doc);
        if (!bench::ShowBenchView(view, kWidth, kHeight))
            return 2;
        {
            LONG empty = 0, err = 0;
            float lo[3], hi[3];
            std::vector<double> times;
            for (int i = 0; i < 11; ++i) {
                const auto start = std::chrono::steady_clock::now();
                sg->IsEmpty(&empty);
                sg->GetBoundBox(0, lo, hi, &err);
                times.push_back(Seconds(std::chrono::steady_clock::now() - start));
            }
            std::printf("%-32s the scene's box: %.2f ms\n", scene.name, 1000 * Median(times));
        }
        for (int type : {kViewPerspective, kViewTop}) {
            view.Camera().m_nViewType = type;
            view.ZoomFit(0);
            for (bool dragging : {false, true}) {
                const Figures f = Measure(&view, sg, dragging);
                worst = std::max(worst, f.overhead);
                std::printf("%-32s %-12s %-6s %9.2f %9.2f %8.1f%%\n", scene.name,
                            type == kViewTop ? "top + grid" : "perspective",
                            dragging ? "fast" : "full", 1000 * f.frame, 1000 * f.draw,
                            100 * f.overhead);
                std::fflush(stdout);
            }
        }
    }
    sg->ResetSceneGraph();
    graph.reset();
    std::filesystem::remove_all(folder);
    std::printf("largest overhead %.1f%% (target under 10%%)\n", 100 * worst);
    return worst < 0.10 ? 0 : 1;
}
