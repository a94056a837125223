// The vectoriser on small drawings: the primitives of each entity kind, curve density, OCS and
// elevation, bulges, inserts with layer "0", BYBLOCK and BYLAYER, MINSERT grids, self-inserting
// blocks, frozen layers, invisible entities, paper space, colour notices and viewports.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cadkit {
namespace {

using test::Tags;

// Everything a taker receives, in order.
struct Event {
    // Which fields each kind fills: Notice sets type, layer and visible; Color sets only color;
    // Polyline and Face set color, points and closedOrFilled, and only Polyline sets lineWeight.
    enum Kind { Notice, Color, Polyline, Face } kind;
    std::string type; // the entity's type name (notices)
    // The layer index from the notice; zero for every other kind.
    int layer = 0;
    bool visible = true;
    // For Color events the new colour; for polylines and faces the record's colour index.
    int color = 0;
    std::vector<Point3> points;
    // A polyline's closed flag or a face's filled flag.
    bool closedOrFilled = false;
    int lineWeight = -1; // polylines
};

// Stores every callback as an Event in arrival order, so a test can check both what was drawn and
// how notices, colour changes and primitives interleave.
class RecordingTaker : public VectorTaker {
public:
    explicit RecordingTaker(const Database& db) : db_(db) {}
    // The type name is looked up through the entity's typeIndex in the database's name table, so
    // db_ must still be alive whenever a drawing calls back.
    void entityBegins(const EntityNotice& n) override {
        events.push_back({Event::Notice,
                          db_.typeNames()[n.entity->typeIndex],
                          n.layer,
                          n.visible,
                          0,
                          {},
                          false});
    }
    void colorChanges(int c) override {
        // A Color event carries only the new colour; the other fields stay at their neutral
        // values.
        events.push_back({Event::Color, {}, 0, true, c, {}, false});
    }
    // Points are copied out of the record's [points, points + count) range, so the event owns them
    // after the call returns.
    void polyline(const PolylineRecord& r) override {
        events.push_back(
            {Event::Polyline, {}, 0, true, r.colorIndex, {r.points, r.points + r.count}, r.closed});
        // The brace list above stops before lineWeight, which starts at its default of -1 and is
        // set here.
        events.back().lineWeight = r.lineWeight;
    }
    void face(const FaceRecord& r) override {
        events.push_back(
            {Event::Face, {}, 0, true, r.colorIndex, {r.points, r.points + r.count}, r.filled});
    }
    // Filters events by kind, keeping their order; the pointers point into events and are
    // invalidated if more events are appended afterwards.
    std::vector<const Event*> of(Event::Kind k) const {
        std::vector<const Event*> r;
        for (const Event& e : events) {
            if (e.kind == k) {
                r.push_back(&e);
            }
        }
        return r;
    }
    std::vector<Event> events;

private:
    const Database& db_;
};

// Parses tags rendered as ASCII DXF; a failed read is a non-fatal expectation carrying the
// reader's error, and the database is returned either way.
Database readTags(const Tags& tags) {
    Database db;
    ReadResult r = DxfReader::readBuffer(test::asciiDxf(tags), db);
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

// Draws one block through a single default viewport into a fresh taker; the taker keeps a
// reference to db for the type names of its notices.
RecordingTaker drawBlock(const Database& db, int block = Database::kModelSpace) {
    RecordingTaker taker(db);
    Viewport viewport;
    Vectorizer v(db);
    // 5 is only the requested id; draw must be given the id actually assigned, since
    // ViewportsAndIds shows a taken id is replaced by the next free one.
    std::int16_t id = v.addViewport(viewport, taker, 5);
    v.draw(block, {id});
    return taker;
}

// Compares per coordinate with an absolute tolerance of 1e-9, naming the check in the failure
// message.
void expectNear(Point3 got, Point3 want, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Layers "0" (colour 7), L1 (colour 1), L2 (colour 2) and ICE (colour 3, flags 1);
// FrozenAndInvisible expects entities on ICE to be skipped entirely.
const Tags kTables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},  {2, "LAYER"}, {0, "LAYER"},
                      {2, "0"},       {62, "7"},     {0, "LAYER"},  {2, "L1"},    {62, "1"},
                      {0, "LAYER"},   {2, "L2"},     {62, "2"},     {0, "LAYER"}, {2, "ICE"},
                      {62, "3"},      {70, "1"},     {0, "ENDTAB"}, {0, "ENDSEC"}};

// Builds a drawing in section order: the optional header, the shared layer table, a BLOCKS section
// when blocks are given, then the entities.
Tags drawing(const Tags& entities, const Tags& blocks = {}, const Tags& header = {}) {
    Tags before = header;
    before.insert(before.end(), kTables.begin(), kTables.end());
    // With no blocks there is no BLOCKS section at all, so the reader has to supply its own
    // model-space block.
    if (!blocks.empty()) {
        before.insert(before.end(), {{0, "SECTION"}, {2, "BLOCKS"}});
        before.insert(before.end(), blocks.begin(), blocks.end());
        before.push_back({0, "ENDSEC"});
    }
    return test::withEntities(entities, before);
}

// One entity kind per case: how many polylines and faces of how many points it draws.
TEST(Vectorizer, PrimitivesOfEachKind) {
    // Counts at the default facet resolution: a full circle is 48 points, so a quarter arc is 48 /
    // 4 = 12 chords or 13 points, both for 0..90 and for 315..45 across zero; a half ellipse or a
    // bulge-1 half circle is 24 chords or 25 points.
    struct Case {
        const char* name;
        // The 3D polyline's vertex flags 32 mark 3D vertices and 16 a frame point, which is
        // dropped, leaving 2 points; in the polyface, vertices flagged 192 carry positions and
        // those flagged 128 list corners by 1-based index, a negative index only hiding that edge.
        Tags entity;
        std::vector<int> polylinePoints; // point count of each polyline, in order
        // Point count of each face, in order; the 3 x 2 mesh closed in M gives one quad per M step
        // including the wrap back to the first row, 3, times N - 1 = 1; a mesh declaring 30 x 20
        // vertices but holding one draws nothing.
        std::vector<int> facePoints;
        // The 3DFACE whose fourth corner repeats the third and the SOLID with three corners give
        // triangles; the degree-1 spline with knots 0 0 1 2 2 has two straight spans, one chord
        // each, so its three control points are its three points.
        bool closed; // of the first polyline
    } cases[] = {
        {"LINE", {{0, "LINE"}, {10, "0"}, {11, "1"}}, {2}, {}, false},
        {"CIRCLE (48 segments at 0.5)", {{0, "CIRCLE"}, {40, "1"}}, {48}, {}, true},
        {"ARC quarter", {{0, "ARC"}, {40, "1"}, {50, "0"}, {51, "90"}}, {13}, {}, false},
        {"ARC over zero", {{0, "ARC"}, {40, "1"}, {50, "315"}, {51, "45"}}, {13}, {}, false},
        {"ELLIPSE full",
         {{0, "ELLIPSE"}, {11, "2"}, {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}},
         {48},
         {},
         true},
        {"ELLIPSE half",
         {{0, "ELLIPSE"}, {11, "2"}, {40, "0.5"}, {41, "0"}, {42, "3.141592653589793"}},
         {25},
         {},
         false},
        {"LWPOLYLINE straight closed",
         {{0, "LWPOLYLINE"},
          {70, "1"},
          {10, "0"},
          {20, "0"},
          {10, "1"},
          {20, "0"},
          {10, "1"},
          {20, "1"}},
         {3},
         {},
         true},
        {"LWPOLYLINE half-circle bulge",
         {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}},
         {25},
         {},
         false},
        {"3D POLYLINE, frame points left out",
         {{0, "POLYLINE"},
          {70, "8"},
          {0, "VERTEX"},
          {10, "0"},
          {30, "1"},
          {70, "32"},
          {0, "VERTEX"},
          {10, "5"},
          {70, "16"},
          {0, "VERTEX"},
          {10, "1"},
          {30, "2"},
          {70, "32"},
          {0, "SEQEND"}},
         {2},
         {},
         false},
        {"polyface: hidden edges still make faces",
         {{0, "POLYLINE"}, {70, "64"},    {71, "4"},     {72, "2"},   {0, "VERTEX"}, {10, "0"},
          {70, "192"},     {0, "VERTEX"}, {10, "1"},     {70, "192"}, {0, "VERTEX"}, {10, "1"},
          {20, "1"},       {70, "192"},   {0, "VERTEX"}, {20, "1"},   {70, "192"},   {0, "VERTEX"},
          {70, "128"},     {71, "1"},     {72, "-2"},    {73, "3"},   {0, "VERTEX"}, {70, "128"},
          {71, "1"},       {72, "3"},     {73, "-4"},    {74, "2"},   {0, "SEQEND"}},
         {},
         {3, 4},
         false},
        {"polygon mesh 3 x 2 closed in M",
         {{0, "POLYLINE"}, {70, "17"},    {71, "3"},  {72, "2"},     {0, "VERTEX"}, {70, "64"},
          {0, "VERTEX"},   {10, "1"},     {70, "64"}, {0, "VERTEX"}, {20, "1"},     {70, "64"},
          {0, "VERTEX"},   {10, "1"},     {20, "1"},  {70, "64"},    {0, "VERTEX"}, {20, "2"},
          {70, "64"},      {0, "VERTEX"}, {10, "1"},  {20, "2"},     {70, "64"},    {0, "SEQEND"}},
         {},
         {4, 4, 4},
         false},
        {"polygon mesh with too few vertices draws nothing",
         {{0, "POLYLINE"},
          {70, "16"},
          {71, "30"},
          {72, "20"},
          {0, "VERTEX"},
          {70, "64"},
          {0, "SEQEND"}},
         {},
         {},
         false},
        {"3DFACE with repeated fourth corner",
         {{0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}, {13, "1"}, {23, "1"}},
         {},
         {3},
         false},
        {"3DFACE four corners",
         {{0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}, {23, "1"}},
         {},
         {4},
         false},
        {"SOLID triangle",
         {{0, "SOLID"}, {10, "0"}, {11, "1"}, {12, "0"}, {22, "1"}},
         {},
         {3},
         false},
        {"TRACE",
         {{0, "TRACE"}, {10, "0"}, {11, "1"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}},
         {},
         {4},
         false},
        // Straight spans: one chord each.
        {"SPLINE degree 1, two straight spans",
         {{0, "SPLINE"},
          {71, "1"},
          {40, "0"},
          {40, "0"},
          {40, "1"},
          {40, "2"},
          {40, "2"},
          {10, "0"},
          {10, "1"},
          {20, "1"},
          {10, "2"}},
         {3},
         {},
         false},
        {"SPLINE without knots: fit points",
         {{0, "SPLINE"}, {71, "3"}, {11, "0"}, {11, "1"}, {11, "2"}},
         {3},
         {},
         false},
        {"nothing drawn",
         {{0, "POINT"},
          {0, "XLINE"},
          {0, "RAY"},
          {0, "VIEWPORT"},
          {0, "IMAGE"},
          {0, "OLE2FRAME"},
          {0, "TEXT"},
          {0, "HATCH"},
          {0, "3DSOLID"}},
         {},
         {},
         false},
    };
    // Every case gets its own freshly read drawing, so entities of one case cannot leak into
    // another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = readTags(drawing(c.entity));
        RecordingTaker t = drawBlock(db);
        std::vector<int> polylines;
        std::vector<int> faces;
        // Only point counts are compared here; positions are checked in CurveGeometry.
        for (const Event* e : t.of(Event::Polyline)) {
            polylines.push_back(static_cast<int>(e->points.size()));
        }
        for (const Event* e : t.of(Event::Face)) {
            faces.push_back(static_cast<int>(e->points.size()));
        }
        EXPECT_EQ(polylines, c.polylinePoints);
        EXPECT_EQ(faces, c.facePoints);
        // closed is compared only when some polyline was drawn, so the face-only cases leave it
        // false.
        if (!polylines.empty()) {
            EXPECT_EQ(t.of(Event::Polyline)[0]->closedOrFilled, c.closed);
        }
    }
}

