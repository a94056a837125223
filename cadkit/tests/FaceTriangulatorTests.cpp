// The face triangulator on the shapes a drawing hands it: convex and concave outlines, faces
// edge-on to the normal passed, holes, crossing edges, nearly planar outlines, degenerate and
// malformed input. Each case checks the triangle count, the covered area and the winding.
#include "cadkit/draw/FaceTriangulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace cadkit {
namespace {

// Runs triangulateFace over a table of faces and checks what it hands back through its callback.
// collect receives each triangle with its running number and copies it into a Collected, checking
// that the numbers count up from 0 with no gap. loops builds the flat index list the function
// takes: a count, then that many point indices, first for the outline and then for each hole. The
// shape test sums the triangle areas and compares each triangle's normal with the outline's Newell
// normal, while the malformed test expects a false return and no triangle at all.
struct Collected {
    std::vector<std::array<Point3, 3>> triangles;
};

void collect(const Point3 corners[3], int number, void* user) {
    auto* c = static_cast<Collected*>(user);
    EXPECT_EQ(number, static_cast<int>(c->triangles.size()));
    c->triangles.push_back({corners[0], corners[1], corners[2]});
}

// A loop list of one outline over all the points, then the extra loops.
std::vector<int> loops(std::size_t outline, const std::vector<std::vector<int>>& holes = {}) {
    // Example: loops(4, {{4, 5, 6, 7}}) gives {4, 0, 1, 2, 3, 4, 4, 5, 6, 7}, an outline through
    // points 0 to 3 in order followed by one hole through points 4 to 7.
    std::vector<int> list{static_cast<int>(outline)};
    for (std::size_t i = 0; i < outline; ++i) {
        list.push_back(static_cast<int>(i));
    }
    for (const auto& hole : holes) {
        list.push_back(static_cast<int>(hole.size()));
        list.insert(list.end(), hole.begin(), hole.end());
    }
    return list;
}

TEST(FaceTriangulator, ShapesGiveTheirAreaWithTheOutlinesWinding) {
    struct Case {
        const char* name;
        std::vector<Point3> points;
        std::vector<int> list;
        std::size_t maxTriangles; // outline points - 2 (+ 2 per hole point)
        // Areas follow from the shoelace sum: the pentagon gives 10 / 2 = 5, each L is a 2 by 2
        // square less a unit square = 3, the holed square is 16 - 4 = 12, and the bow tie is two
        // unit triangles meeting at the crossing (1, 1).
        double area;
    } cases[] = {
        {"pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}, loops(5), 3, 5.0},
        {"concave L",
         {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
         loops(6),
         4,
         3.0},
        {"clockwise L",
         {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}},
         loops(6),
         4,
         3.0},
        {"vertical, edge-on to (0,0,1)",
         {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}},
         loops(6),
         4,
         3.0},
        {"nearly planar",
         {{0, 0, 0}, {2, 0, 0.001}, {2, 2, 0}, {1, 3, -0.001}, {0, 2, 0}},
         loops(5),
         3,
         5.0},
        {"square with a hole",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
         loops(4, {{4, 5, 6, 7}}),
         8,
         12.0},
        {"bow tie (edges cross)", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, loops(4), 4, 2.0},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, loops(3), 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected out;
        // Every case here must be accepted, the bow tie and collinear points included, and the
        // normal (0, 0, 1) is passed even to the vertical L that lies edge-on to it.
        ASSERT_TRUE(triangulateFace(c.points.data(), c.points.size(), c.list.data(), c.list.size(),
                                    {0, 0, 1}, collect, &out));
        EXPECT_LE(out.triangles.size(), c.maxTriangles);
        // A face of zero area such as the collinear points must give no triangle, and a face with
        // area must give at least one.
        EXPECT_EQ(out.triangles.empty(), c.area == 0.0);
        // The reference normal is built from the outline's indices alone, list[1] onward for
        // list[0] entries, so holes play no part in it.
        Point3 newell = newellNormal(c.points.data(), c.list.data() + 1, c.list[0]);
        double area = 0.0;
        for (const auto& t : out.triangles) {
            Point3 n = cross(t[1] - t[0], t[2] - t[0]);
            // Half the cross product's length is the triangle's area, and the summed areas must
            // match the case's area within 1e-3.
            area += length(n) / 2.0;
            // The bow tie is left out of the winding check because its two lobes turn opposite
            // ways around the crossing: the right lobe has signed area -1 and the left +1.
            if (std::string(c.name).find("bow") == std::string::npos) {
                EXPECT_GT(dot(n, newell), 0.0) << "triangle turns against the outline";
            }
        }
        EXPECT_NEAR(area, c.area, 1e-3);
    }
}

TEST(FaceTriangulator, MalformedListsPassNothing) {
    std::vector<Point3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        std::vector<int> list;
    } cases[] = {
        {"index outside the points", {4, 0, 1, 2, 9}},
        {"negative index", {4, 0, 1, -2, 3}},
        {"count past the end", {7, 0, 1, 2, 3}},
        {"count zero", {0, 4, 0, 1, 2, 3}},
        {"empty list", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected out;
        // "count past the end" asks for 7 indices where only 4 follow, and "count zero" puts an
        // empty outline ahead of the rest; in every case the call must return false and never
        // reach the callback.
        EXPECT_FALSE(triangulateFace(square.data(), square.size(), c.list.data(), c.list.size(),
                                     {0, 0, 1}, collect, &out));
        EXPECT_TRUE(out.triangles.empty());
    }
}

} // namespace
} // namespace cadkit
