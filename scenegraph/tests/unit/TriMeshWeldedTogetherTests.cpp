// Meshes whose corners weld into shapes no modeller draws: a tolerance near the size of the
// triangles gathers corners of different triangles onto one vertex, so triangles collapse to a
// point or a segment, copies share all three corners and fans grow edges of many triangles.
// Every pass of the build ends on them with links that refer back, and the orientation pass
// enters each triangle once and flips each a bounded number of times.
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "scenegraph/elements/ZelTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using WeldedTogether = ElementTest;

std::array<float, 9> Reversed(std::array<float, 9> t) {
    for (int i = 0; i < 3; ++i) {
        std::swap(t[3 + i], t[6 + i]);
    }
    return t;
}

// A triangle with a corner at the origin, so that the corners below weld onto it.
const std::array<float, 9> kSeed = Tri(0, 0, 0, 1, 0, 0, 0, 1, 0);

// n triangles whose corners lie within `tolerance` of the origin on every axis but more than
// it apart from each other: each weld to the seed's corner alone. Every third is reversed.
Soup CollapsedToAPoint(int n, float tolerance) {
    const float a = 0.9f * tolerance;
    Soup soup = {kSeed};
    for (int k = 0; k < n; ++k) {
        auto t = Tri(a, -a, 0, -a, -a, 0, 0, a, 0);
        soup.push_back(k % 3 == 1 ? Reversed(t) : t);
    }
    return soup;
}

// n slivers whose first two corners weld onto the seed's corner at the origin, each with a far
// corner of its own: a fan of triangles all sharing one vertex and nothing else.
Soup CollapsedToSegments(int n, float tolerance) {
    const float a = 0.9f * tolerance;
    Soup soup = {kSeed};
    for (int k = 0; k < n; ++k) {
        auto t = Tri(a, 0, 0, -a, 0, 0, 0.5f, 0.5f + 0.05f * static_cast<float>(k), 0);
        soup.push_back(k % 2 == 1 ? Reversed(t) : t);
    }
    return soup;
}

Soup Copies(int n) {
    Soup soup;
    for (int k = 0; k < n; ++k) {
        soup.push_back(k % 2 == 1 ? Reversed(kSeed) : kSeed);
    }
    return soup;
}

// Two fans of n triangles around the origin, the second's rim half a step round from the
// first's: each of its rim points lies within the tolerance of two of the first fan's and
// welds onto one of them, so its triangles land on the first's, on two of its edges at once or
// on a segment. Every third triangle is reversed.
Soup InterleavedFans(int n) {
    Soup soup;
    for (int fan = 0; fan < 2; ++fan) {
        for (int k = 0; k < n; ++k) {
            const double a0 = 2 * std::numbers::pi * (k + 0.5 * fan) / n;
            const double a1 = 2 * std::numbers::pi * (k + 1 + 0.5 * fan) / n;
            auto t =
                Tri(0, 0, 0, static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)), 0,
                    static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)), 0);
            soup.push_back(k % 3 == 1 ? Reversed(t) : t);
        }
    }
    return soup;
}

// Random triangles in the unit cube, welded at a tenth of its side: like a part drawn in
// metres read at a tolerance made for millimetres.
Soup RandomSoup(int n) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> at(0.0f, 1.0f);
    Soup soup;
    for (int k = 0; k < n; ++k) {
        std::array<float, 9> t;
        for (float& c : t) {
            c = at(random);
        }
        soup.push_back(t);
    }
    return soup;
}

struct WeldedCase {
    const char* name;
    Soup soup;
    float tolerance;
    int vertices; // -1: not worked out by hand
    int triangles;
};

std::vector<WeldedCase> WeldedCases() {
    return {
        {"triangles whose corners all weld to one point", CollapsedToAPoint(300, 0.01f), 0.01f, 3,
         301},
        {"slivers that weld to segments fanning out of one vertex", CollapsedToSegments(200, 0.01f),
         0.01f, 203, 201},
        {"copies of one triangle wound both ways", Copies(200), 1e-4f, 3, 200},
        {"a fan whose rim welds onto the rim of another", InterleavedFans(400), 0.01f, 401, 800},
        {"random triangles welded at a tenth of their extent", RandomSoup(3000), 0.1f, -1, -1},
    };
}

