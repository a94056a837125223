// Straight and arc runs of polylines, the segment and arc picks built on them, and the arc point
// list with the section's clipping.
#include "scenegraph/elements/ZelPolyLine.h"

#include "platform/com/ComRuntime.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"
#include "scenegraph/tests/unit/PickTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <memory>
#include <vector>

namespace {

using PolyLineRuns = ElementTest;

std::unique_ptr<ZelPolyLine> Line(const std::vector<Xyz>& points) {
    auto line = std::make_unique<ZelPolyLine>();
    line->BeginPolyLine(0, 0);
    for (const Xyz& p : points) {
        line->AddPolyLinePoint(p[0], p[1], p[2]);
    }
    line->EndPolyLine();
    return line;
}

// Points on the circle of radius r about the origin in z = 0, from `first` degrees in steps.
std::vector<Xyz> Arc(float r, double first, double step, int count) {
    std::vector<Xyz> points;
    for (int k = 0; k < count; ++k) {
        const double a = (first + step * k) * std::numbers::pi / 180.0;
        points.push_back(
            {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f});
    }
    return points;
}

Xyz Of(const ZelPoint& p) {
    return {p.x, p.y, p.z};
}

// The points of an ArcPointList, checking its count float.
std::vector<Xyz> ListPoints(const float* block) {
    const int n = static_cast<int>(std::ceil(block[0]));
    EXPECT_FLOAT_EQ(block[0], static_cast<float>(n) - 0.2f);
    std::vector<Xyz> points;
    for (int k = 0; k < n; ++k) {
        points.push_back({block[1 + 3 * k], block[2 + 3 * k], block[3 + 3 * k]});
    }
    return points;
}

TEST_F(PolyLineRuns, DirectionAngle) {
    const ZelUnitVector x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(ZelDirectionAngle(x, x), 0.0f);
    EXPECT_NEAR(ZelDirectionAngle(x, y), 90.0f, 1e-4f);
    EXPECT_EQ(ZelDirectionAngle(x, ZelUnitVector(-1, 0, 0)), 179.0f);
    const ZelUnitVector none(ZelVector(0, 0, 0)); // a repeated point's direction
    EXPECT_EQ(ZelDirectionAngle(x, none), 179.0f);
}

TEST_F(PolyLineRuns, StraightRuns) {
    const float bend = static_cast<float>(0.5 * std::numbers::pi / 180.0);
    const float fillet = static_cast<float>(20.0 * std::numbers::pi / 180.0);
    struct Case {
        const char* name;
        std::vector<Xyz> points;
        int picked;
        bool recognised;
        int start, end;
    };
    const std::vector<Case> cases = {
        {"two points: no neighbour, no run", {{0, 0, 0}, {1, 0, 0}}, 0, false, 0, 1},
        {"collinear points: the whole line",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
         2,
         true,
         0,
         4},
        {"a bend of half a degree ends the run",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3 + std::cos(bend), std::sin(bend), 0}},
         0,
         true,
         0,
         3},
        {"a long segment into a short fillet counts alone",
         {{0, 0, 0}, {10, 0, 0}, {10 + 2 * std::cos(fillet), 2 * std::sin(fillet), 0}},
         0,
         true,
         0,
         1},
        {"a side of a square is no run",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
         0,
         false,
         0,
         1},
        {"a closed outline's side continues across the closing point",
         {{2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}},
         0,
         true,
         4,
         1},
        {"a repeated point ends the run",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         0,
         true,
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(c.points);
        int32_t start = -1, end = -1;
        EXPECT_EQ(line->FindStraightRun(c.picked, start, end, zelRunPolyLine), c.recognised);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(PolyLineRuns, ArcRuns) {
    std::vector<Xyz> offPlane = Arc(10, 0, 10, 10);
    offPlane[8][2] = 0.2f; // lifts point 8 out of the arc's plane
    std::vector<Xyz> corner = Arc(10, 0, 10, 6);
    corner.push_back({corner.back()[0] - 5, corner.back()[1], 0}); // a sharp turn after point 5
    struct Case {
        const char* name;
        std::vector<Xyz> points;
        int picked;
        bool recognised;
        int first, last; // the run's points as indexes into `points`
    };
    const std::vector<Case> cases = {
        {"ten degrees a step: the whole arc", Arc(10, 0, 10, 10), 4, true, 0, 9},
        {"picked at the start", Arc(10, 0, 10, 10), 0, true, 0, 9},
        {"a point off the arc's plane ends it", offPlane, 2, true, 0, 7},
        {"a sharp turn ends it", corner, 2, true, 0, 5},
        {"a rectangle has no arc", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}}, 1, false, 0, 0},
        {"a long straight between fillets is no arc",
         {{-1, -1, 0}, {0, 0, 0}, {10, 0, 0}, {11, -1, 0}},
         1,
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(c.points);
        ZelArcRun run;
        ZelPoint centre(99, 99, 99);
        EXPECT_EQ(line->FindArcRun(run, c.picked, c.picked + 1, centre, zelRunPolyLine),
                  c.recognised);
        if (!c.recognised) {
            EXPECT_TRUE(run.empty());
            continue;
        }
        std::vector<Xyz> got, expected;
        for (const ZelPoint& p : run) {
            got.push_back(Of(p));
        }
        expected.assign(c.points.begin() + c.first, c.points.begin() + c.last + 1);
        EXPECT_EQ(got, expected);
        EXPECT_NEAR(centre.x, 0, 1e-3);
        EXPECT_NEAR(centre.y, 0, 1e-3);
    }
}

// A closed polyline on one circle: each wrap stops where the run began, so every point is
// listed once, wherever the pick lands.
TEST_F(PolyLineRuns, ClosedCircleListsEveryPointOnce) {
    std::vector<Xyz> ring = Arc(10, 0, 10, 36);
    ring.push_back(ring.front());
    auto line = Line(ring);
    ASSERT_TRUE(line->IsClosed());
    for (int picked : {0, 5, 34, 35}) {
        SCOPED_TRACE(picked);
        ZelArcRun run;
        ZelPoint centre;
        ASSERT_TRUE(line->FindArcRun(run, picked, picked + 1, centre, zelRunPolyLine));
        EXPECT_EQ(run.size(), 36u);
        for (size_t k = 0; k + 1 < run.size(); ++k) {
            EXPECT_NEAR(ZelDirectionAngle(ZelUnitVector(ZelVector(run[k].x, run[k].y, 0)),
                                          ZelUnitVector(ZelVector(run[k + 1].x, run[k + 1].y, 0))),
                        10.0f, 1e-2f)
                << "point " << k << " and the next are neighbours on the circle";
        }
    }
}

// On a section chain the seed looks two points out, past the short pieces of a fine outline.
TEST_F(PolyLineRuns, SectionChainSeedsTwoPointsOut) {
    auto line = Line(Arc(10, 0, 10, 10));
    ZelArcRun run;
    ZelPoint centre;
    ASSERT_TRUE(line->FindArcRun(run, 4, 5, centre, zelRunSectionChain));
    EXPECT_EQ(run.size(), 10u);
    ZelPoint start, end;
    auto straight = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    ZelTransform up;
    up.Translate(0, 0, 5);
    ASSERT_EQ(straight->PickSegmentOnChain(0, start, end, up), 1);
    EXPECT_EQ(Of(start), (Xyz{0, 0, 5}));
    EXPECT_EQ(Of(end), (Xyz{2, 0, 5}));
}

TEST_F(PolyLineRuns, SegmentPick) {
    auto line = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 2, 0}});
    ZelTransform shift;
    shift.Translate(10, 0, 0);
    ZelPickResult out;
    ASSERT_EQ(line->PickSegment(TopViewPickRequest(11.5f, 0.0f), out, shift), 1);
    EXPECT_EQ(Of(ZelPoint(out.start[0], out.start[1], out.start[2])), (Xyz{10, 0, 0}));
    EXPECT_EQ(Of(ZelPoint(out.end[0], out.end[1], out.end[2])), (Xyz{13, 0, 0}));
    EXPECT_NEAR(out.x, 11.5f, 1e-4f);

    ZelPickResult miss;
    EXPECT_EQ(line->PickSegment(TopViewPickRequest(11.5f, 1.0f), miss, shift), 0);

    // With the section on and its plane switch set, the run ends at the plane x = 12.5.
    line->sectionOn = 1;
    line->sectionPlaneSwitch = 1;
    line->sectionPoint.Set(12.5f, 0, 0);
    line->sectionNormal = ZelUnitVector(-1, 0, 0);
    ZelPickResult cut;
    ASSERT_EQ(line->PickSegment(TopViewPickRequest(11.5f, 0.0f), cut, shift), 1);
    EXPECT_EQ(cut.start[0], 10.0f);
    EXPECT_NEAR(cut.end[0], 12.5f, 1e-5f);
}

