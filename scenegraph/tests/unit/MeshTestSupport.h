// What the element and mesh tests share: a fixture that puts the process-wide tolerance and
// angle back and records every message box, an element's records written and read back, its
// box checked against a table, helpers that build meshes from triangle soup the way a part does
// and look at their topology, and the named small meshes every mesh algorithm is tried on.
#pragma once

#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Soup = std::vector<std::array<float, 9>>;
using Xyz = std::array<float, 3>;

// The corners of a box, as a test's table writes them out.
struct Corners {
    Xyz min;
    Xyz max;
};

// The box an element keeps, against the corners a test's table writes out.
inline void ExpectBox(const ZelBasicElement& element, const Corners& box) {
    EXPECT_EQ((Xyz{element.boxMin.x, element.boxMin.y, element.boxMin.z}), box.min)
        << "box minimum";
    EXPECT_EQ((Xyz{element.boxMax.x, element.boxMax.y, element.boxMax.z}), box.max)
        << "box maximum";
}

class ElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tolerance = zelPointTolerance;
        m_angle = zelThresholdAngle;
        m_previousHook =
            kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT type) {
                messages.push_back(text);
                EXPECT_EQ(type & 0xF, kx::MB_OK);
                return kx::IDOK;
            });
    }
    void TearDown() override {
        kx::SetMessageBoxHook(m_previousHook);
        zelPointTolerance = m_tolerance;
        zelThresholdAngle = m_angle;
    }

    std::vector<std::string> messages;

private:
    float m_tolerance = 0;
    float m_angle = 0;
    kx::MessageBoxHook m_previousHook;
};

// An element's share of the geometry block, as written.
inline std::vector<uint8_t> Geometry(ZelBasicElement& element) {
    std::vector<uint8_t> bytes(static_cast<size_t>(element.GeometrySize()));
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    element.WriteGeometry(buffer, offset);
    EXPECT_EQ(offset, bytes.size());
    return bytes;
}

// An element's archive record, as written.
inline std::vector<uint8_t> Record(ZelBasicElement& element) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    element.Serialize(ar);
    return stream.Bytes();
}

// A new element of kind T read from its archive record.
template <class T> std::unique_ptr<T> LoadRecord(std::vector<uint8_t> bytes) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    auto element = std::make_unique<T>();
    element->Serialize(ar);
    return element;
}

// A part's way of building: angle and tolerance first, the adds, End, then the angle again.
inline std::unique_ptr<ZelTriMesh> BuildMesh(const Soup& soup, float angle = 40.0f,
                                             float tolerance = 1e-4f) {
    auto mesh = std::make_unique<ZelTriMesh>();
    mesh->SetThresholdAngle(angle);
    mesh->SetPointTolerance(tolerance);
    mesh->BeginTriMesh();
    for (const auto& t : soup) {
        mesh->AddTriangle3P(t.data());
    }
    mesh->EndTriMesh();
    mesh->SetThresholdAngle(angle);
    return mesh;
}

inline std::vector<ZelTriangle*> Triangles(const ZelTriMesh& mesh) {
    std::vector<ZelTriangle*> list;
    mesh.ForEachTriangle([&list](ZelTriangle* t) { list.push_back(t); });
    return list;
}

struct Topology {
    int sharedEdges = 0;
    int smoothEdges = 0;
    int asymmetricLinks = 0; // a neighbour that does not refer back across the same two vertices
    int sameWayEdges = 0;    // linked neighbours that run their shared edge the same way
};

inline Topology Inspect(const ZelTriMesh& mesh) {
    Topology top;
    for (ZelTriangle* t : Triangles(mesh)) {
        for (int e = 0; e < 3; ++e) {
            ZelTriangle* n = t->Neighbour(e);
            if (!n) {
                continue;
            }
            const int j = n->NeighbourIndexOf(t);
            const int a = t->v[e], b = t->v[(e + 1) % 3];
            if (j < 0) {
                ++top.asymmetricLinks;
                continue;
            }
            const int c = n->v[j], d = n->v[(j + 1) % 3];
            if (!((a == c && b == d) || (a == d && b == c))) {
                ++top.asymmetricLinks;
            }
            if (a == c && b == d) {
                ++top.sameWayEdges;
            }
            if (t < n) { // each edge once
                ++top.sharedEdges;
                top.smoothEdges += t->IsSmoothEdge(e);
            }
        }
    }
    return top;
}