TEST_F(WeldedTogether, EveryPassEndsAndLinksReferBack) {
    for (const WeldedCase& c : WeldedCases()) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup, 40.0f, c.tolerance);
        if (c.vertices >= 0) {
            EXPECT_EQ(mesh->vertexCount, c.vertices);
        } else {
            // Vertices differ by more than the tolerance on some axis: at most 11 a side.
            EXPECT_LE(mesh->vertexCount, 11 * 11 * 11);
        }
        if (c.triangles >= 0) {
            EXPECT_EQ(mesh->triangleCount, c.triangles);
        }
        EXPECT_EQ(Inspect(*mesh).asymmetricLinks, 0);
        for (const ZelTriangle* t : Triangles(*mesh)) {
            EXPECT_EQ(t->flags & ZelTriangle::kVisited, 0);
            for (int e = 0; e < 3; ++e) {
                ASSERT_GE(t->v[e], 0);
                ASSERT_LT(t->v[e], mesh->vertexCount);
                if (t->v[e] == t->v[(e + 1) % 3]) {
                    EXPECT_EQ(t->Neighbour(e), nullptr)
                        << "an edge of no length is shared with none";
                }
                EXPECT_NE(t->Neighbour(e), t);
                EXPECT_TRUE(std::isfinite(t->cn[e].x) && std::isfinite(t->cn[e].y) &&
                            std::isfinite(t->cn[e].z));
            }
        }
        mesh->BuildStrips();
        ASSERT_FALSE(mesh->stripBuffer.empty());
        EXPECT_LT(mesh->stripBuffer.back(), 0.0f) << "the strips end with their end mark";
        EXPECT_TRUE(messages.empty());
    }
}

// Triangles linked by hand as welding used to link corners that fell together, and what the
// orientation pass did on them: it enters each connected triangle once and flips each at most
// once per neighbour it has.
// They lie side by side, as a mesh's do: a link is the distance between two of them.
struct Linked {
    static constexpr size_t kRoom = 1024;
    std::unique_ptr<ZelTriangle[]> row = std::make_unique<ZelTriangle[]>(kRoom);
    std::vector<ZelTriangle*> keep;
    ZelTriangle* Add(int a, int b, int c) {
        ZelTriangle* t = &row[keep.size()];
        keep.push_back(t);
        t->v[0] = a;
        t->v[1] = b;
        t->v[2] = c;
        return t;
    }
    static void Join(ZelTriangle* a, int e, ZelTriangle* b, int f) {
        a->SetNeighbour(e, b);
        b->SetNeighbour(f, a);
    }
};

// A chain of triangles at one point, each across its edge 0 from the next one's edge 2.
void ChainAtOnePoint(Linked& l, int n) {
    ZelTriangle* previous = nullptr;
    for (int k = 0; k < n; ++k) {
        ZelTriangle* t = l.Add(0, 0, 0);
        if (previous != nullptr) {
            Linked::Join(previous, 0, t, 2);
        }
        previous = t;
    }
}

// A chain of segments from vertex 0, each across its edge 0 from the next one's edge 2, as
// slivers fanning out of one vertex were linked.
void ChainOfSegments(Linked& l, int n) {
    ZelTriangle* previous = nullptr;
    for (int k = 0; k < n; ++k) {
        ZelTriangle* t = l.Add(0, 0, k + 1);
        if (previous != nullptr) {
            Linked::Join(previous, 0, t, 2);
        }
        previous = t;
    }
}

// Pairs of copies of one triangle, each pair linked across two edges at once.
void DoublyLinkedCopies(Linked& l, int n) {
    ZelTriangle* previous = nullptr;
    for (int k = 0; k + 1 < n; k += 2) {
        ZelTriangle* a = l.Add(0, 1, 2);
        ZelTriangle* b = l.Add(0, 1, 2);
        Linked::Join(a, 1, b, 1);
        Linked::Join(a, 2, b, 2);
        if (previous != nullptr) {
            Linked::Join(previous, 0, a, 0);
        }
        previous = b;
    }
}

TEST_F(WeldedTogether, OrientationEntersEachTriangleOnceAndFlipsItBoundedly) {
    const struct {
        const char* name;
        void (*make)(Linked&, int);
    } cases[] = {
        {"a chain of triangles at one point", ChainAtOnePoint},
        {"a chain of segments out of one vertex", ChainOfSegments},
        {"copies linked across two edges at once", DoublyLinkedCopies},
    };
    constexpr int kTriangles = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked linked;
        c.make(linked, kTriangles);
        const size_t n = linked.keep.size();
        ZelTriangle::OrientWork work;
        std::vector<ZelTriangle::OrientFrame> stack;
        EXPECT_EQ(linked.keep.front()->PropagateOrientation(stack, &work), 1);
        EXPECT_EQ(work.visits, n);
        EXPECT_LE(work.flips, 3 * n);
        for (const ZelTriangle* t : linked.keep) {
            EXPECT_TRUE(t->IsVisited());
        }
    }
}

} // namespace