TEST(Vectorizer, CurveGeometry) {
    // An arc of radius 2 around (1,1) from 0 to 90 degrees, a bulge-1 segment from (0,0) to (2,0),
    // an elliptic arc with major axis (2,0), ratio 0.5 and parameters 0 to pi/2, and a degree-3
    // spline with knots 0 0 0 0 1 1 1 1 over control points (0,0), (0,3), (3,3), (3,0).
    Tags entities = {
        {0, "ARC"},        {10, "1"}, {20, "1"}, {40, "2"},   {50, "0"}, {51, "90"},
        {0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1"},   {10, "2"}, {20, "0"},
        {0, "ELLIPSE"},    {10, "0"}, {11, "2"}, {40, "0.5"}, {41, "0"}, {42, "1.5707963267948966"},
        {0, "SPLINE"},     {71, "3"}, {40, "0"}, {40, "0"},   {40, "0"}, {40, "0"},
        {40, "1"},         {40, "1"}, {40, "1"}, {40, "1"},   {10, "0"}, {10, "0"},
        {20, "3"},         {10, "3"}, {20, "3"}, {10, "3"}};
    RecordingTaker t = drawBlock(readTags(drawing(entities)));
    auto p = t.of(Event::Polyline);
    // One polyline per entity, in entity order.
    ASSERT_EQ(p.size(), 4u);
    // The arc starts at (1,1) + 2·(cos 0, sin 0) = (3,1) and ends at (1,1) + 2·(cos 90, sin 90) =
    // (1,3).
    expectNear(p[0]->points.front(), {3, 1, 0}, "arc start");
    expectNear(p[0]->points.back(), {1, 3, 0}, "arc end");
    // A positive bulge runs counter-clockwise: from (0,0) to (2,0) through (1,-1).
    expectNear(p[1]->points[12], {1, -1, 0}, "bulge middle");
    // At parameter 0 the ellipse is centre + major = (2,0); at pi/2 it is 0.5 · |major| = 1 along
    // the perpendicular, (0,1).
    expectNear(p[2]->points.front(), {2, 0, 0}, "ellipse start");
    expectNear(p[2]->points.back(), {0, 1, 0}, "ellipse end on the minor axis");
    // A cubic Bezier: ends on its end control points, middle at (1.5, 2.25).
    expectNear(p[3]->points.front(), {0, 0, 0});
    expectNear(p[3]->points.back(), {3, 0, 0});
    // Taking the middle sample as parameter 0.5, the Bernstein weights 1, 3, 3, 1 over 8 give x =
    // (0 + 0 + 9 + 3)/8 = 1.5 and y = (0 + 9 + 9 + 0)/8 = 2.25.
    expectNear(p[3]->points[p[3]->points.size() / 2], {1.5, 2.25, 0}, "spline middle");
}

TEST(Vectorizer, DensityFollowsFacetResolution) {
    // Point counts of a unit circle per facet resolution: 9 at 0.01 rising to 64 at 0.7, while 10
    // and 100 both give 808, so raising it past some point adds no more points.
    struct Case {
        double facetRes;
        int circlePoints;
    } cases[] = {{0.01, 9}, {0.1, 16}, {0.5, 48}, {0.7, 64}, {10, 808}, {100, 808}};
    for (const Case& c : cases) {
        Database db = readTags(drawing({{0, "CIRCLE"}, {40, "1"}}));
        // Set after reading, so it overrides whatever the file carried; a fresh database per case
        // keeps earlier settings out.
        db.setFacetRes(c.facetRes);
        RecordingTaker t = drawBlock(db);
        EXPECT_EQ(t.of(Event::Polyline).at(0)->points.size(),
                  static_cast<std::size_t>(c.circlePoints))
            << c.facetRes;
    }
}

TEST(Vectorizer, OcsAndElevation) {
    // Extrusion (0,0,-1): the OCS x axis is (-1,0,0), y stays (0,1,0), z is -z.
    Tags entities = {{0, "LWPOLYLINE"}, {38, "5"},  {210, "0"}, {220, "0"},    {230, "-1"},
                     {10, "1"},         {20, "2"},  {10, "3"},  {20, "2"},     {0, "POLYLINE"},
                     {30, "4"},         {210, "1"}, {220, "0"}, {230, "0"},    {0, "VERTEX"},
                     {10, "1"},         {20, "2"},  {30, "99"}, {0, "VERTEX"}, {0, "SEQEND"},
                     {0, "CIRCLE"},     {10, "0"},  {20, "0"},  {30, "3"},     {40, "1"},
                     {210, "0"},        {220, "1"}, {230, "0"}};
    // The circle's first point is its centre 3·(0,1,0) plus radius 1 along the OCS x axis
    // (-1,0,0), giving (-1,3,0).
    RecordingTaker t = drawBlock(readTags(drawing(entities)));
    auto p = t.of(Event::Polyline);
    // One polyline per entity; the 2D POLYLINE has two vertices, the second at the OCS origin.
    ASSERT_EQ(p.size(), 3u);
    // OCS vertex (1,2) at elevation 5: 1·(-1,0,0) + 2·(0,1,0) + 5·(0,0,-1) = (-1,2,-5).
    expectNear(p[0]->points[0], {-1, 2, -5}, "lwpolyline under a downward extrusion");
    // Extrusion (1,0,0): x axis = (0,0,1) x n = (0,1,0), y axis = n x x = (0,0,1).
    // A 2D vertex's own z is replaced by the elevation.
    expectNear(p[1]->points[0], {4, 1, 2}, "2D polyline along +x");
    // Extrusion (0,1,0): x = (0,0,1) x n = (-1,0,0), y = n x x = (0,0,1); centre z 3 along n.
    expectNear(p[2]->points[0], {-1, 3, 0}, "circle in the x-z plane");
}

TEST(Vectorizer, SolidCornerOrderAndFillMode) {
    Tags solid = {{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                  {12, "0"},    {22, "1"}, {13, "1"}, {23, "1"}};
    // Each pass writes $FILLMODE into a header section; the face's filled flag is expected to
    // follow it, 1 filled and 0 not.
    for (int fill : {1, 0}) {
        Tags header = {{0, "SECTION"},
                       {2, "HEADER"},
                       {9, "$FILLMODE"},
                       {70, std::to_string(fill)},
                       {0, "ENDSEC"}};
        RecordingTaker t = drawBlock(readTags(drawing(solid, {}, header)));
        auto f = t.of(Event::Face);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->closedOrFilled, fill == 1);
        // Corners 1, 2, 4, 3: a square traversed around its outline.
        std::vector<Point3> want = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // Exact equality holds because every input coordinate is a whole number.
        EXPECT_EQ(f[0]->points, want);
    }
}

// Shared by the insert, nesting, dimension and frozen-layer tests; a line given only 11 = 1 runs
// from (0,0,0) to (1,0,0).
const Tags kBlocks = {
    // A: a line on "0" BYLAYER and a line on L2 BYBLOCK, base point (1,0,0).
    {0, "BLOCK"},
    {2, "A"},
    {10, "1"},
    {0, "LINE"},
    {8, "0"},
    {10, "1"},
    {11, "2"},
    {0, "LINE"},
    {8, "L2"},
    {62, "0"},
    {10, "1"},
    {11, "2"},
    {0, "ENDBLK"},
    // B: inserts A on "0", BYBLOCK.
    {0, "BLOCK"},
    {2, "B"},
    {0, "INSERT"},
    {2, "A"},
    {8, "0"},
    {62, "0"},
    {10, "1"},
    {0, "ENDBLK"},
    // S inserts itself; P and Q insert each other.
    {0, "BLOCK"},
    {2, "S"},
    {0, "LINE"},
    {11, "1"},
    {0, "INSERT"},
    {2, "S"},
    {0, "ENDBLK"},
    {0, "BLOCK"},
    {2, "P"},
    {0, "LINE"},
    {11, "1"},
    {0, "INSERT"},
    {2, "Q"},
    {0, "ENDBLK"},
    {0, "BLOCK"},
    {2, "Q"},
    {0, "LINE"},
    {11, "1"},
    {0, "INSERT"},
    {2, "P"},
    {0, "ENDBLK"},
    // *D1: a dimension's block, world coordinates.
    {0, "BLOCK"},
    {2, "*D1"},
    {0, "LINE"},
    {10, "5"},
    {11, "6"},
    {0, "ENDBLK"}};

// Lineweights resolve as colours do: BYLAYER to the layer's (the insert's for layer "0"
// inside a block), BYBLOCK to the insert's, DEFAULT to the drawing's $LWDEFAULT.
TEST(Vectorizer, LineweightsResolveThroughLayersAndInserts) {
    // Layer W has lineweight 50; N and "0" have none.
    const Tags tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},  {2, "LAYER"},
                         {0, "LAYER"},   {2, "0"},      {62, "7"},     {0, "LAYER"},
                         {2, "W"},       {62, "1"},     {370, "50"},   {0, "LAYER"},
                         {2, "N"},       {62, "2"},     {0, "ENDTAB"}, {0, "ENDSEC"}};
    // Block K: a line on "0" with no lineweight and a line on N with -2 (BYBLOCK); inserted on W
    // with 70, the first takes W's 50 and the second the insert's 70.
    const Tags blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "K"}, {0, "LINE"},
                         {8, "0"},       {11, "1"},     {0, "LINE"},  {8, "N"}, {370, "-2"},
                         {11, "1"},      {0, "ENDBLK"}, {0, "ENDSEC"}};
    const Tags entities = {
        {0, "LINE"},   {8, "W"}, {11, "1"},                 // BYLAYER: 50
        {0, "LINE"},   {8, "W"}, {370, "13"},  {11, "1"},   // its own: 13
        {0, "LINE"},   {8, "N"}, {11, "1"},                 // layer without
        {0, "LINE"},   {8, "W"}, {370, "-3"},  {11, "1"},   // DEFAULT
        {0, "LINE"},   {8, "W"}, {370, "999"}, {11, "1"},   // not a weight
        {0, "INSERT"}, {2, "K"}, {8, "W"},     {370, "70"}, // "0" -> W; BYBLOCK
    };
    // Seven weights: the five top-level lines, then K's two; only the line on N and the -3 line
    // change with $LWDEFAULT, -1 without it and 30 with it, while 999 falls back to W's 50 in
    // both.
    struct Case {
        const char* name;
        Tags header;
        std::vector<int> weights;
    } cases[] = {
        {"no default weight", {}, {50, 13, -1, -1, 50, 50, 70}},
        {"default weight 0.30",
         {{0, "SECTION"}, {2, "HEADER"}, {9, "$LWDEFAULT"}, {370, "30"}, {0, "ENDSEC"}},
         {50, 13, 30, 30, 50, 50, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tags before = c.header;
        before.insert(before.end(), tables.begin(), tables.end());
        before.insert(before.end(), blocks.begin(), blocks.end());
        Database db = readTags(test::withEntities(entities, before));
        RecordingTaker t = drawBlock(db);
        std::vector<int> weights;
        // Polylines arrive in entity order, with K's lines after the five top-level ones.
        for (const Event* e : t.of(Event::Polyline))
            weights.push_back(e->lineWeight);
        EXPECT_EQ(weights, c.weights);
    }
}

TEST(Vectorizer, DwgLineweightIndexes) {
    // DWG index to weight: 0 gives 0, 7 gives 25, 14 gives 70 and 23 gives 211; 24 through 29 all
    // give BYLAYER, 30 BYBLOCK and 31 DEFAULT.
    struct Case {
        int index, weight;
    } cases[] = {{0, 0},
                 {7, 25},
                 {14, 70},
                 {23, 211},
                 {24, kLineWeightByLayer},
                 {29, kLineWeightByLayer},
                 {30, kLineWeightByBlock},
                 {31, kLineWeightDefault}};
    for (const Case& c : cases)
        EXPECT_EQ(lineWeightFromDwgIndex(c.index), c.weight) << c.index;
}

TEST(Vectorizer, InsertsResolveLayerAndColour) {
    // The outer insert of B is on L1 with colour 5; B inserts A on "0", BYBLOCK, at (1,0,0).
    Tags entities = {{0, "INSERT"}, {2, "B"}, {8, "L1"}, {62, "5"}};
    Database db = readTags(drawing(entities, kBlocks));
    RecordingTaker t = drawBlock(db);
    std::vector<std::string> notices;
    std::vector<int> layers;
    for (const Event* e : t.of(Event::Notice)) {
        notices.push_back(e->type);
        layers.push_back(e->layer);
    }
    // Layers are compared by index, as the notices carry them.
    int l1 = db.findLayer("L1");
    int l2 = db.findLayer("L2");
    // Notices come outer first: B's insert, then A's insert inside B, then A's two lines.
    EXPECT_EQ(notices, (std::vector<std::string>{"INSERT", "INSERT", "LINE", "LINE"}));
    // Both inserts and the first line take L1 through layer "0"; the second line keeps L2.
    EXPECT_EQ(layers, (std::vector<int>{l1, l1, l1, l2}));
    auto p = t.of(Event::Polyline);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->color, 1); // BYLAYER on L1
    EXPECT_EQ(p[1]->color, 5); // BYBLOCK through B's BYBLOCK insert: the outer insert's colour
    // B places A at (1,0,0) minus A's base (1,0,0): the line stays where A has it, less the base.
    expectNear(p[0]->points[0], {1, 0, 0});
    expectNear(p[0]->points[1], {2, 0, 0});
}

