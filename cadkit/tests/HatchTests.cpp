// Hatches and attributes as the kit draws them: solid fills cover their area and leave holes
// open, pattern lines stay inside the boundary (even-odd over all loops) and follow their
// dashes, clockwise edges run as the file means them, absurd densities are refused, and an
// INSERT's visible attributes are drawn as text.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/HatchGeometry.h"
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cadkit {
namespace {

using test::Tags;

// Builds DXF tag lists for HATCH and INSERT entities, reads them through DxfReader, draws model
// space with a Vectorizer and checks what reaches a recording VectorTaker; two tests call
// hatchPatternPieces and hatchLoops directly instead. concat, polylineLoop, hatch and patternTail
// assemble the tags piece by piece, a HATCH being its header, then the fill part, then the loops,
// with the pattern tail appended after those when a pattern is used. drawTags wraps the entities
// into a whole file, reads and draws it, and leaves the database, every recorded call and the
// omission counts in one Result for the test to inspect.
Tags concat(std::initializer_list<Tags> parts) {
    Tags all;
    for (const Tags& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A polyline loop through the corners.
Tags polylineLoop(int flags, const std::vector<Point3>& corners) {
    // Only x and y are written for each corner, so the height of the drawn fill comes from the
    // elevation carried in the hatch() header.
    Tags t = {
        {92, std::to_string(flags)}, {72, "0"}, {73, "1"}, {93, std::to_string(corners.size())}};
    for (Point3 p : corners) {
        t.push_back({10, std::to_string(p.x)});
        t.push_back({20, std::to_string(p.y)});
    }
    t.push_back({97, "0"});
    return t;
}

// The square 0..10 with the square hole 4..6.
const Tags kSquareWithHole =
    concat({{{91, "2"}},
            polylineLoop(3, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
            polylineLoop(2, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}})});

// The elevation goes out as the header's 30 value through std::to_string; the solid test puts it
// at 3 and expects coverage at z = 3 but not at z = 0.
Tags hatch(const Tags& loops, const Tags& fill, double elevation = 0.0) {
    return concat({{{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, std::to_string(elevation)}},
                   fill,
                   loops});
}

const Tags kSolid = {{2, "SOLID"}, {70, "1"}, {71, "0"}};

// The pattern part of a HATCH with one line family, and a seed point.
Tags patternTail(double angleDegrees, Point3 base, Point3 offset,
                 const std::vector<double>& dashes) {
    // Every number passes through std::to_string, which keeps six decimals, so the 1e-6 of the
    // dense cases still arrives as 0.000001.
    Tags t = {{75, "0"},
              {76, "2"},
              {52, "0"},
              {41, "1"},
              {77, "0"},
              {78, "1"},
              {53, std::to_string(angleDegrees)},
              {43, std::to_string(base.x)},
              {44, std::to_string(base.y)},
              {45, std::to_string(offset.x)},
              {46, std::to_string(offset.y)},
              {79, std::to_string(dashes.size())}};
    for (double d : dashes) {
        t.push_back({49, std::to_string(d)});
    }
    return concat({t, {{98, "1"}, {10, "1"}, {20, "1"}}});
}

const Tags kPatternHead = {{2, "TEST"}, {70, "0"}, {71, "0"}};

// Records every call in order: each polyline becomes a list of its points with its closed flag at
// the same index, each face likewise with its filled flag, and colour changes are dropped.
struct Drawn : public VectorTaker {
    void entityBegins(const EntityNotice& n) override { notices.push_back(n); }
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override {
        lines.emplace_back(r.points, r.points + r.count);
        closed.push_back(r.closed);
    }
    void face(const FaceRecord& r) override {
        faces.emplace_back(r.points, r.points + r.count);
        filled.push_back(r.filled);
    }
    std::vector<EntityNotice> notices;
    std::vector<std::vector<Point3>> lines, faces;
    std::vector<bool> closed, filled;
};

struct Result {
    Database db;
    Drawn drawn;
    Vectorizer::Omissions omissions;
};

// The optional before tags go ahead of the entities, which is how the attribute test supplies its
// BLOCKS section. ASSERT_TRUE here returns from this helper only, so after a failed read out stays
// empty and the calling test goes on to its own checks.
void drawTags(const Tags& entities, Result& out, const Tags& before = {}) {
    ReadResult r =
        DxfReader::readBuffer(test::asciiDxf(test::withEntities(entities, before)), out.db);
    ASSERT_TRUE(r.ok) << r.error;
    Viewport viewport;
    Vectorizer v(out.db);
    // One viewport over model space sends every drawn call to out.drawn.
    v.draw(Database::kModelSpace, {v.addViewport(viewport, out.drawn, 5)});
    // The omission counts are read after draw, once they cover everything drawn.
    out.omissions = v.omissions();
}

TEST(Hatch, SolidFillCoversItsAreaAndLeavesTheHoleOpen) {
    Result got;
    drawTags(hatch(kSquareWithHole, kSolid, 3.0), got);
    // A solid fill must come out as filled triangles only, with no boundary polyline drawn
    // alongside.
    ASSERT_FALSE(got.drawn.faces.empty());
    EXPECT_TRUE(got.drawn.lines.empty());
    for (std::size_t i = 0; i < got.drawn.faces.size(); ++i) {
        EXPECT_EQ(got.drawn.faces[i].size(), 3u);
        EXPECT_TRUE(got.drawn.filled[i]);
    }
    // (5, 3.9) sits just below the hole and (2, 8) in the band to the left of it, both inside the
    // fill.
    for (Point3 p :
         {Point3{0.1, 0.1, 3}, Point3{9.9, 9.9, 3}, Point3{5, 3.9, 3}, Point3{2, 8, 3}}) {
        EXPECT_TRUE(test::facesCover(got.drawn.faces, p)) << p.x << " " << p.y;
    }
    // (5, 5) and (4.1, 5.9) lie in the hole, (10.1, 5) just outside the square, and (2, 2, 0) has
    // covered x and y but misses the fill's elevation of 3.
    for (Point3 p : {Point3{5, 5, 3}, Point3{4.1, 5.9, 3}, Point3{10.1, 5, 3}, Point3{2, 2, 0}}) {
        EXPECT_FALSE(test::facesCover(got.drawn.faces, p)) << p.x << " " << p.y << " " << p.z;
    }
}

// The pieces of each line, in order across the lines (towards the left of their direction)
// and along each, with their ends written out.
TEST(Hatch, PatternLinesStayInsideTheBoundaryAndFollowTheirDashes) {
    struct Case {
        const char* name;
        double angle;
        Point3 base, offset;
        std::vector<double> dashes;
        std::vector<HatchPiece> want;
    };
    std::vector<HatchPiece> aroundHole;
    // Ten lines at y = 0.5 to 9.5; only those at 4.5 and 5.5 cross the hole 4..6 and split at x =
    // 4 and x = 6, giving 12 pieces.
    for (double y : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}) {
        if (y > 4 && y < 6) {
            aroundHole.push_back({{0, y, 0}, {4, y, 0}});
            aroundHole.push_back({{6, y, 0}, {10, y, 0}});
        } else {
            aroundHole.push_back({{0, y, 0}, {10, y, 0}});
        }
    }
    // Negative dash values are gaps and a zero is a dot. With {2, -1} the period of 3 starts at x
    // = 0, so dashes run 0..2, 3..5, 6..8 and 9..11 cut to 10, and the offset (0, 20) leaves only
    // y = 0.5 inside the square. With base x 0.75 and {2, -0.5, 0, -0.5}, the period before it
    // starts at -2.25, so the first thing inside is the dot at 0.25. The vertical lines at x = 2.5
    // and 7.5 come right to left, because left of an upward line is -x.
    const Case cases[] = {
        {"horizontal lines 1 apart, cut by the hole", 0, {0, 0.5, 0}, {0, 1, 0}, {}, aroundHole},
        {"dashes 2, gaps 1, from the line's origin",
         0,
         {0, 0.5, 0},
         {0, 20, 0},
         {2, -1},
         {{{0, 0.5, 0}, {2, 0.5, 0}},
          {{3, 0.5, 0}, {5, 0.5, 0}},
          {{6, 0.5, 0}, {8, 0.5, 0}},
          {{9, 0.5, 0}, {10, 0.5, 0}}}},
        {"dashes shifted by the origin, a dot between",
         0,
         {0.75, 0.5, 0},
         {0, 20, 0},
         {2, -0.5, 0, -0.5},
         {{{0.25, 0.5, 0}, {0.25, 0.5, 0}},
          {{0.75, 0.5, 0}, {2.75, 0.5, 0}},
          {{3.25, 0.5, 0}, {3.25, 0.5, 0}},
          {{3.75, 0.5, 0}, {5.75, 0.5, 0}},
          {{6.25, 0.5, 0}, {6.25, 0.5, 0}},
          {{6.75, 0.5, 0}, {8.75, 0.5, 0}},
          {{9.25, 0.5, 0}, {9.25, 0.5, 0}},
          {{9.75, 0.5, 0}, {10, 0.5, 0}}}},
        {"vertical lines, offset given across them",
         90,
         {2.5, 0, 0},
         {-5, 0, 0},
         {},
         {{{7.5, 0, 0}, {7.5, 10, 0}}, {{2.5, 0, 0}, {2.5, 10, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result withPattern;
        // Each case draws a pattern hatch over the holed square: the header with pattern name
        // TEST, then the loops, then the single line family.
        drawTags(concat({hatch(kSquareWithHole, kPatternHead),
                         patternTail(c.angle, c.base, c.offset, c.dashes)}),
                 withPattern);
        const auto& lines = withPattern.drawn.lines;
        // Pieces are compared with want[i] index by index and end by end, so the right pieces in
        // another order or direction fail.
        ASSERT_EQ(lines.size(), c.want.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 2u);
            EXPECT_FALSE(withPattern.drawn.closed[i]);
            for (int end = 0; end < 2; ++end) {
                const Point3 w = end == 0 ? c.want[i].from : c.want[i].to;
                EXPECT_NEAR(lines[i][end].x, w.x, 1e-9) << "piece " << i;
                EXPECT_NEAR(lines[i][end].y, w.y, 1e-9) << "piece " << i;
            }
        }
        EXPECT_TRUE(withPattern.drawn.faces.empty());
    }
}

// A slanted pattern over islands: every piece lies where the even-odd rule says inside.
TEST(Hatch, SlantedPatternOverAnIslandIsInsideByTheEvenOddRule) {
    // Three nested squares: by even-odd, the ring between 0..10 and 2..8 is inside, the ring
    // between 2..8 and 4..6 is outside, and the square 4..6 is inside again.
    const HatchLoops loops = {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                              {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}},
                              {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}}};
    auto inside = [](Point3 p) {
        auto in = [&](double lo, double hi) {
            return p.x > lo && p.x < hi && p.y > lo && p.y < hi;
        };
        // A chain of inequalities acts as XOR: (5, 5) is in all three, true != true gives false,
        // then false != true gives true; (3, 3) ends false.
        return (in(0, 10) != in(2, 8)) != in(4, 6);
    };
    HatchPatternLine line;
    // 45 degrees in radians; the offset (-0.25, 0.25) has zero dot product with the direction (1,
    // 1), so all of its length is spacing across the lines.
    line.angle = std::atan(1.0);
    line.offset = {-0.25, 0.25, 0}; // 0.354 apart
    std::vector<HatchPiece> pieces;
    ASSERT_TRUE(hatchPatternPieces(loops, {line}, 100000, pieces));
    ASSERT_GT(pieces.size(), 50u);
    double inIsland = 0.0;
    for (const HatchPiece& piece : pieces) {
        // Samples at 1%, 50% and 99% of each piece stay off its ends, which lie on the boundary,
        // where the strict inside test would fail.
        for (double s : {0.01, 0.5, 0.99}) {
            const Point3 p = piece.from + (piece.to - piece.from) * s;
            EXPECT_TRUE(inside(p)) << p.x << " " << p.y << " of " << piece.from.x << ","
                                   << piece.from.y << " " << piece.to.x << "," << piece.to.y;
            if (p.x > 4 && p.x < 6 && p.y > 4 && p.y < 6) {
                ++inIsland;
            }
        }
    }
    // inIsland counts sample points, not pieces.
    EXPECT_GT(inIsland, 0.0) << "the island inside the hole is hatched";
}

// Edge loops: a clockwise arc keeps its angles in the mirror image (stored 240 to 330: drawn
// from 120 degrees down to 30), then a line closes the loop.
TEST(Hatch, ClockwiseArcEdgeRunsFromTheMirroredStartToTheMirroredEnd) {
    Hatch h;
    HatchLoop& loop = h.loops.emplace_back();
    HatchEdge arc;
    arc.type = HatchEdge::Type::Arc;
    arc.radius = 10;
    // Mirrored, 240 becomes 120, whose point (-5, 8.66) starts the arc, and 330 becomes 30, whose
    // point (8.66, 5) ends it.
    arc.startAngle = 240 * std::numbers::pi / 180;
    arc.endAngle = 330 * std::numbers::pi / 180;
    arc.counterClockwise = false;
    HatchEdge chord;
    // The chord runs from the arc's end at 30 degrees back to its start at 120, closing the loop.
    chord.a = {10 * std::cos(std::numbers::pi / 6), 5, 0};
    chord.b = {-5, 10 * std::sin(std::numbers::pi / 3 * 2), 0};
    loop.edges = {arc, chord};
    // The 2.0 is the height every loop point takes, as the z check below requires.
    const HatchLoops loops = hatchLoops(h, 2.0, 0.5);
    ASSERT_EQ(loops.size(), 1u);
    const auto& points = loops[0];
    ASSERT_GT(points.size(), 4u);
    // The loop opens at the arc's start and closes on the arc's end, with no extra point for the
    // chord's far end, which is the first point again.
    EXPECT_NEAR(points.front().x, -5, 1e-9);
    EXPECT_NEAR(points.front().y, 10 * std::sin(std::numbers::pi * 2 / 3), 1e-9);
    EXPECT_NEAR(points.back().x, 10 * std::cos(std::numbers::pi / 6), 1e-9);
    EXPECT_NEAR(points.back().y, 5, 1e-9);
    for (Point3 p : points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
        // Between 30 and 120 degrees the lowest y is 10 sin 30 = 5, so the bound 4.99 allows only
        // for rounding.
        EXPECT_GT(p.y, 4.99) << "the arc stays between 30 and 120 degrees";
        EXPECT_EQ(p.z, 2.0);
    }
}

// A spacing tiny against the boundary is refused before any line is made: the boundary is
// drawn instead and the omission counted; so is a dash pattern tiny against the lines.
TEST(Hatch, AbsurdDensityDrawsTheBoundaryAndIsReported) {
    const Tags big = concat(
        {{{91, "1"}}, polylineLoop(3, {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}})});
    struct Case {
        const char* name;
        Point3 offset;
        std::vector<double> dashes;
    } cases[] = {
        {"lines 1e-6 apart", {0, 1e-6, 0}, {}},
        {"dashes of 1e-6 on lines 1 apart", {0, 1, 0}, {1e-6, -1e-6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result got;
        drawTags(concat({hatch(big, kPatternHead), patternTail(0, {}, c.offset, c.dashes)}), got);
        // The fallback is the boundary alone, one closed polyline of the loop's 4 corners, with
        // the omission counted once and named by the pattern TEST from kPatternHead.
        ASSERT_EQ(got.drawn.lines.size(), 1u);
        EXPECT_TRUE(got.drawn.closed[0]);
        EXPECT_EQ(got.drawn.lines[0].size(), 4u);
        EXPECT_EQ(got.omissions.denseHatches, 1);
        EXPECT_EQ(got.omissions.denseHatchPattern, "TEST");
    }
}

// An INSERT's visible attribute is drawn as text where it stands, on the INSERT's layer when
// its own is "0"; an invisible one gets its notice and draws nothing.
TEST(Attributes, VisibleAttributesAreDrawnAsText) {
    // Block B holds no entity, so every line drawn here comes from attribute text.
    const Tags blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},  {2, "B"},     {70, "2"},
                         {10, "0"},      {20, "0"},     {0, "ENDBLK"}, {0, "ENDSEC"}};
    // The INSERT at (500, 500) on WALLS is followed by two ATTRIBs on layer 0 and a SEQEND: H at
    // (100, 50) with height 10 and flags 0, then X with flags 1, which must come out invisible.
    const Tags entities = {{0, "INSERT"}, {8, "WALLS"},  {66, "1"},    {2, "B"},    {10, "500"},
                           {20, "500"},   {0, "ATTRIB"}, {8, "0"},     {10, "100"}, {20, "50"},
                           {40, "10"},    {1, "H"},      {2, "TAG"},   {70, "0"},   {0, "ATTRIB"},
                           {8, "0"},      {10, "0"},     {20, "0"},    {40, "10"},  {1, "X"},
                           {2, "HIDDEN"}, {70, "1"},     {0, "SEQEND"}};
    Result got;
    drawTags(entities, got, blocks);
    // Three notices in order: the INSERT, then H (visible), then X (not).
    ASSERT_EQ(got.drawn.notices.size(), 3u);
    const int walls = got.db.findLayer("WALLS");
    for (const EntityNotice& n : got.drawn.notices) {
        // Every notice, the attributes' included, must carry the WALLS layer index.
        EXPECT_EQ(n.layer, walls);
    }
    EXPECT_TRUE(got.drawn.notices[1].visible);
    EXPECT_FALSE(got.drawn.notices[2].visible);
    ASSERT_FALSE(got.drawn.lines.empty());
    // Bounding box of every drawn point, starting from extremes that any real point replaces.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& line : got.drawn.lines) {
        for (Point3 p : line) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    // The "H" alone: from its place up by its height, not moved by the insert's position.
    EXPECT_NEAR(y0, 50, 1e-9);
    EXPECT_NEAR(y1, 60, 1e-9);
    // The glyph must fit strictly within x = 100 to 110, one text height wide from its insertion
    // point.
    EXPECT_GT(x0, 100);
    EXPECT_LT(x1, 110);
}

} // namespace
} // namespace cadkit