TEST_F(PolyLineRuns, ArcPick) {
    auto arc = Line(Arc(10, 0, 10, 5));
    ZelTransform shift;
    shift.Translate(0, 0, 3);
    const Xyz mid = Arc(10, 15, 0, 1)[0]; // halfway along segment 1
    ZelPickResult out;
    ASSERT_EQ(arc->PickArc(TopViewPickRequest(mid[0], mid[1]), out, shift), 1);
    ASSERT_NE(out.arcPoints, nullptr);
    const std::vector<Xyz> points = ListPoints(out.arcPoints);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], (Xyz{10, 0, 3}));
    EXPECT_NEAR(out.center[0], 0, 1e-3);
    EXPECT_NEAR(out.center[2], 3, 1e-6);
    // Five points and the count, in a block of 12 (5 + 1) bytes whose tail is zero.
    EXPECT_EQ(out.arcPoints[16], 0.0f);
    EXPECT_EQ(out.arcPoints[17], 0.0f);
    CoTaskMemFree(out.arcPoints);

    auto rectangle = Line({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}});
    ZelPickResult none;
    EXPECT_EQ(rectangle->PickArc(TopViewPickRequest(2, 0), none, ZelTransform()), 0);
    EXPECT_NEAR(none.x, 2.0f, 1e-4f) << "the picked point is written all the same";
    EXPECT_EQ(none.arcPoints, nullptr);
}

