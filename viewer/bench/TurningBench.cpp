// Turning a large model in a pane at 1280 x 1024 on an X server (run it under xvfb-run) with
// Mesa's software renderer: frames shown per second while a rotate-drag turns the model, each
// step timed from the camera's turn to the return of the window's swap that shows it, its frame
// finished and its pixels on the X server (what the screen shows, not the paint inside the
// process alone), for the 1-million-triangle sphere and for a generated model of ten such
// spheres (10 million triangles), with the lighter model while turning and, timed in turns with
// it, with every frame whole; beside them f3d's frame time while it turns the same meshes
// (written as binary PLY files), taken from a recorded drag played back in f3d: the time of a
// run with N moves less that of a run without moves, over N. The f3d side runs when f3d is on
// the PATH; without it the sphere's limit is not decided and the bench says so.
//   Limits: the 10-million-triangle model at least 10 frames shown per second, the floor below
//   which a turn stops reading as motion; the sphere at least 2 times f3d's frames per second
//   while turning, the peer's own figure. Both are medians of 20-30 steps, which repeat within a
//   few per cent on two pinned cores. Exit code 1 when missed, 2 when it cannot run.
//   Usage: viewer_turning_bench [--no-f3d]
#include "viewer/bench/BenchScenes.h"
#include "interfaces/ISceneGraphMotion.h"
#include "platform/com/ComHolder.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/pane/FirstFrameClock.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <GL/gl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Seconds;

constexpr int kWidth = 1280, kHeight = 1024;
constexpr int kSphereRings = 708;          // 1,001,112 triangles
constexpr double kTenMillionTarget = 10.0; // frames shown per second
constexpr double kSphereFactor = 2.0;      // times f3d's frames per second

struct TurningScene {
    const char* name;
    int spheres; // side by side along x, 120 apart
    int steps;   // turning steps timed (medians) in each series
    int f3dMoves;
    int f3dRounds;
};

const TurningScene kScenes[] = {
    {"sphere of 1 million triangles", 1, 31, 60, 3},
    {"10 spheres of 1 million triangles (10 million)", 10, 21, 20, 2},
};

void Finish(CMyKalvexView* view) {
    view->makeCurrent();
    glFinish();
    view->doneCurrent();
}

