// Drawing speed on an EGL pbuffer of 1024 x 768 (Mesa's software renderer): a smooth sphere part
// of about 100 thousand and 1 million triangles, and a model of 2,000 parts of 100 triangles
// each, drawn by Draw of the root in shade modes 0, 1, 4 and 6, each draw followed by glFinish,
// best of several frames after the first (which builds what drawing keeps). In the same context
// the same triangles are then drawn once more from one vertex array with glDrawArrays, lit, with
// a normal per vertex: the floor. Prints both and their ratio; target: every mode within 2 times
// the floor at 1 million triangles. Then the first frame after opening: the 1-million-triangle
// sphere saved, loaded into a scene of its own as a document opens, and drawn in its stored
// shade mode; its first frame (which builds what later frames keep) against the best later one
// (target: within 2 times), and the Load itself; beside them what the renderer alone takes for a
// first frame after opening: the floor's array of the same triangles drawn first instead. Exit
// code 1 when a target is missed.
#include "testsupport/SoupShapes.h"
#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveStream.h"
#include "scenegraph/server/SceneGraph.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Model {
    const char* name;
    std::vector<Soup> parts;
    std::vector<std::array<float, 3>> centres; // each part's sphere centre, for the floor's normals
    float extent;                              // half the size of the whole model
};

Model OneSphere(const char* name, int rings, int segments) {
    return {name, {Sphere(0, 0, 0, 50.0, rings, segments)}, {{0, 0, 0}}, 50.0f};
}

Model ManyParts() {
    Model m{"2,000 parts of 100 triangles", {}, {}, 0};
    for (int k = 0; k < 2000; ++k) {
        const float x = 3.0f * static_cast<float>(k % 50) - 75.0f;
        const float y = 3.0f * static_cast<float>(k / 50) - 60.0f;
        m.parts.push_back(Sphere(x, y, 0, 1.2, 6, 10));
        m.centres.push_back({x, y, 0});
    }
    m.extent = 80.0f;
    return m;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class F> double Best(int frames, F&& frame) {
    frame(); // the first frame builds what later frames reuse
    double best = 1e30;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        glFinish();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

void SetUpFrame(float extent) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, static_cast<double>(kWidth) / kHeight, extent, 6.0 * extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -2.5 * extent, 2.0 * extent, 0, 0, 0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LINE_STIPPLE);
    glDisable(GL_LIGHTING);
    glClearColor(0.2f, 0.2f, 0.6f, 1);
}

void Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The floor's array: the model's triangles, per corner its normal (from the part's sphere
// centre) and position.
std::vector<float> FloorArray(const Model& model) {
    size_t triangles = 0;
    for (const Soup& soup : model.parts) {
        triangles += soup.size();
    }
    std::vector<float> floorArray;
    floorArray.reserve(triangles * 18);
    for (size_t k = 0; k < model.parts.size(); ++k) {
        const auto& c = model.centres[k];
        for (const auto& t : model.parts[k]) {
            for (int i = 0; i < 9; i += 3) {
                const float n[3] = {t[i] - c[0], t[i + 1] - c[1], t[i + 2] - c[2]};
                const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                floorArray.insert(floorArray.end(),
                                  {n[0] / l, n[1] / l, n[2] / l, t[i], t[i + 1], t[i + 2]});
            }
        }
    }
    return floorArray;
}

// A frame of the floor: the array drawn lit by one glDrawArrays.
void FloorFrame(const std::vector<float>& floorArray) {
    Clear();
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), floorArray.data());
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), floorArray.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(floorArray.size() / 6));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
}

// Draws the model in every mode; returns the largest ratio to the floor.
double Run(const Model& model) {
    SceneGraph sg;
    LONG err = 0;
    size_t triangles = 0;
    for (const Soup& soup : model.parts) {
        LONG part = 0, instance = 0;
        sg.CreatePart(&part);
        sg.CreatePartInstance(&instance);
        sg.SetPart(instance, part, &err);
        sg.SetParent(instance, RootNodeID, &err);
        sg.BeginTriMesh(part, &err);
        for (const auto& t : soup) {
            float p[9];
            std::copy(t.begin(), t.end(), p);
            sg.AddTriangle3P(part, p, &err);
        }
        sg.EndTriMesh(part, &err);
        triangles += soup.size();
    }
    float eye[3] = {0, -2.5f * model.extent, 2.0f * model.extent}, target[3] = {0, 0, 0};
    sg.SetCamera(eye, target, &err);
    SetUpFrame(model.extent);

    // The floor: the same triangles, one vertex array of normal and position per corner.
    const std::vector<float> floorArray = FloorArray(model);
    const int frames = triangles > 500000 ? 5 : 10;
    auto floorFrame = [&] { FloorFrame(floorArray); };
    // The floor is taken before and after the modes; the better of the two counts.
    double floor = Best(frames, floorFrame);
    const short shadeModes[4] = {0, 1, 4, 6};
    double modes[4];
    for (int i = 0; i < 4; ++i) {
        sg.SetShadeMode(RootNodeID, shadeModes[i], &err);
        modes[i] = Best(frames, [&] {
            Clear();
            sg.Draw(RootNodeID, 0, &err);
        });
    }
    floor = std::min(floor, Best(frames, floorFrame));
    std::printf("%s: %zu triangles; floor (glDrawArrays of one vertex array) %.1f ms\n", model.name,
                triangles, floor * 1e3);
    double worst = 0;
    for (int i = 0; i < 4; ++i) {
        std::printf("  shade mode %d: %8.1f ms   %.2f x the floor\n", shadeModes[i], modes[i] * 1e3,
                    modes[i] / floor);
        worst = std::max(worst, modes[i] / floor);
    }
    return worst;
}

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(std::chrono::steady_clock::now() - start);
}

