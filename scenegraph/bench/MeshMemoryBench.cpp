// Where the bytes of a large mesh go: a wavy sheet of GRID x GRID squares (2 GRID^2 triangles,
// the shape of the generated STL the first-picture benchmark opens) built through the scene
// graph as a translator feeds it, corners and corner normals in batches, then drawn once in an
// EGL pbuffer. Prints the mesh's parts from their sizes and counts (the triangles' room,
// vertex array, per-vertex triangle table in the form the build left and as per-vertex
// lists), beside the resident memory the process gained for the finished mesh, for its first
// frame and for the frame once its strips are built, and the client arrays drawing kept, each in
// bytes a triangle. Exit code 1 when the finished mesh takes more resident memory
// than the target a triangle (the first frame's share is printed only: the renderer's copy
// depends on the driver).
//
// Usage: nodara_mesh_memory_bench [GRID [TARGET]]  (defaults 500, i.e. 500,000 triangles, and
// 150 bytes a triangle)
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/server/SceneGraph.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The scene graph with the mesh of a part instance in reach.
class MeasuredScene : public SceneGraph {
public:
    ZelTriMesh* MeshOf(LONG instance) {
        ZelAssemblyEntity* n = FindNode(instance);
        if (n == nullptr || n->GetNodeType() != ZelPartInstanceNode) {
            return nullptr;
        }
        ZelPart* part = static_cast<ZelPartInstance*>(n)->GetPart();
        return part != nullptr ? static_cast<ZelTriMesh*>(part->Elements().GetHead()) : nullptr;
    }
};

// Resident bytes of the process now.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The sheet's corners and, per corner, its triangle's face normal (as a binary STL gives them),
// nine floats a triangle each; the squares split as the generated STL splits them.
void Sheet(int grid, std::vector<float>& points, std::vector<float>& normals) {
    auto at = [](int x, int y, float p[3]) {
        p[0] = static_cast<float>(x);
        p[1] = static_cast<float>(y);
        p[2] = static_cast<float>(3 * std::sin(x * 0.05) * std::cos(y * 0.05));
    };
    const size_t triangles = 2 * static_cast<size_t>(grid) * static_cast<size_t>(grid);
    points.reserve(9 * triangles);
    normals.reserve(9 * triangles);
    auto add = [&](const float* a, const float* b, const float* c) {
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0]};
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& x : n) {
            x /= l;
        }
        for (const float* p : {a, b, c}) {
            points.insert(points.end(), p, p + 3);
            normals.insert(normals.end(), n, n + 3);
        }
    };
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            float a[3], b[3], c[3], d[3];
            at(x, y, a);
            at(x + 1, y, b);
            at(x, y + 1, c);
            at(x + 1, y + 1, d);
            add(a, b, d);
            add(a, d, c);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int grid = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const double target = argc > 2 ? std::atof(argv[2]) : 150.0;
    std::string error;
    auto gl = kxtest::GlTestContext::Create(1024, 768, &error);
    if (!gl) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<float> points, normals;
    Sheet(grid, points, normals);
    const LONG count = static_cast<LONG>(points.size() / 9);

    MeasuredScene sg;
    LONG err = 0, part = 0, instance = 0;
    sg.CreatePart(&part);
    sg.CreatePartInstance(&instance);
    sg.SetPart(instance, part, &err);
    sg.SetParent(instance, RootNodeID, &err);
    const double before = ResidentBytes();
    sg.BeginTriMesh(part, &err);
    constexpr LONG kBatch = 65536; // as the translator hands them over
    for (LONG done = 0; done < count; done += kBatch) {
        const LONG n = std::min(kBatch, count - done);
        sg.AddTriangles(part, n, points.data() + 9 * static_cast<size_t>(done),
                        normals.data() + 9 * static_cast<size_t>(done), &err);
    }
    sg.EndTriMesh(part, &err);
    const double built = ResidentBytes();

    ZelTriMesh* mesh = sg.MeshOf(instance);
    if (mesh == nullptr || mesh->triangleCount != count) {
        std::fprintf(stderr, "the sheet was not built\n");
        return 2;
    }
    const double triangles = static_cast<double>(mesh->triangleCount);
    auto row = [triangles](const char* what, double bytes) {
        std::printf("  %-44s %10.1f MB %7.1f B a triangle\n", what, bytes / 1e6, bytes / triangles);
    };
    std::printf("sheet of %d x %d squares: %d triangles, %d vertices\n", grid, grid,
                mesh->triangleCount, mesh->vertexCount);
    row("triangles (room taken)",
        static_cast<double>(mesh->triangleList.Capacity()) * sizeof(ZelTriangle));
    row("vertex array (vertices made)",
        static_cast<double>(mesh->vertexCount) * sizeof(decltype(mesh->vertexArray)::value_type));
    row(mesh->vertexTriangles.IsCompact() ? "per-vertex triangles, compact table"
                                          : "per-vertex triangles, lists",
        static_cast<double>(mesh->vertexTriangles.HeapBytes()));
    row("resident memory gained by the finished mesh", built - before);

    float eye[3] = {grid / 2.0f, -1.5f * grid, 1.0f * grid};
    float centre[3] = {grid / 2.0f, grid / 2.0f, 0};
    sg.SetCamera(eye, centre, &err);
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, 1024.0 / 768.0, 0.1 * grid, 4.0 * grid);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sg.Draw(RootNodeID, 0, &err);
    glFinish();
    const double drawn = ResidentBytes();
    row("resident memory gained by the first frame", drawn - built);
    row("resident memory, mesh and first frame", drawn - before);
    row("the first frame's client arrays", static_cast<double>(mesh->DrawingBytes()));

    // The frame once the strips built beside the first are taken: what a mesh keeps drawing.
    mesh->BuildStrips();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sg.Draw(RootNodeID, 0, &err);
    glFinish();
    const double stripped = ResidentBytes();
    row("strip buffer", static_cast<double>(mesh->stripBuffer.size() * sizeof(float)));
    row("the strips frame's client arrays", static_cast<double>(mesh->DrawingBytes()));
    row("resident memory, mesh and strips frame", stripped - before);

    // The same table as per-vertex lists, the form one-by-one changes use.
    mesh->vertexTriangles.Lists();
    row("per-vertex triangles as lists", static_cast<double>(mesh->vertexTriangles.HeapBytes()));

    const double perTriangle = (built - before) / triangles;
    std::printf("finished mesh %.1f B a triangle resident (target %.0f): %s\n", perTriangle, target,
                perTriangle <= target ? "met" : "MISSED");
    return perTriangle <= target ? 0 : 1;
}
