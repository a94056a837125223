// Volume and surface area: the part's column integration, its cache and precision, the node
// sums, and shapes that put the integration on its edges.
#include "testsupport/SoupShapes.h"
#include "scenegraph/tests/unit/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class Volume : public ElementTest {};

// One part holding `soup` below an assembly below the root; the instance id.
struct OnePart {
    LONG assembly, part, instance;
    OnePart(TestSceneGraph& sg, const Soup& soup) {
        assembly = sg.Assembly(RootNodeID);
        part = sg.Part();
        instance = sg.Instance(assembly, part);
        sg.Mesh(part, soup);
    }
};

double VolumeOf(TestSceneGraph& sg, LONG node) {
    double v = -1;
    LONG err = -9;
    EXPECT_EQ(sg.GetVolume(node, &v, &err), S_OK);
    EXPECT_EQ(err, 1);
    return v;
}

TEST_F(Volume, ClosedCubeOfSideTenHoldsAThousandAndIsCached) {
    TestSceneGraph sg;
    OnePart cube(sg, Scaled(Cube(0b101001100101), 10.0f));
    const double v = VolumeOf(sg, cube.instance);
    EXPECT_NEAR(v, 1000.0, 0.01);
    ZelPart* part = sg.PartOf(cube.instance);
    EXPECT_EQ(part->cachedVolume, v);
    // The next answer is the cached one, not a new integration.
    part->cachedVolume = 1234.5;
    EXPECT_EQ(VolumeOf(sg, cube.instance), 1234.5);

    double area = 0;
    LONG err = 0;
    EXPECT_EQ(sg.GetSurfaceArea(cube.assembly, &area, &err), S_OK);
    EXPECT_NEAR(area, 600.0, 1e-3);
}

TEST_F(Volume, OpenSurfaceAndWireElementsHoldNothing) {
    TestSceneGraph sg;
    OnePart sheet(sg, Grid(3, 3, [](int) { return true; }));
    EXPECT_EQ(VolumeOf(sg, sheet.instance), 0.0);
    const LONG part = sg.Part();
    const LONG lines = sg.Instance(RootNodeID, part);
    sg.PolyLine(part, {{0, 0, 0}, {1, 1, 1}});
    sg.PointSet(part, {{0, 0, 0}, {1, 2, 3}});
    EXPECT_EQ(VolumeOf(sg, lines), 0.0);
    double area = -1;
    LONG err = 0;
    EXPECT_EQ(sg.GetSurfaceArea(lines, &area, &err), S_OK);
    EXPECT_EQ(area, 0.0);
}

