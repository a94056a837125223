// Curves the vectoriser evaluates: splines from their control points, knots and weights within
// the chord tolerance (open, closed, periodic, rational; from fit points alone), helixes from
// their axis, and inserts of external references named for the caller.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace cadkit {
namespace {

using test::Tags;

Database readDrawing(const Tags& entities, const Tags& before = {}) {
    Database db;
    const ReadResult r =
        DxfReader::readBuffer(test::asciiDxf(test::withEntities(entities, before)), db);
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

Vectorizer::Omissions draw(const Database& db, test::LineTaker& taker) {
    Viewport viewport;
    Vectorizer v(db);
    v.draw(Database::kModelSpace, {v.addViewport(viewport, taker, 5)});
    return v.omissions();
}

// A SPLINE's groups: degree, flags, knots, control points (x, y), weights.
Tags spline(int degree, int flags, const std::vector<double>& knots,
            const std::vector<std::pair<double, double>>& control,
            const std::vector<double>& weights = {}) {
    Tags t = {{0, "SPLINE"}, {70, std::to_string(flags)}, {71, std::to_string(degree)}};
    for (double k : knots) {
        t.push_back({40, std::to_string(k)});
    }
    for (std::size_t i = 0; i < control.size(); ++i) {
        t.insert(t.end(), {{10, std::to_string(control[i].first)},
                           {20, std::to_string(control[i].second)},
                           {30, "0"}});
        if (i < weights.size()) {
            t.push_back({41, std::to_string(weights[i])});
        }
    }
    return t;
}

// The drawn curve passes every expected point (values of the curve worked out from its
// definition) within the chord tolerance, size (1 - cos(pi / N)), N the segments of a circle at
// the facet resolution; it starts and ends where the curve does.
TEST(VectorizerCurves, SplinesFollowTheirCurveWithinTheChordTolerance) {
    const std::vector<std::pair<double, double>> arch = {{10, 10}, {10, 90}, {90, 90}, {90, 10}};
    const double archSize = 40.0 * std::numbers::sqrt2; // half the control box's diagonal
    const double r = std::sqrt(0.5);
    struct Case {
        const char* name;
        Tags entity;
        double facetRes;
        int segmentsPerCircle; // N at that resolution
        double size;
        std::vector<Point3> onCurve; // the first is the curve's start, the last its end
    } cases[] = {
        // Clamped cubic (a Bezier arch): its apex at t = 1/2, B(1/4) = (22.5, 55).
        {"cubic arch",
         spline(3, 8, {0, 0, 0, 0, 1, 1, 1, 1}, arch),
         0.5,
         48,
         archSize,
         {{10, 10, 0}, {22.5, 55, 0}, {50, 70, 0}, {77.5, 55, 0}, {90, 10, 0}}},
        {"cubic arch, coarsest resolution",
         spline(3, 8, {0, 0, 0, 0, 1, 1, 1, 1}, arch),
         0.01,
         9,
         archSize,
         {{10, 10, 0}, {22.5, 55, 0}, {50, 70, 0}, {77.5, 55, 0}, {90, 10, 0}}},
        // Two quadratic spans, joined at the middle of the second and third control point.
        {"quadratic",
         spline(2, 8, {0, 0, 0, 1, 2, 2, 2}, arch),
         0.5,
         48,
         archSize,
         {{10, 10, 0}, {12.5, 45, 0}, {20, 70, 0}, {50, 90, 0}, {80, 70, 0}, {90, 10, 0}}},
        // Closed by its control points and unclamped knots: from the middle of the first two
        // control points round to it again.
        {"closed quadratic",
         spline(2, 8, {-1, -1, 0, 1, 2, 3, 4, 5, 6, 6},
                {{10, 10}, {10, 90}, {90, 90}, {50, 60}, {90, 10}, {10, 10}, {10, 90}}),
         0.5,
         48,
         40.0 * std::numbers::sqrt2,
         {{10, 50, 0},
          {12.5, 67.5, 0},
          {50, 90, 0},
          {70, 75, 0},
          {60, 57.5, 0},
          {76.25, 24.0625, 0},
          {50, 10, 0},
          {20, 20, 0},
          {10, 50, 0}}},
        // A quarter of the unit circle as a rational quadratic.
        {"rational quarter circle",
         spline(2, 8, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, r, 1}),
         0.5,
         48,
         r,
         {{1, 0, 0},
          {std::cos(std::numbers::pi / 8), std::sin(std::numbers::pi / 8), 0},
          {r, r, 0},
          {0, 1, 0}}},
        // Periodic, each control point once and one knot more than points: the uniform cubic
        // round a square, at each knot (P[i-1] + 4 P[i] + P[i+1]) / 6.
        {"periodic cubic listed once",
         spline(3, 11, {0, 1, 2, 3, 4}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
         0.5,
         48,
         5.0 * std::numbers::sqrt2,
         {{50.0 / 6, 10.0 / 6, 0},
          {9.583333333333334, 5, 0},
          {50.0 / 6, 50.0 / 6, 0},
          {10.0 / 6, 50.0 / 6, 0},
          {10.0 / 6, 10.0 / 6, 0},
          {50.0 / 6, 10.0 / 6, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = readDrawing(c.entity);
        db.setFacetRes(c.facetRes);
        test::LineTaker taker;
        draw(db, taker);
        ASSERT_EQ(taker.lines.size(), 1u);
        const std::vector<Point3>& line = taker.lines[0];
        const double tolerance = c.size * (1.0 - std::cos(std::numbers::pi / c.segmentsPerCircle));
        EXPECT_LT(length(line.front() - c.onCurve.front()), 1e-9);
        EXPECT_LT(length(line.back() - c.onCurve.back()), 1e-9);
        for (const Point3& q : c.onCurve) {
            EXPECT_LE(test::distanceToPolyline(q, line), tolerance)
                << "(" << q.x << ", " << q.y << ") tolerance " << tolerance;
        }
    }
}

// A spline of fit points alone is the cubic through them, not the straight lines between.
TEST(VectorizerCurves, FitPointsAloneGiveACurveThroughThem) {
    const Tags entity = {{0, "SPLINE"}, {70, "8"},  {71, "3"},  {74, "3"},  {11, "0"},
                         {21, "0"},     {11, "10"}, {21, "10"}, {11, "20"}, {21, "0"}};
    test::LineTaker taker;
    draw(readDrawing(entity), taker);
    ASSERT_EQ(taker.lines.size(), 1u);
    const std::vector<Point3>& line = taker.lines[0];
    for (Point3 fit : {Point3{0, 0, 0}, Point3{10, 10, 0}, Point3{20, 0, 0}}) {
        EXPECT_LT(test::distanceToPolyline(fit, line), 1e-9);
    }
    // The curve bends round its middle fit point: it rises above the corner's two lines,
    // where the straight polygon would lie on them.
    const std::vector<Point3> polygon = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}};
    double farthest = 0.0;
    for (const Point3& p : line) {
        farthest = std::max(farthest, test::distanceToPolyline(p, polygon));
    }
    EXPECT_GT(farthest, 0.5);
}

// A helix from its axis base (0, 0, 0), start point (5, 0, 0), axis +z, two turns of 4.
TEST(VectorizerCurves, HelixFollowsItsAxisTurnsAndHandedness) {
    auto helix = [](const char* handedness, const char* topRadius) {
        // The spline groups before the helix's own marker are not the helix's axis or start.
        return Tags{{0, "HELIX"},      {100, "AcDbEntity"}, {8, "0"},   {100, "AcDbSpline"},
                    {70, "0"},         {71, "3"},           {10, "99"}, {20, "99"},
                    {30, "99"},        {100, "AcDbHelix"},  {90, "29"}, {91, "63"},
                    {10, "0"},         {20, "0"},           {30, "0"},  {11, "5"},
                    {21, "0"},         {31, "0"},           {12, "0"},  {22, "0"},
                    {32, "1"},         {40, topRadius},     {41, "2"},  {42, "4"},
                    {290, handedness}, {280, "1"}};
    };
    struct Case {
        const char* name;
        Tags entity;
        std::vector<Point3> points; // at each quarter turn of the first, then the end
    } cases[] = {
        {"right-handed",
         helix("1", "5"),
         {{5, 0, 0}, {0, 5, 1}, {-5, 0, 2}, {0, -5, 3}, {5, 0, 4}, {5, 0, 8}}},
        {"left-handed",
         helix("0", "5"),
         {{5, 0, 0}, {0, -5, 1}, {-5, 0, 2}, {0, 5, 3}, {5, 0, 4}, {5, 0, 8}}},
        // The radius goes evenly from 5 at the start to 1 at the top: 4 after a turn.
        {"narrowing", helix("1", "1"), {{5, 0, 0}, {3, 0, 4}, {1, 0, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LineTaker taker;
        const Vectorizer::Omissions left = draw(readDrawing(c.entity), taker);
        EXPECT_TRUE(left.undrawnKinds.empty());
        ASSERT_EQ(taker.lines.size(), 1u);
        const std::vector<Point3>& line = taker.lines[0];
        // 48 segments a turn at the default resolution.
        EXPECT_EQ(line.size(), 97u);
        EXPECT_LT(length(line.front() - c.points.front()), 1e-9);
        EXPECT_LT(length(line.back() - c.points.back()), 1e-9);
        for (const Point3& q : c.points) {
            EXPECT_LT(test::distanceToPolyline(q, line), 1e-9) << q.x << " " << q.y << " " << q.z;
        }
    }
}

// Inserts of external references are named with the paths the file gives, each block once.
TEST(VectorizerCurves, ExternalReferencesAreNamed) {
    const Tags blocks = {{0, "SECTION"}, {2, "BLOCKS"},   {0, "BLOCK"},
                         {2, "PLAN"},    {70, "4"},       {1, "C:\\plans\\plan.dwg"},
                         {0, "ENDBLK"},  {0, "BLOCK"},    {2, "SITE"},
                         {70, "12"},     {1, "site.dxf"}, {0, "ENDBLK"},
                         {0, "BLOCK"},   {2, "DOOR"},     {70, "0"},
                         {0, "LINE"},    {11, "1"},       {0, "ENDBLK"},
                         {0, "ENDSEC"}};
    const Tags entities = {{0, "INSERT"}, {2, "PLAN"}, {0, "INSERT"}, {2, "DOOR"},
                           {0, "INSERT"}, {2, "SITE"}, {0, "INSERT"}, {2, "PLAN"}};
    test::LineTaker taker;
    const Vectorizer::Omissions left = draw(readDrawing(entities, blocks), taker);
    EXPECT_EQ(taker.lines.size(), 1u); // the door's line
    const std::vector<std::pair<std::string, std::string>> want = {{"PLAN", "C:\\plans\\plan.dwg"},
                                                                   {"SITE", "site.dxf"}};
    EXPECT_EQ(left.externalReferences, want);
}

} // namespace
} // namespace cadkit