// Section clipping of an arc's list, the clip plane x = 0 keeping x > 0.
TEST_F(PolyLineRuns, ArcPointListKeepsTheVisibleSide) {
    ZelPolyLine clip;
    clip.sectionOn = 1;
    clip.sectionPlaneSwitch = 1;
    clip.sectionPoint.Set(0, 0, 0);
    clip.sectionNormal = ZelUnitVector(1, 0, 0);
    struct Case {
        const char* name;
        std::vector<Xyz> run;
        std::vector<Xyz> listed; // empty: no list
    };
    const std::vector<Case> cases = {
        {"all visible", {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}, {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}},
        {"leaving the visible side ends at the crossing",
         {{2, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
         {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"entering it starts at the crossing, the hidden point left out",
         {{-1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"a visible point before one on the plane stays",
         {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
         {{2, 0, 0}, {1, 0, 0}}},
        {"a hidden point and its crossing", {{1, 0, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}},
        {"fewer than two points left: no list", {{1, 0, 0}, {0, 0, 0}}, {{1, 0, 0}}},
        {"all hidden: no list", {{-1, 0, 0}, {-2, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelArcRun run;
        for (const Xyz& p : c.run) {
            run.emplace_back(p[0], p[1], p[2]);
        }
        float* block = ZelPolyLine::MakeArcPointList(run, ZelTransform(), &clip);
        if (c.listed.size() < 2) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ListPoints(block), c.listed);
        CoTaskMemFree(block);
    }
}

} // namespace