// The first frame of a freshly loaded sphere against a later one; whether it is within 2 times.
bool FirstFrame() {
    const Model model = OneSphere("sphere of about 1 million triangles", 708, 708);
    std::vector<uint8_t> saved;
    {
        SceneGraph sg;
        LONG part = 0, instance = 0, err = 0;
        sg.CreatePart(&part);
        sg.CreatePartInstance(&instance);
        sg.SetPart(instance, part, &err);
        sg.SetParent(instance, RootNodeID, &err);
        sg.BeginTriMesh(part, &err);
        for (const auto& t : model.parts[0]) {
            float p[9];
            std::copy(t.begin(), t.end(), p);
            sg.AddTriangle3P(part, p, &err);
        }
        sg.EndTriMesh(part, &err);
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            sg.Save(ar.AsUnknown());
        }
        saved = stream.Bytes();
    }
    // Each run opens the document afresh; the best of three of each figure counts.
    double load = 1e30, first = 1e30, later = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto sg = std::make_unique<SceneGraph>();
        CMemoryStream stream(saved);
        CArchive ar(&stream, CArchive::load);
        load = std::min(load, SecondsOf([&] { sg->Load(ar.AsUnknown()); }));
        LONG err = 0;
        float eye[3] = {0, -2.5f * model.extent, 2.0f * model.extent}, target[3] = {0, 0, 0};
        sg->SetCamera(eye, target, &err);
        SetUpFrame(model.extent);
        auto frame = [&] {
            Clear();
            sg->Draw(RootNodeID, 0, &err);
            glFinish();
        };
        first = std::min(first, SecondsOf(frame));
        for (int i = 0; i < 4; ++i) {
            later = std::min(later, SecondsOf(frame));
        }
    }
    // What a first frame costs the renderer alone: once more opened, and the floor's array of
    // the same triangles, made afresh after the Load as the mesh's drawing makes its arrays,
    // drawn first instead (best of three openings).
    const std::vector<float> floorArray = FloorArray(model);
    double floorFirst = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto sg = std::make_unique<SceneGraph>();
        CMemoryStream stream(saved);
        CArchive ar(&stream, CArchive::load);
        sg->Load(ar.AsUnknown());
        SetUpFrame(model.extent);
        const std::vector<float> fresh = floorArray;
        floorFirst = std::min(floorFirst, SecondsOf([&] {
                                  FloorFrame(fresh);
                                  glFinish();
                              }));
    }
    std::printf("first frame after opening the %s: Load %.1f ms; first frame %.1f ms, later "
                "frame %.1f ms, %.2f times (limit 2); the floor's array drawn first after "
                "opening %.1f ms, %.2f times the later frame\n",
                model.name, load * 1e3, first * 1e3, later * 1e3, first / later, floorFirst * 1e3,
                floorFirst / later);
    return first <= 2.0 * later;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto gl = kxtest::GlTestContext::Create(kWidth, kHeight, &error);
    if (!gl) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("Drawing on an EGL pbuffer %d x %d: %s\n", kWidth, kHeight,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // "--first" takes the first frame after opening alone.
    const bool firstMet = FirstFrame();
    if (argc > 1 && std::strcmp(argv[1], "--first") == 0)
        return firstMet ? 0 : 1;
    Run(OneSphere("sphere of about 100 thousand triangles", 224, 224));
    Run(ManyParts());
    const double worst = Run(OneSphere("sphere of about 1 million triangles", 708, 708));
    if (worst > 2.0) {
        std::printf("FAILED: a shade mode takes %.2f times the floor at 1 million triangles "
                    "(target 2)\n",
                    worst);
    }
    return worst <= 2.0 && firstMet ? 0 : 1;
}