TEST(Vectorizer, InsertTransformAndMinsertGrid) {
    // A at (10,0,0), scale 2, rotated 90 degrees: A's line (1,0)-(2,0) less the base (1,0)
    // becomes (0,0)-(2,0), then (0,0)-(0,2), then (10,0)-(10,2).
    Tags one = {{0, "INSERT"}, {2, "A"}, {10, "10"}, {41, "2"}, {42, "2"}, {43, "2"}, {50, "90"}};
    RecordingTaker t = drawBlock(readTags(drawing(one, kBlocks)));
    auto p = t.of(Event::Polyline);
    // A's two lines, both transformed; only the first is checked.
    ASSERT_EQ(p.size(), 2u);
    expectNear(p[0]->points[0], {10, 0, 0});
    expectNear(p[0]->points[1], {10, 2, 0});

    // 2 rows x 3 columns, column spacing 10, row spacing 20: six copies in row order.
    Tags grid = {{0, "INSERT"}, {2, "A"}, {70, "3"}, {71, "2"}, {44, "10"}, {45, "20"}};
    // A MINSERT with 3 columns (70), 2 rows (71), column spacing 10 (44) and row spacing 20 (45).
    RecordingTaker g = drawBlock(readTags(drawing(grid, kBlocks)));
    auto q = g.of(Event::Polyline);
    // Six copies of A's two lines make 12 polylines.
    ASSERT_EQ(q.size(), 12u);
    std::vector<Point3> starts;
    // Every second polyline is the first line of a copy, which starts at (0,0,0) inside A once the
    // base (1,0,0) is removed.
    for (std::size_t i = 0; i < q.size(); i += 2) {
        starts.push_back(q[i]->points[0]);
    }
    // Columns advance x by 10 within a row; the second row is shifted by 20 in y.
    std::vector<Point3> want = {{0, 0, 0},  {10, 0, 0},  {20, 0, 0},
                                {0, 20, 0}, {10, 20, 0}, {20, 20, 0}};
    EXPECT_EQ(starts, want);
}