inline std::array<float, 9> Tri(float ax, float ay, float az, float bx, float by, float bz,
                                float cx, float cy, float cz) {
    return {ax, ay, az, bx, by, bz, cx, cy, cz};
}

// A closed box of 12 triangles; `flip` reverses every triangle whose bit is set.
// Every coordinate of `soup` times `k`.
inline Soup Scaled(Soup soup, float k) {
    for (auto& t : soup) {
        for (float& v : t) {
            v *= k;
        }
    }
    return soup;
}

inline Soup Cube(unsigned flip = 0) {
    const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    Soup soup;
    for (int f = 0; f < 12; ++f) {
        int a = faces[f][0], b = faces[f][1], d = faces[f][2];
        if (flip & (1u << f)) {
            std::swap(b, d);
        }
        soup.push_back(
            Tri(c[a][0], c[a][1], c[a][2], c[b][0], c[b][1], c[b][2], c[d][0], c[d][1], c[d][2]));
    }
    return soup;
}

// A flat rows x cols grid of unit quads, two triangles each, in the plane z = 0; `wound(k)`
// decides whether triangle k keeps its counter-clockwise winding.
template <class Wound> Soup Grid(int rows, int cols, Wound wound) {
    Soup soup;
    int k = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const float x = static_cast<float>(c), y = static_cast<float>(r);
            auto add = [&](std::array<float, 9> t) {
                if (!wound(k++)) {
                    for (int i = 0; i < 3; ++i) {
                        std::swap(t[3 + i], t[6 + i]);
                    }
                }
                soup.push_back(t);
            };
            add(Tri(x, y, 0, x + 1, y, 0, x, y + 1, 0));
            add(Tri(x + 1, y, 0, x + 1, y + 1, 0, x, y + 1, 0));
        }
    }
    return soup;
}

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A named small mesh and what building it must give.
struct MeshCase {
    const char* name;
    Soup soup;
    int vertices;
    int triangles;
    int sharedEdges;
    int smoothEdges; // at 40 degrees
    double area;
};

inline Soup Fan(int n) {
    Soup soup;
    for (int k = 0; k < n; ++k) {
        const double a0 = 2 * std::numbers::pi * k / n, a1 = 2 * std::numbers::pi * (k + 1) / n;
        auto t = Tri(0, 0, 0, static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)), 0,
                     static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)), 0);
        if (k % 3 == 1) { // some against the others
            for (int i = 0; i < 3; ++i) {
                std::swap(t[3 + i], t[6 + i]);
            }
        }
        soup.push_back(t);
    }
    return soup;
}

// Two triangles whose shared edge lies on the boundary between the two weld cells in x, each
// with its own copy of the edge 3e-5 to its side (well within the tolerance of 1e-4).
inline Soup AcrossCellBoundary() {
    const float right = 18.0f;
    const double boundary = (right + std::fabs(right * 0.001f)) / 2.0; // two cells across x
    const float l = static_cast<float>(boundary - 3e-5), r = static_cast<float>(boundary + 3e-5);
    return {Tri(0, 0, 0, l, 0, 0, l, 1, 0), Tri(r, 0, 0, right, 0, 0, r, 1, 0)};
}

// The small meshes every mesh algorithm is tried on: two triangles, a cube with mixed winding, a
// long strip, a fan, degenerate triangles, and points welded across a grid-cell boundary.
inline std::vector<MeshCase> SmallMeshes() {
    const auto a = Tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    return {
        {"two triangles sharing an edge, run the same way",
         {a, Tri(0, 0, 0, 1, 0, 0, 0.5f, -1, 0)},
         4,
         2,
         1,
         1,
         1.0},
        {"cube of 12 triangles with mixed winding", Cube(0b101001100101), 8, 12, 18, 6, 6.0},
        {"strip of 600 triangles with alternating winding",
         Grid(1, 300, [](int k) { return k % 2 == 0; }), 602, 600, 599, 599, 300.0},
        {"fan of 12 around one vertex", Fan(12), 13, 12, 12, 12, 3.0},
        {"duplicate and degenerate triangles",
         {a, a, Tri(0, 0, 0, 0, 0, 0, 1, 1, 0), Tri(0, 0, 0, 1, 0, 0, 2, 0, 0),
          Tri(0, 0, 0, 5e-5f, 0, 0, 0, 1, 0), Tri(0, 0, 0, 1, kNaN, 0, 0, 1, 0)},
         3,
         2,
         1,
         0,
         1.0},
        {"points within tolerance across a weld-cell boundary", AcrossCellBoundary(), 4, 2, 1, 1,
         9.0},
    };
}