// Whether one of the PATH's folders holds the program.
bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    for (size_t from = 0; from <= folders.size();) {
        const size_t to = std::min(folders.find(':', from), folders.size());
        if (access((fs::path(folders.substr(from, to - from)) / name).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

// Waits for the window's next swap (the pane's paint asked for one) to return with its frame on
// the X server; false when none came within a minute.
bool WaitForShown(CMyKalvexView* view) {
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(view, &QOpenGLWidget::frameSwapped, &loop, [&] {
        WaitForSwapOnScreen();
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

// Draws the view's frame and waits until the window has shown it.
void DrawShown(CMyKalvexView* view) {
    view->OnDraw();
    if (!WaitForShown(view)) {
        std::fprintf(stderr, "the window showed no frame\n");
        std::exit(2);
    }
}

double Time(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(std::chrono::steady_clock::now() - start);
}

ISceneGraphMotion* MotionOf(ISceneGraph* sg) {
    ISceneGraphMotion* motion = nullptr;
    if (sg->QueryInterface(IID_ISceneGraphMotion, reinterpret_cast<void**>(&motion)) != S_OK)
        return nullptr;
    return motion;
}

// The scene's spheres as one binary PLY file, vertices shared as the sphere's grid shares them.
bool WritePly(const fs::path& path, int spheres) {
    const int rings = kSphereRings, segments = kSphereRings;
    const size_t perSphere = static_cast<size_t>(rings + 1) * segments;
    size_t faces = 0;
    for (int r = 0; r < rings; ++r)
        faces += (r != 0 ? segments : 0) + (r != rings - 1 ? segments : 0);
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << perSphere * spheres
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        << faces * spheres << "\nproperty list uchar int vertex_indices\nend_header\n";
    std::vector<char> buffer;
    for (int k = 0; k < spheres; ++k)
        for (int r = 0; r <= rings; ++r)
            for (int s = 0; s < segments; ++s) {
                const double polar = std::numbers::pi * r / rings,
                             around = 2 * std::numbers::pi * s / segments;
                const float p[3] = {120.0f * k +
                                        static_cast<float>(50 * std::sin(polar) * std::cos(around)),
                                    static_cast<float>(50 * std::sin(polar) * std::sin(around)),
                                    static_cast<float>(50 * std::cos(polar))};
                out.write(reinterpret_cast<const char*>(p), sizeof p);
            }
    for (int k = 0; k < spheres; ++k) {
        const int32_t base = static_cast<int32_t>(k * perSphere);
        auto at = [&](int r, int s) { return base + r * segments + s % segments; };
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                const int32_t a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1),
                              d = at(r, s + 1);
                const char three = 3;
                if (r != 0) {
                    const int32_t f[3] = {a, b, d};
                    out.write(&three, 1);
                    out.write(reinterpret_cast<const char*>(f), sizeof f);
                }
                if (r != rings - 1) {
                    const int32_t f[3] = {b, c, d};
                    out.write(&three, 1);
                    out.write(reinterpret_cast<const char*>(f), sizeof f);
                }
            }
    }
    return static_cast<bool>(out);
}

// A recorded left-button drag of `moves` mouse moves across the window's middle.
void WriteDragLog(const fs::path& path, int moves) {
    std::ofstream out(path);
    out << "# StreamVersion 1.1\n";
    out << "ExposeEvent 0 " << kHeight - 1 << " 0 0 0 0 0\n";
    out << "LeftButtonPressEvent " << kWidth / 2 << " " << kHeight / 2 << " 0 0 0 0 0\n";
    for (int i = 1; i <= moves; ++i)
        out << "MouseMoveEvent " << kWidth / 2 + 3 * i << " " << kHeight / 2 + i % 3
            << " 0 0 0 0 0\n";
    out << "LeftButtonReleaseEvent " << kWidth / 2 + 3 * moves << " " << kHeight / 2
        << " 0 0 0 0 0\n";
}

// The wall time of one f3d run that plays `log` over `model` and writes its last frame.
std::optional<double> F3dRun(const fs::path& model, const fs::path& log, const fs::path& png) {
    const std::string resolution =
        "--resolution=" + std::to_string(kWidth) + "," + std::to_string(kHeight);
    const std::string output = "--output=" + png.string();
    const std::string play = "--interaction-test-play=" + log.string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("f3d", "f3d", "--quiet", resolution.c_str(), output.c_str(), play.c_str(),
               model.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "f3d did not run (status %d)\n", status);
        return std::nullopt;
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

// f3d's time per frame while it turns the model: runs with and without the moves in turns, the
// best of each.
std::optional<double> F3dTurningFrame(const fs::path& folder, const TurningScene& scene) {
    const fs::path model = folder / "model.ply", still = folder / "still.log",
                   drag = folder / "drag.log", png = folder / "f3d.png";
    if (!WritePly(model, scene.spheres))
        return std::nullopt;
    WriteDragLog(still, 0);
    WriteDragLog(drag, scene.f3dMoves);
    double bestStill = 1e30, bestDrag = 1e30;
    for (int round = 0; round < scene.f3dRounds; ++round) {
        const auto s = F3dRun(model, still, png);
        const auto d = F3dRun(model, drag, png);
        if (!s || !d)
            return std::nullopt;
        std::printf("  f3d round %d: without moves %.2f s, with %d moves %.2f s\n", round + 1, *s,
                    scene.f3dMoves, *d);
        std::fflush(stdout);
        bestStill = std::min(bestStill, *s);
        bestDrag = std::min(bestDrag, *d);
    }
    fs::remove(model);
    return std::max(bestDrag - bestStill, 1e-6) / scene.f3dMoves;
}

void Build(ISceneGraph* sg, int spheres) {
    for (int k = 0; k < spheres; ++k)
        bench::AddPart(sg, Sphere(120.0f * k, 0, 0, 50.0, kSphereRings, kSphereRings));
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasDisplay(argv[0]))
        return 2;
    const bool withF3d = !(argc > 1 && std::strcmp(argv[1], "--no-f3d") == 0);
    const bool f3dFound = OnPath("f3d");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    char folder[] = "/tmp/kx-turningbench-XXXXXX";
    kx::ComHolder<ISceneGraph> graph(bench::BindBenchSceneGraph(folder));
    ISceneGraph* sg = graph.get();
    if (!sg)
        return 2;
    kx::ComHolder<ISceneGraphMotion> motion(MotionOf(sg));
    if (!motion) {
        std::fprintf(stderr, "the scene graph draws nothing lighter\n");
        return 2;
    }
    CMyKalvexDoc doc;
    g_bDynamicShading = 1;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("view at %d x %d, perspective, fitted, dynamic shading; load %.1f %.1f %.1f\n",
                kWidth, kHeight, load[0], load[1], load[2]);
    bool met = true;
    int index = 0;
    for (const TurningScene& scene : kScenes) {
        const bool tenMillion = index++ == 1;
        sg->ResetSceneGraph();
        const double built = Time([&] { Build(sg, scene.spheres); });
        CMyKalvexView view(&doc);
        if (!bench::ShowBenchView(view, kWidth, kHeight))
            return 2;
        view.ZoomFit(0);
        // The lighter forms are built beside the first frames.
        LONG pending = 1, triangles = 0;
        const double ready = Time([&] {
            for (int i = 0; i < 1200 && pending != 0; ++i) {
                view.OnDraw();
                Finish(&view);
                motion->GetMotionDrawingState(&pending, &triangles);
                if (pending != 0)
                    QTest::qWait(100);
            }
        });
        if (pending != 0) {
            std::fprintf(stderr, "%s: the lighter forms were not built\n", scene.name);
            return 2;
        }
        std::vector<double> whole;
        for (int i = 0; i < 5; ++i)
            whole.push_back(Time([&] { DrawShown(&view); }));
        const LONG wholeTriangles = triangles;
        motion->GetMotionDrawingState(&pending, &triangles);

        // Turning steps with the lighter model and with every frame whole, in turns.
        view.SetMotion(PaneMotion::kRotating);
        std::vector<double> lighter, full;
        LONG lighterTriangles = 0;
        for (int i = 0; i < scene.steps + 2; ++i)
            for (int whole1 : {0, 1}) {
                g_bLighterWhileTurning = whole1 ? 0 : 1;
                const double t = Time([&] {
                    view.RotateAboutUp(2 / 2.5);
                    view.OrthonormalizeUp();
                    view.RotateAboutViewHorizontal(1 / 2.5);
                    view.OrthonormalizeUp();
                    DrawShown(&view);
                });
                if (i < 2)
                    continue; // warming up
                (whole1 ? full : lighter).push_back(t);
                if (!whole1)
                    motion->GetMotionDrawingState(&pending, &lighterTriangles);
            }
        g_bLighterWhileTurning = 1;
        view.SetMotion(PaneMotion::kNone);
        const double step = Median(lighter), fullStep = Median(full);
        std::printf("%s\n", scene.name);
        std::printf("  built in %.1f s, lighter forms ready %.1f s after the first frame\n", built,
                    ready);
        std::printf("  whole frame at rest, shown      %8.1f ms  (%ld triangles)\n",
                    1000 * Median(whole), static_cast<long>(wholeTriangles));
        std::printf("  turning, lighter model, shown  %8.1f ms  %6.1f frames/s  (%ld triangles)\n",
                    1000 * step, 1 / step, static_cast<long>(lighterTriangles));
        std::printf("  turning, every frame whole, shown %5.1f ms  %6.1f frames/s\n",
                    1000 * fullStep, 1 / fullStep);
        std::fflush(stdout);
        std::optional<double> f3d;
        if (withF3d && !f3dFound) {
            std::printf("  f3d turning frame: not measured, f3d not found\n");
        } else if (withF3d) {
            const fs::path scratch = fs::path(folder) / "f3d";
            fs::create_directories(scratch);
            f3d = F3dTurningFrame(scratch, scene);
            if (f3d)
                std::printf("  f3d turning frame              %8.1f ms  %6.1f frames/s\n",
                            1000 * *f3d, 1 / *f3d);
            else
                std::printf("  f3d turning frame: not measured\n");
        }
        if (tenMillion) {
            const bool ok = 1 / step >= kTenMillionTarget;
            met = met && ok;
            std::printf("  limit at least %.0f frames shown/s (the floor of motion): %s\n",
                        kTenMillionTarget, ok ? "met" : "MISSED");
        } else if (f3d) {
            const double ratio = (1 / step) / (1 / *f3d);
            const bool ok = ratio >= kSphereFactor;
            met = met && ok;
            std::printf("  frames shown/s against f3d's frames/s: %.2f (limit at least %.1f, the "
                        "peer's): %s\n",
                        ratio, kSphereFactor, ok ? "met" : "MISSED");
        } else if (withF3d && f3dFound) {
            met = false; // f3d is there but did not run
        } else {
            std::printf("  against f3d (limit at least %.1f times its frames/s): not decided\n",
                        kSphereFactor);
        }
        std::fflush(stdout);
    }
    sg->ResetSceneGraph();
    motion.reset();
    graph.reset();
    std::filesystem::remove_all(folder);
    getloadavg(load, 3);
    std::printf("load at the end %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    std::printf(met ? "every target met\n" : "a target was missed\n");
    return met ? 0 : 1;
}