TEST(Vectorizer, BlocksThatInsertThemselvesStop) {
    // S inserts itself directly; P reaches itself through Q, one step removed.
    for (const char* block : {"S", "P"}) {
        SCOPED_TRACE(block);
        // Only the entity list differs; kBlocks supplies S, P and Q.
        RecordingTaker t = drawBlock(readTags(drawing({{0, "INSERT"}, {2, block}}, kBlocks)));
        // S: its line once; P: its line, then Q's line; the insert back into the chain draws
        // nothing.
        EXPECT_EQ(t.of(Event::Polyline).size(), block[0] == 'S' ? 1u : 2u);
    }
}

TEST(Vectorizer, NestingDepthStops) {
    // B0 .. B39, each a line and an insert of the next: the inserts stop 32 levels down.
    Tags chain;
    // B39 inserts B40, which is never defined.
    for (int i = 0; i < 40; ++i) {
        chain.insert(chain.end(), {{0, "BLOCK"},
                                   {2, "B" + std::to_string(i)},
                                   {0, "LINE"},
                                   {11, "1"},
                                   {0, "INSERT"},
                                   {2, "B" + std::to_string(i + 1)},
                                   {0, "ENDBLK"}});
    }
    RecordingTaker deep = drawBlock(readTags(drawing({{0, "INSERT"}, {2, "B0"}}, chain)));
    // Each expanded block adds one line, so 32 lines means B0 through B31 drew and the insert
    // inside B31 was not followed.
    EXPECT_EQ(deep.of(Event::Polyline).size(), 32u);
}