TEST_F(Volume, PrecisionChangesBelowATenthOfAPerMilleAreIgnored) {
    TestSceneGraph sg;
    OnePart cube(sg, Scaled(Cube(), 10.0f));
    const double first = VolumeOf(sg, cube.instance);
    ZelPart* part = sg.PartOf(cube.instance);
    LONG err = 0;
    float precision = 0;

    EXPECT_EQ(sg.SetVolumePrecision(cube.instance, 1.0005f, &err), S_OK);
    EXPECT_EQ(sg.GetVolumePrecision(cube.instance, &precision, &err), S_OK);
    EXPECT_EQ(precision, 1.0f);
    EXPECT_EQ(part->cachedVolume, first);

    // Set through the assembly, which passes it to every instance.
    EXPECT_EQ(sg.SetVolumePrecision(cube.assembly, 1.002f, &err), S_OK);
    EXPECT_EQ(sg.GetVolumePrecision(cube.instance, &precision, &err), S_OK);
    EXPECT_EQ(precision, 1.002f);
    EXPECT_EQ(part->cachedVolume, 0.0);
    EXPECT_NEAR(VolumeOf(sg, cube.instance), 1000.0, 0.01);

    EXPECT_EQ(sg.GetVolumePrecision(cube.assembly, &precision, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    double v = 7;
    EXPECT_EQ(sg.GetVolume(999, &v, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(v, 7.0);
}

TEST_F(Volume, TwoInstancesOfOnePartCountTwice) {
    TestSceneGraph sg;
    OnePart cube(sg, Scaled(Cube(), 10.0f));
    sg.Instance(cube.assembly, cube.part);
    EXPECT_EQ(VolumeOf(sg, cube.assembly), 2 * VolumeOf(sg, cube.instance));
    EXPECT_EQ(VolumeOf(sg, RootNodeID), VolumeOf(sg, cube.assembly));
}

// A closed tetrahedron with corners a, b, c, d (any winding: the mesh orients it).
Soup Tetra(Xyz a, Xyz b, Xyz c, Xyz d) {
    auto tri = [](Xyz p, Xyz q, Xyz r) {
        return Tri(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]);
    };
    return {tri(a, b, c), tri(a, b, d), tri(a, c, d), tri(b, c, d)};
}

TEST_F(Volume, DegenerateSlicesAnswerFiniteVolumesAndBucketsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Soup soup;
        float precision;
        float tolerance;
    } cases[] = {
        // n = 10: slice lines at y = 0.05, 0.15, ... run through the corners at those heights.
        {"slice line through vertices",
         Tetra({0, 0.05f, 0}, {1, 0.45f, 0}, {0.3f, 1, 0}, {0.5f, 0.5f, 1}), 0.01f, 1e-5f},
        {"nearly level edge crossing a slice line",
         {Tri(0, 0, 1, 1, 0.05f, 1, 0, 1, 1), Tri(1, 0.05f, 1, 1, 1, 1, 0, 1, 1),
          Tri(0, 0, 0, 0, 1, 0, 1, 0.05f, 0), Tri(1, 0.05f, 0, 0, 1, 0, 1, 1, 0)},
         0.1f,
         0.1f},
        {"closed tetrahedron", Tetra({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}), 0.05f, 1e-5f},
        {"precision 0", Cube(), 0.0f, 1e-5f},
        {"negative precision", Cube(), -1.0f, 1e-5f},
        {"precision not a number", Cube(), nan, 1e-5f},
        {"a box without depth", Grid(1, 2, [](int) { return true; }), 0.05f, 1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = BuildMesh(c.soup);
        std::vector<ZelBasicElement*> elements{mesh.get()};
        const double bucketed = ZelColumnVolume(elements, c.precision, c.tolerance);
        const double everySlice = ZelColumnVolume(elements, c.precision, c.tolerance, true);
        EXPECT_TRUE(std::isfinite(bucketed));
        EXPECT_EQ(std::memcmp(&bucketed, &everySlice, sizeof bucketed), 0)
            << bucketed << " against " << everySlice;
        if (!(c.precision > 0)) {
            EXPECT_EQ(bucketed, 0.0);
        }
    }
    // The tetrahedron's 4/3 within the grid error of 20 x 20 cells.
    auto tetra = BuildMesh(Tetra({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
    std::vector<ZelBasicElement*> elements{tetra.get()};
    EXPECT_NEAR(ZelColumnVolume(elements, 0.02f, 1e-5f), 4.0 / 3.0, 0.1);
}

// Triangles much smaller than the cells: every column must still meet the surface once going
// in and once going out, so runs of cells of neighbouring triangles have to meet exactly.
TEST_F(Volume, TrianglesSmallerThanTheCellsStillCloseEveryColumn) {
    struct Case {
        const char* what;
        Soup soup;
        float precision;
        double expected, within;
    } cases[] = {
        // 20 x 20 cells over a sphere of radius 10 cut in 20,000 triangles: within 1 %.
        {"fine sphere", Sphere(0, 0, 0, 10.0, 100, 100), 0.02f,
         4.0 / 3.0 * std::numbers::pi * 1000.0, 42.0},
        {"fine sphere off the origin", Sphere(3, -7, 5, 10.0, 100, 100), 0.02f,
         4.0 / 3.0 * std::numbers::pi * 1000.0, 42.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = BuildMesh(c.soup);
        std::vector<ZelBasicElement*> elements{mesh.get()};
        EXPECT_NEAR(ZelColumnVolume(elements, c.precision, 1e-5f), c.expected, c.within);
    }
}

} // namespace