// Whether a face the taker received covers the point.
bool covers(const RecordingTaker& taker, Point3 q) {
    std::vector<std::vector<Point3>> faces;
    for (const Event* f : taker.of(Event::Face)) {
        faces.push_back(f->points);
    }
    return test::facesCover(faces, q);
}

// Widths give bands of filled quads in place of the centre line; a thickness gives walls
// along the extrusion direction: points just inside are covered, points just outside not.
TEST(Vectorizer, WidthsAndThicknessCoverTheirArea) {
    // A two-vertex LWPOLYLINE from (0,0) to (10,0); the first two cases add width tags to it.
    const Tags lw = {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}};
    // Takes tags by value, so appending leaves lw unchanged for the next case.
    auto with = [](Tags tags, const Tags& more) {
        tags.insert(tags.end(), more.begin(), more.end());
        return tags;
    };
    // Constant width 2 gives the band |y| < 1 over 0 <= x <= 10; tapering 0 to 4 gives half-width
    // 0.2·x, so 1 at x = 5, 1.8 at x = 9 (covering -1.75) and 0.2 at x = 1 (missing 0.3); the 2D
    // POLYLINE's header widths 2 give the same |y| < 1 band.
    struct Case {
        // Thickness extrudes along +z: the LINE gives one unfilled wall from z 0 to 5, the CIRCLE
        // of radius 2 an unfilled wall 3 high with its axis (0,0,1.5) left open, and the SOLID
        // faces at z 0 and 2 plus walls, leaving its interior (2,2,1) uncovered.
        const char* name;
        // Bulge 1 from (0,0) to (10,0) is a half circle of radius 5 around (5,0) passing below
        // through (5,-5), so width 2 covers radii 4 to 6: (5,-4.1) and (5,-5.9) inside, (5,-3.9),
        // (5,-6.1) and the upper (5,5) outside.
        Tags entity;
        // In the L the outer corner reaches the mitre point (11,-1) while (8.9,1.1), beyond both
        // inner edges y = 1 and x = 9, stays empty; the closed square mitres all four corners out
        // to (-1,-1) and (11,11) and leaves its centre (5,5) open.
        std::vector<Point3> inside, outside;
        int filled; // 1 every face filled, 0 none, -1 both kinds
    } cases[] = {
        {"constant width 2",
         with(lw, {{43, "2"}}),
         {{5, 0.95, 0}, {5, -0.95, 0}, {0.1, 0, 0}},
         {{5, 1.05, 0}, {5, -1.05, 0}, {10.1, 0, 0}},
         1},
        {"width from 0 to 4 (vertex widths)",
         {{0, "LWPOLYLINE"},
          {90, "2"},
          {10, "0"},
          {20, "0"},
          {40, "0"},
          {41, "4"},
          {10, "10"},
          {20, "0"}},
         {{5, 0.95, 0}, {9, -1.75, 0}},
         {{5, 1.05, 0}, {1, 0.3, 0}},
         1},
        {"half circle of width 2 (bulge 1)",
         {{0, "LWPOLYLINE"},
          {90, "2"},
          {43, "2"},
          {10, "0"},
          {20, "0"},
          {42, "1"},
          {10, "10"},
          {20, "0"}},
         {{5, -4.1, 0}, {5, -5.9, 0}},
         {{5, -3.9, 0}, {5, -6.1, 0}, {5, 5, 0}},
         1},
        {"L of width 2: the outer corner mitred, the inner one not overdrawn",
         {{0, "LWPOLYLINE"},
          {90, "3"},
          {43, "2"},
          {10, "0"},
          {20, "0"},
          {10, "10"},
          {20, "0"},
          {10, "10"},
          {20, "10"}},
         {{10.95, -0.95, 0}, {10.5, 5, 0}, {5, -0.5, 0}},
         {{11.05, -1.05, 0}, {8.9, 1.1, 0}, {11.05, 5, 0}},
         1},
        {"closed square of width 2: every corner mitred",
         {{0, "LWPOLYLINE"},
          {90, "4"},
          {70, "1"},
          {43, "2"},
          {10, "0"},
          {20, "0"},
          {10, "10"},
          {20, "0"},
          {10, "10"},
          {20, "10"},
          {10, "0"},
          {20, "10"}},
         {{-0.95, -0.95, 0}, {10.95, -0.95, 0}, {10.95, 10.95, 0}, {-0.95, 10.95, 0}},
         {{-1.05, -1.05, 0}, {11.05, 11.05, 0}, {5, 5, 0}},
         1},
        {"2D POLYLINE with default widths",
         {{0, "POLYLINE"},
          {66, "1"},
          {40, "2"},
          {41, "2"},
          {0, "VERTEX"},
          {10, "0"},
          {20, "0"},
          {0, "VERTEX"},
          {10, "10"},
          {20, "0"},
          {0, "SEQEND"}},
         {{5, 0.95, 0}},
         {{5, 1.05, 0}},
         1},
        {"LINE of thickness 5",
         {{0, "LINE"}, {11, "10"}, {39, "5"}},
         {{5, 0, 2.5}, {9.9, 0, 4.9}},
         {{5, 0, 5.1}, {5, 0, -0.1}},
         0},
        {"CIRCLE of thickness 3",
         {{0, "CIRCLE"}, {40, "2"}, {39, "3"}},
         {{2, 0, 1.5}, {-2, 0, 1.5}},
         {{2, 0, 3.1}, {0, 0, 1.5}},
         0},
        {"SOLID of thickness 2: bottom, top, walls",
         {{0, "SOLID"}, {11, "4"}, {12, "0"}, {22, "4"}, {13, "4"}, {23, "4"}, {39, "2"}},
         {{2, 2, 0}, {2, 2, 2}, {0, 2, 1}, {4, 2, 1}, {2, 0, 1}, {2, 4, 1}},
         {{2, 2, 1}, {2, 2, 2.1}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTaker taker = drawBlock(readTags(drawing(c.entity)));
        // Every case must yield faces; the width cases draw their band as faces in place of the
        // centre line.
        ASSERT_FALSE(taker.of(Event::Face).empty());
        // -1 skips the flag check, for the SOLID whose faces are of both kinds.
        if (c.filled >= 0) {
            for (const Event* f : taker.of(Event::Face)) {
                EXPECT_EQ(f->closedOrFilled, c.filled == 1);
            }
        }
        for (Point3 p : c.inside) {
            EXPECT_TRUE(covers(taker, p)) << p.x << " " << p.y << " " << p.z;
        }
        for (Point3 p : c.outside) {
            EXPECT_FALSE(covers(taker, p)) << p.x << " " << p.y << " " << p.z;
        }
    }
}

TEST(Vectorizer, DimensionDrawsItsBlockUntransformed) {
    // The dimension names block *D1, sits on L2 and has 10 = 100.
    Tags dim = {{0, "DIMENSION"}, {2, "*D1"}, {10, "100"}, {8, "L2"}};
    RecordingTaker t = drawBlock(readTags(drawing(dim, kBlocks)));
    auto p = t.of(Event::Polyline);
    ASSERT_EQ(p.size(), 1u);
    // *D1's line starts at (5,0,0) and is drawn there: the 100 is not applied as an offset.
    expectNear(p[0]->points[0], {5, 0, 0});
    EXPECT_EQ(p[0]->color, 2); // the line on "0" takes L2's colour
}

TEST(Vectorizer, FrozenAndInvisible) {
    // In order: a LINE on frozen ICE, an INSERT of A on ICE, a LINE with 60 = 1, an INSERT of A
    // with 60 = 1, and a plain LINE.
    Tags entities = {{0, "LINE"}, {8, "ICE"},  {11, "1"},   {0, "INSERT"}, {2, "A"},
                     {8, "ICE"},  {0, "LINE"}, {60, "1"},   {11, "1"},     {0, "INSERT"},
                     {2, "A"},    {60, "1"},   {0, "LINE"}, {11, "1"}};
    Database db = readTags(drawing(entities, kBlocks));
    RecordingTaker t = drawBlock(db);
    auto n = t.of(Event::Notice);
    // Frozen: no notice at all; invisible: a notice marked invisible and nothing inside.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->type, "LINE");
    EXPECT_FALSE(n[0]->visible);
    EXPECT_EQ(n[1]->type, "INSERT");
    EXPECT_FALSE(n[1]->visible);
    EXPECT_TRUE(n[2]->visible);
    // Only the last LINE draws; A's two lines inside the invisible insert do not.
    EXPECT_EQ(t.of(Event::Polyline).size(), 1u);
}

TEST(Vectorizer, ColourNoticeOnlyWhenItChanges) {
    // Explicit colours 1, 1, a POINT of colour 4, then 2, and a BYLAYER LINE on L1.
    Tags entities = {{0, "LINE"}, {62, "1"},    {11, "1"}, {0, "LINE"}, {62, "1"},
                     {11, "1"},   {0, "POINT"}, {62, "4"}, {0, "LINE"}, {62, "2"},
                     {11, "1"},   {0, "LINE"},  {8, "L1"}, {11, "1"}};
    RecordingTaker t = drawBlock(readTags(drawing(entities)));
    std::string sequence;
    // One token per event, N for a notice, C plus the colour for a change, P for a polyline, which
    // groups as NC1P, NP (same colour, no change), N (the POINT), NC2P, NC1P.
    for (const Event& e : t.events) {
        sequence += e.kind == Event::Notice  ? "N"
                    : e.kind == Event::Color ? "C" + std::to_string(e.color)
                                             : "P";
    }
    // The POINT draws nothing, so its colour is never reported; L1 is colour 1.
    EXPECT_EQ(sequence, "NC1PNPNNC2PNC1P");
}

TEST(Vectorizer, PaperSpaceAndR12WithoutModelSpaceBlock) {
    // 67 = 1 places the CIRCLE in paper space; the LINE stays in model space.
    Tags entities = {{0, "LINE"}, {11, "1"}, {0, "CIRCLE"}, {67, "1"}, {40, "1"}};
    // No BLOCKS section at all, as an R12 file may be.
    Database db = readTags(test::withEntities(entities));
    // The reader still creates the model-space record at index 0.
    EXPECT_EQ(db.blockRecords()[0].name, "*MODEL_SPACE");
    RecordingTaker model = drawBlock(db, Database::kModelSpace);
    RecordingTaker paper = drawBlock(db, Database::kPaperSpace);
    // Model space holds the 2-point LINE, paper space the 48-point CIRCLE at the default facet
    // resolution.
    EXPECT_EQ(model.of(Event::Polyline).at(0)->points.size(), 2u);
    EXPECT_EQ(paper.of(Event::Polyline).at(0)->points.size(), 48u);
}

TEST(Vectorizer, ViewportsAndIds) {
    struct Shifted : Viewport {
        // Moves everything drawn through this viewport by 7 along z.
        Transform modelToOutput() const override { return Transform::translation({0, 0, 7}); }
    };
    Database db = readTags(drawing({{0, "LINE"}, {11, "1"}}));
    RecordingTaker a(db), b(db);
    Viewport plain;
    Shifted shifted;
    Vectorizer v(db);
    v.setDrawingMode(4);
    v.setOption(1);
    // The first viewport gets the requested id 5.
    EXPECT_EQ(v.addViewport(plain, a, 5), 5);
    EXPECT_EQ(v.addViewport(shifted, b, 5), 6); // 5 is taken
    // Drawing to 6 and the unknown 99 reaches only b; a receives nothing.
    v.draw(Database::kModelSpace, {6, 99});     // 99 is no viewport
    EXPECT_TRUE(a.events.empty());
    // The LINE's start (0,0,0) arrives as (0,0,7).
    expectNear(b.of(Event::Polyline).at(0)->points[0], {0, 0, 7});
    // Both viewports at once: a gets its first line, b its second.
    v.draw(Database::kModelSpace, {5, 6});
    EXPECT_EQ(a.of(Event::Polyline).size(), 1u);
    EXPECT_EQ(b.of(Event::Polyline).size(), 2u);
    // An unknown block index draws nothing, leaving a's count at 1.
    v.draw(42, {5}); // no such block
    EXPECT_EQ(a.of(Event::Polyline).size(), 1u);
}

TEST(Vectorizer, EveryFixtureDraws) {
    std::string dir = test::fixtureDir();
    struct Case {
        const char* file;
        std::size_t faces; // surface faces (unfilled: not text or solid fills) in model space
    } cases[] = {{"R12nohdr_assimp_PinkEggFromLW.dxf", 288},
                 {"AC1032_ezdxf_3dface.dxf", 44},
                 {"AC1015_skymakerolof_polyfacemesh.dxf", 0},
                 {"AC1021_skymakerolof_arrayed-holes.dxf", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db;
        ASSERT_TRUE(DxfReader::readFile(dir + "/dxf/" + c.file, db).ok);
        RecordingTaker t = drawBlock(db);
        // A count of 0 marks fixtures only checked to draw something.
        if (c.faces) {
            std::size_t surfaces = 0;
            for (const Event* e : t.of(Event::Face))
                surfaces += e->closedOrFilled ? 0 : 1;
            EXPECT_EQ(surfaces, c.faces);
        } else {
            EXPECT_FALSE(t.of(Event::Face).empty() && t.of(Event::Polyline).empty());
        }
    }
}

} // namespace
} // namespace cadkit
