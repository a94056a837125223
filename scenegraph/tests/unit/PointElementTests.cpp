// The point set and the polyline, side by side in one table wherever they share the handling of
// their points: building, the box and Transform, the point pick (and the polyline's other
// picks), the geometry entries and the archive record with their damaged forms.
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"

#include "scenegraph/tests/unit/MeshTestSupport.h"
#include "scenegraph/tests/unit/PickTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Puts the process-wide tolerance and angle back after every test.
class PointElements : public ElementTest {};

using Coded = std::array<float, 4>; // x, y, z, stipple code (always 0 in a point set)

// One building call, made through the kind's own method. A point set has no prepending and no
// stipple code.
struct Step {
    enum Op { begin, add, end, prepend, stipple } op;
    float x = 0, y = 0, z = 0;
    int8_t code = 0;
};
Step Begin() {
    return {Step::begin};
}
Step Add(float x, float y, float z) {
    return {Step::add, x, y, z};
}
Step End() {
    return {Step::end};
}
Step Prepend(float x, float y, float z) {
    return {Step::prepend, x, y, z};
}
Step Stipple(int8_t code) {
    return {Step::stipple, 0, 0, 0, code};
}

void Apply(ZelPointSet& set, const Step& s) {
    switch (s.op) {
    case Step::begin:
        set.BeginPointSet(0, 0);
        break;
    case Step::add:
        set.AddPointSetPoint(s.x, s.y, s.z);
        break;
    case Step::end:
        set.EndPointSet();
        break;
    default:
        ADD_FAILURE() << "a point set has no such call";
    }
}

void Apply(ZelPolyLine& line, const Step& s) {
    switch (s.op) {
    case Step::begin:
        line.BeginPolyLine(0, 0);
        break;
    case Step::add:
        line.AddPolyLinePoint(s.x, s.y, s.z);
        break;
    case Step::end:
        line.EndPolyLine();
        break;
    case Step::prepend:
        line.PrependPoint(s.x, s.y, s.z);
        break;
    case Step::stipple:
        line.SetLineStipple(s.code);
        break;
    }
}

// The point state both kinds keep.
struct PointState {
    std::vector<Coded> points;
    uint32_t pointCount = 0;
    int32_t arrayCount = 0;
    int32_t building = 0;
    size_t buildingListSize = 0;
    ZelPoint lastPoint;
};

float CodeOf(const ZelPoint&) {
    return 0;
}
float CodeOf(const PolyLinePoint& p) {
    return p.code;
}

template <class Point> PointState StateOf(const ZelPointElement<Point>& e) {
    PointState state;
    for (const Point& p : e.pointArray) {
        state.points.push_back({p.x, p.y, p.z, CodeOf(p)});
    }
    state.pointCount = e.pointCount;
    state.arrayCount = e.arrayCount;
    state.building = e.building;
    state.buildingListSize = e.buildingList.size();
    state.lastPoint = e.lastPoint;
    return state;
}

// A kind as the tables reach it, through the element interface and these calls.
struct Kind {
    const char* name = "";
    int64_t entrySize = 0; // bytes of one point in the geometry block
    size_t recordSize = 0; // bytes of the archive record
    size_t countAt = 0;    // where the record holds the point count
    std::vector<Step> sampleSteps;
    std::function<std::unique_ptr<ZelBasicElement>()> make;
    std::function<void(ZelBasicElement&, const Step&)> apply;
    std::function<PointState(const ZelBasicElement&)> state;
    std::function<void(ZelBasicElement&, uint32_t)> setPointCount;
    std::function<std::unique_ptr<ZelBasicElement>(const std::vector<uint8_t>&)> loadRecord;
    // Header fields of the sample that are not the same for both kinds.
    std::function<void(ZelBasicElement&)> sampleHeader;
};

template <class Element> Kind KindOf(const char* name, size_t recordSize, size_t countAt) {
    Kind kind;
    kind.name = name;
    kind.entrySize = Element::kPointEntrySize;
    kind.recordSize = recordSize;
    kind.countAt = countAt;
    kind.make = [] { return std::make_unique<Element>(); };
    kind.apply = [](ZelBasicElement& e, const Step& s) { Apply(static_cast<Element&>(e), s); };
    kind.state = [](const ZelBasicElement& e) { return StateOf(static_cast<const Element&>(e)); };
    kind.setPointCount = [](ZelBasicElement& e, uint32_t n) {
        static_cast<Element&>(e).pointCount = n;
    };
    kind.loadRecord = [](const std::vector<uint8_t>& bytes) -> std::unique_ptr<ZelBasicElement> {
        return LoadRecord<Element>(bytes);
    };
    return kind;
}

// The record: point count, building flag.
const Kind& PointSetKind() {
    static const Kind kind = [] {
        Kind k = KindOf<ZelPointSet>("PointSet", 8, 0);
        k.sampleSteps = {Begin(), Add(1, 2, 3), Add(4, 5, 6), Add(7, 8, 9), End()};
        k.sampleHeader = [](ZelBasicElement& e) { e.vertexVisible = 1; };
        return k;
    }();
    return kind;
}

// The record: current stipple code, point count, wire-frame visible, building flag.
const Kind& PolyLineKind() {
    static const Kind kind = [] {
        Kind k = KindOf<ZelPolyLine>("PolyLine", 13, 1);
        k.sampleSteps = {Begin(),      Add(1, 2, 3), Stipple(zelStippleDashed),
                         Add(4, 5, 6), Stipple(-2),  Add(7, 8, 9),
                         End()};
        k.sampleHeader = [](ZelBasicElement& e) {
            e.SwitchWireFrameVisibility(0);
            e.externalColor[1] = 0.25f;
        };
        return k;
    }();
    return kind;
}

std::unique_ptr<ZelBasicElement> Build(const Kind& kind, const std::vector<Step>& steps) {
    auto element = kind.make();
    for (const Step& s : steps) {
        kind.apply(*element, s);
    }
    return element;
}

// Three points and a header whose fields differ from the defaults.
std::unique_ptr<ZelBasicElement> Sample(const Kind& kind) {
    auto element = Build(kind, kind.sampleSteps);
    element->transparency = 0.5f;
    element->zoomFactor = 2.5f;
    element->sectionOn = 1;
    element->shadeMode = ZelHiddenLines;
    kind.sampleHeader(*element);
    return element;
}

template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// The header of format version 4: no transparency and zoom factor, the rest moved up.
std::vector<uint8_t> ToVersion4(const std::vector<uint8_t>& v5) {
    std::vector<uint8_t> v4 = v5;
    v4.erase(v4.begin() + 144, v4.begin() + 152);
    return v4;
}

TEST_F(PointElements, Building) {
    struct Case {
        const Kind& kind;
        const char* name;
        float tolerance; // the element's own
        std::vector<Step> steps;
        std::vector<Coded> expected;
        Corners box; // the box the element keeps
    };
    const Kind& set = PointSetKind();
    const Kind& line = PolyLineKind();
    const std::vector<Case> cases = {
        {set, "no point leaves nothing", 1e-4f, {Begin(), End()}, {}, {{0, 0, 0}, {0, 0, 0}}},
        {set,
         "one point stays",
         1e-4f,
         {Begin(), Add(1, 2, 3), End()},
         {{1, 2, 3, 0}},
         {{1, 2, 3}, {1, 2, 3}}},
        {set,
         "a fresh build keeps a repeated point",
         1e-4f,
         {Begin(), Add(1, 1, 1), Add(1, 1, 1), Add(-2, 0, 5), End()},
         {{1, 1, 1, 0}, {1, 1, 1, 0}, {-2, 0, 5, 0}},
         {{-2, 0, 1}, {1, 1, 5}}},
        {set,
         "points outside building are ignored",
         1e-4f,
         {Add(9, 9, 9), Begin(), Add(0, 0, 0), End(), Add(9, 9, 9)},
         {{0, 0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}}},
        {set,
         "a continued build drops a first point equal to the last, under its own tolerance",
         0.01f,
         {Begin(), Add(0, 0, 0), Add(1, 0, 0), End(), Begin(), Add(1.005f, 0, 0), Add(2, 0, 0),
          End()},
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {set,
         "a continued build keeps a first point beyond the tolerance",
         0.01f,
         {Begin(), Add(1, 0, 0), End(), Begin(), Add(1.02f, 0, 0), End()},
         {{1, 0, 0, 0}, {1.02f, 0, 0, 0}},
         {{1, 0, 0}, {1.02f, 0, 0}}},
        {line,
         "one point leaves nothing",
         1e-4f,
         {Begin(), Add(1, 2, 3), End()},
         {},
         {{0, 0, 0}, {0, 0, 0}}},
        {line,
         "two points make one segment",
         1e-4f,
         {Begin(), Add(1, 2, 3), Add(-4, 5, 0), End()},
         {{1, 2, 3, 0}, {-4, 5, 0, 0}},
         {{-4, 2, 0}, {1, 5, 3}}},
        {line,
         "a fresh build keeps a repeated point",
         1e-4f,
         {Begin(), Add(1, 1, 1), Add(1, 1, 1), Add(2, 1, 1), End()},
         {{1, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}},
         {{1, 1, 1}, {2, 1, 1}}},
        {line,
         "points outside building are ignored",
         1e-4f,
         {Add(9, 9, 9), Begin(), Add(0, 0, 0), Add(1, 0, 0), End(), Add(9, 9, 9), Prepend(8, 8, 8)},
         {{0, 0, 0, 0}, {1, 0, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}}},
        {line,
         "each point takes the code in force when added",
         1e-4f,
         // BeginPolyLine puts the code back to solid.
         {Stipple(zelStippleDashed), Begin(), Add(0, 0, 0), Stipple(zelStippleDashed), Add(1, 0, 0),
          Add(2, 0, 0), Stipple(-3), Add(3, 0, 0), End()},
         {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, -3}},
         {{0, 0, 0}, {3, 0, 0}}},
        {line,
         "a continued build joins at the last point, under the polyline's own tolerance",
         0.01f,
         {Begin(), Add(0, 0, 0), Add(1, 0, 0), End(), Begin(), Add(1.005f, 0, 0), Add(2, 0, 0),
          End()},
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {line,
         "a continued build keeps a first point beyond the tolerance",
         0.01f,
         {Begin(), Add(0, 0, 0), Add(1, 0, 0), End(), Begin(), Add(1.02f, 0, 0), Add(2, 0, 0),
          End()},
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {1.02f, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {line,
         "prepending puts points in front and drops one equal to the head",
         0.01f,
         {Begin(), Add(0, 0, 0), Add(1, 0, 0), Stipple(zelStippleDashed), Prepend(-1, 0, 0),
          Prepend(-1.005f, 0, 0), End()},
         {{-1, 0, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}},
         {{-1, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ": " + c.name);
        zelPointTolerance = 1e-4f;
        auto element = c.kind.make();
        element->SetPointTolerance(c.tolerance);
        for (const Step& s : c.steps) {
            c.kind.apply(*element, s);
        }
        EXPECT_EQ(zelPointTolerance, 1e-4f) << "process-wide tolerance left changed";
        const PointState state = c.kind.state(*element);
        EXPECT_EQ(state.points, c.expected);
        EXPECT_EQ(state.pointCount, c.expected.size());
        EXPECT_EQ(state.arrayCount, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(state.building, 0);
        EXPECT_EQ(state.buildingListSize, 0u);
        ExpectBox(*element, c.box);
    }
}

TEST_F(PointElements, BoundsAndTransform) {
    struct Case {
        const Kind& kind;
        std::vector<Step> steps;
        Corners box;         // through the transform below
        float storedMaxZ;    // the stored box is the untransformed one
        bool boxWhileHidden; // whether the wire-frame switch leaves a box (a point set has none)
        std::vector<Coded> transformed;
        Corners storedAfter; // the box kept once the points are transformed
    };
    const std::vector<Case> cases = {
        {PointSetKind(),
         {Begin(), Add(1, 2, 3), Add(-4, 5, 0), End()},
         {{2, 4, 0}, {12, 10, 6}},
         3,
         true,
         {{12, 4, 6, 0}, {2, 10, 0, 0}},
         {{2, 4, 0}, {12, 10, 6}}},
        {PolyLineKind(),
         {Begin(), Add(1, 2, 3), Stipple(zelStippleDashed), Add(-4, 5, 0), Stipple(zelStippleSolid),
          Add(2, -1, 7), End()},
         {{2, -2, 0}, {14, 10, 14}},
         7,
         false,
         {{12, 4, 6, 0}, {2, 10, 0, 1}, {14, -2, 14, 0}},
         {{2, -2, 0}, {14, 10, 14}}},
    };
    ZelTransform m;
    m.Scale(2, 2, 2);
    m.Translate(10, 0, 0);
    auto expectBox = [](const ZelBoundBox& box, const Corners& c) {
        EXPECT_EQ(box.valid, 1);
        EXPECT_FLOAT_EQ(box.xmin, c.min[0]);
        EXPECT_FLOAT_EQ(box.xmax, c.max[0]);
        EXPECT_FLOAT_EQ(box.ymin, c.min[1]);
        EXPECT_FLOAT_EQ(box.ymax, c.max[1]);
        EXPECT_FLOAT_EQ(box.zmin, c.min[2]);
        EXPECT_FLOAT_EQ(box.zmax, c.max[2]);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.name);
        auto element = Build(c.kind, c.steps);
        EXPECT_EQ(element->IsWire(), 1);
        EXPECT_EQ(element->GetSurfaceArea(), 0.0);

        expectBox(element->GetBoundBox(m), c.box);
        EXPECT_EQ(element->boxMax.z, c.storedMaxZ) << "the stored box is the untransformed one";
        element->SwitchWireFrameVisibility(0);
        const ZelBoundBox hidden = element->GetBoundBox(m);
        if (c.boxWhileHidden) {
            expectBox(hidden, c.box);
        } else {
            EXPECT_EQ(hidden.valid, 0);
        }
        element->SwitchWireFrameVisibility(1);

        const ZelPoint last = c.kind.state(*element).lastPoint;
        element->Transform(m);
        EXPECT_EQ(c.kind.state(*element).points, c.transformed);
        ExpectBox(*element, c.storedAfter);
        EXPECT_TRUE(c.kind.state(*element).lastPoint.IsEqual(last))
            << "the last point is not transformed";
    }
}

// Picks through an orthographic top view: screen = world x, y divided by 10, tolerance
// 9 / 900 = 0.01 on screen, so 0.1 in world x and y. The eye sits 100 above the cursor. Points
// are given in world coordinates and built into the element through the node transform; the
// plane z = 0 keeps the side above.
enum class Pick { Point, Edge, PartInstance, CrossSection };

struct PickCase {
    const Kind* kind;
    const char* name;
    std::vector<ZelPoint> world;
    int sectionOn;
    int planeSwitch;
    Pick pick;
    float cursorX, cursorY; // world
    bool hit;
    ZelPoint expected;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.kind->name << ": " << c.name;
}

class PointElementPick : public PointElements, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PointElementPick, FromTheWorldToScreenMatrix) {
    const PickCase& c = GetParam();
    ZelTransform node;
    node.Translate(100, 0, 3);
    std::vector<Step> steps = {Begin()};
    for (const ZelPoint& w : c.world) {
        ZelPoint p(w);
        p.InverseTransform(node);
        steps.push_back(Add(p.x, p.y, p.z));
    }
    steps.push_back(End());
    auto element = Build(*c.kind, steps);
    element->SetCrossSectionPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, 1));
    element->sectionOn = c.sectionOn;
    element->sectionPlaneSwitch = c.planeSwitch;

    const ZelPickRequest req = TopViewPickRequest(c.cursorX, c.cursorY);

    ZelPickResult out;
    out.x = out.y = out.z = 777;
    int result = 0;
    switch (c.pick) {
    case Pick::Point:
        result = element->PickPoint(req, out, node);
        break;
    case Pick::Edge:
        result = element->PickEdge(req, out, node);
        break;
    case Pick::PartInstance:
        result = element->PickPartInstance(req, out, node);
        break;
    case Pick::CrossSection:
        result = element->PickCrossSectionPoint(req, out, node);
        break;
    }
    EXPECT_EQ(result, c.hit ? 1 : 0);
    const ZelPoint expected = c.hit ? c.expected : ZelPoint(777, 777, 777);
    EXPECT_NEAR(out.x, expected.x, 1e-4);
    EXPECT_NEAR(out.y, expected.y, 1e-4);
    EXPECT_NEAR(out.z, expected.z, 1e-4);
}

const ZelPoint kNone;

INSTANTIATE_TEST_SUITE_P(
    Cases, PointElementPick,
    ::testing::Values(PickCase{&PointSetKind(),
                               "hit",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::Point,
                               10.05f,
                               -0.05f,
                               true,
                               {10, 0, 0}},
                      PickCase{&PointSetKind(),
                               "miss",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::Point,
                               10.15f,
                               0,
                               false,
                               kNone},
                      PickCase{&PointSetKind(),
                               "nearest to the eye wins",
                               {{10, 0, 0}, {10, 0, 5}},
                               0,
                               1,
                               Pick::Point,
                               10,
                               0,
                               true,
                               {10, 0, 5}},
                      PickCase{&PointSetKind(),
                               "a tie keeps the first",
                               {{-0.0625f, 0, 0}, {0.0625f, 0, 0}},
                               0,
                               1,
                               Pick::Point,
                               0,
                               0,
                               true,
                               {-0.0625f, 0, 0}},
                      PickCase{&PointSetKind(),
                               "a point on the plane does not count",
                               {{0, 0, 0}},
                               1,
                               1,
                               Pick::Point,
                               0,
                               0,
                               false,
                               kNone},
                      PickCase{&PointSetKind(),
                               "a point on the plane counts with the plane switch off",
                               {{0, 0, 0}},
                               1,
                               0,
                               Pick::Point,
                               0,
                               0,
                               true,
                               {0, 0, 0}},
                      PickCase{&PointSetKind(),
                               "no section crossing between points",
                               {{4, 0, -5}, {6, 0, 5}},
                               1,
                               1,
                               Pick::Point,
                               5,
                               0,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "point hit",
                               {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
                               0,
                               1,
                               Pick::Point,
                               10.05f,
                               0.05f,
                               true,
                               {10, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "point miss between the points",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::Point,
                               5,
                               0,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "point nearest to the eye wins",
                               {{10, 0, 0}, {10, 0, 5}},
                               0,
                               1,
                               Pick::Point,
                               10,
                               0,
                               true,
                               {10, 0, 5}},
                      PickCase{&PolyLineKind(),
                               "point tie keeps the first",
                               {{-0.0625f, 0, 0}, {0.0625f, 0, 0}},
                               0,
                               1,
                               Pick::Point,
                               0,
                               0,
                               true,
                               {-0.0625f, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "edge hit is the segment point under the eye ray",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::Edge,
                               6,
                               0.05f,
                               true,
                               {6, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "edge miss",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::Edge,
                               6,
                               0.5f,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "edge nearest to the eye wins",
                               {{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}},
                               0,
                               1,
                               Pick::Edge,
                               5,
                               0.05f,
                               true,
                               {5, 0, 5}},
                      PickCase{&PolyLineKind(),
                               "part-instance pick is the edge pick",
                               {{0, 0, 0}, {10, 0, 0}},
                               0,
                               1,
                               Pick::PartInstance,
                               6,
                               0.05f,
                               true,
                               {6, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "point on the plane does not count",
                               {{0, 0, 0}, {10, 0, 5}},
                               1,
                               1,
                               Pick::Point,
                               0,
                               0,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "point on the plane counts with the plane switch off",
                               {{0, 0, 0}, {10, 0, 5}},
                               1,
                               0,
                               Pick::Point,
                               0,
                               0,
                               true,
                               {0, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "point pick offers the section crossing",
                               {{4, 0, -5}, {6, 0, 5}},
                               1,
                               1,
                               Pick::Point,
                               5,
                               0,
                               true,
                               {5, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "edge behind the plane does not count",
                               {{0, 0, -1}, {10, 0, -1}},
                               1,
                               1,
                               Pick::Edge,
                               5,
                               0.05f,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "edge behind the plane counts with the plane switch off",
                               {{0, 0, -1}, {10, 0, -1}},
                               1,
                               0,
                               Pick::Edge,
                               5,
                               0.05f,
                               true,
                               {5, 0, -1}},
                      PickCase{&PolyLineKind(),
                               "edge cut by the plane misses on the removed side",
                               {{0, 0, -5}, {10, 0, 5}},
                               1,
                               1,
                               Pick::Edge,
                               2,
                               0.05f,
                               false,
                               kNone},
                      PickCase{&PolyLineKind(),
                               "edge cut by the plane hits on the kept side",
                               {{0, 0, -5}, {10, 0, 5}},
                               1,
                               1,
                               Pick::Edge,
                               8,
                               0.05f,
                               true,
                               {8, 0, 3}},
                      PickCase{&PolyLineKind(),
                               "section crossing, plane taken into element coordinates",
                               {{0, 0, -5}, {10, 0, 5}},
                               1,
                               1,
                               Pick::CrossSection,
                               5,
                               0,
                               true,
                               {5, 0, 0}},
                      PickCase{&PolyLineKind(),
                               "an end on the plane is no crossing",
                               {{0, 0, 0}, {10, 0, -5}},
                               1,
                               1,
                               Pick::CrossSection,
                               0,
                               0,
                               false,
                               kNone}),
    [](const ::testing::TestParamInfo<PickCase>& info) {
        std::string name = std::string(info.param.kind->name) + "_" + info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(PointElements, GeometryAndRecordRoundTrip) {
    struct Case {
        const Kind& kind;
        int64_t geometrySize;
        std::vector<std::pair<size_t, float>> entryFloats; // after the 170-byte header
        std::vector<std::pair<size_t, uint8_t>> entryBytes;
        std::vector<std::pair<size_t, int32_t>> recordInts;
        std::vector<std::pair<size_t, uint8_t>> recordBytes;
        // What only this kind reads back.
        std::function<void(ZelBasicElement&)> expectRead;
    };
    const std::vector<Case> cases = {
        {PointSetKind(),
         206,
         {{170 + 12, 4.0f}, {170 + 24 + 8, 9.0f}},
         {},
         {{0, 3}, {4, 0}},
         {},
         [](ZelBasicElement&) {}},
        // Each point: x, y, z as floats, then the code byte. The record: current code, point
        // count, wire-frame visible, building flag.
        {PolyLineKind(),
         209,
         {{170 + 13, 4.0f}, {170 + 13 + 8, 6.0f}},
         {{170 + 12, 0}, {170 + 13 + 12, 1}, {170 + 26 + 12, 0xFE}},
         {{1, 3}, {5, 0}, {9, 0}},
         {{0, 0xFE}},
         [](ZelBasicElement& e) {
             auto& read = static_cast<ZelPolyLine&>(e);
             EXPECT_EQ(read.stippleCode, -2);
             EXPECT_EQ(read.wireFrameVisible, 0);
             EXPECT_EQ(read.externalColor[1], 0.25f);
             EXPECT_TRUE(read.boxMax.IsEqual(ZelPoint(7, 8, 9)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.name);
        auto written = Sample(c.kind);
        EXPECT_EQ(written->GeometrySize(), c.geometrySize);
        const std::vector<uint8_t> geometry = Geometry(*written);
        for (const auto& [at, value] : c.entryFloats) {
            EXPECT_EQ(At<float>(geometry, at), value) << "at " << at;
        }
        for (const auto& [at, value] : c.entryBytes) {
            EXPECT_EQ(geometry[at], value) << "at " << at;
        }
        const std::vector<uint8_t> record = Record(*written);
        ASSERT_EQ(record.size(), c.kind.recordSize);
        for (const auto& [at, value] : c.recordInts) {
            EXPECT_EQ(At<int32_t>(record, at), value) << "at " << at;
        }
        for (const auto& [at, value] : c.recordBytes) {
            EXPECT_EQ(record[at], value) << "at " << at;
        }

        // Through the archive as an object of its own class, then its geometry.
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            ar.WriteObject(written.get());
        }
        stream.Rewind();
        CArchive ar(&stream, CArchive::load);
        std::unique_ptr<ZelBasicElement> read(ar.ReadObjectAs<ZelBasicElement>());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetRuntimeClass(), written->GetRuntimeClass());
        const PointState state = c.kind.state(*read);
        EXPECT_EQ(state.pointCount, 3u);
        EXPECT_EQ(state.arrayCount, 3);
        EXPECT_EQ(state.building, 0);
        EXPECT_EQ(read->GeometrySize(), c.geometrySize);

        std::vector<uint8_t> bytes = geometry;
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = 0;
        read->ReadGeometry(buffer, offset);
        EXPECT_EQ(offset, static_cast<size_t>(c.geometrySize));
        EXPECT_EQ(c.kind.state(*read).points, c.kind.state(*written).points);
        EXPECT_EQ(read->transparency, 0.5f);
        EXPECT_EQ(read->zoomFactor, 2.5f);
        EXPECT_EQ(read->sectionOn, 1);
        EXPECT_EQ(read->shadeMode, 4);
        c.expectRead(*read);
    }
}

TEST_F(PointElements, Version4HeaderIsShorter) {
    for (const Kind* kind : {&PointSetKind(), &PolyLineKind()}) {
        SCOPED_TRACE(kind->name);
        auto written = Sample(*kind);
        std::vector<uint8_t> bytes = ToVersion4(Geometry(*written));
        auto read = kind->loadRecord(Record(*written));
        read->fileVersion = 4;
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = 0;
        read->ReadGeometry(buffer, offset);
        EXPECT_EQ(offset, 162u + 3 * static_cast<size_t>(kind->entrySize));
        EXPECT_EQ(kind->state(*read).points, kind->state(*written).points);
        EXPECT_EQ(read->sectionOn, 1);
        EXPECT_EQ(read->shadeMode, 4);
        // Kept from construction.
        EXPECT_EQ(read->transparency, 0.99f);
        EXPECT_EQ(read->zoomFactor, 1.0f);
    }
}

TEST_F(PointElements, EntriesFollowEachOtherInOneBlock) {
    // A point set and a polyline back to back, read with the counts of their records, in
    // format 5 and with the shorter headers of format 4.
    auto set = Sample(PointSetKind());
    auto line = Build(PolyLineKind(), {Begin(), Add(-1, -1, -1), Add(-2, -2, -2), End()});
    const std::vector<uint8_t> setBytes = Geometry(*set);
    const std::vector<uint8_t> lineBytes = Geometry(*line);
    for (const int32_t version : {5, 4}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> block = version == 5 ? setBytes : ToVersion4(setBytes);
        const std::vector<uint8_t> second = version == 5 ? lineBytes : ToVersion4(lineBytes);
        block.insert(block.end(), second.begin(), second.end());

        auto readSet = PointSetKind().loadRecord(Record(*set));
        auto readLine = PolyLineKind().loadRecord(Record(*line));
        readSet->fileVersion = version;
        readLine->fileVersion = version;
        ZelGeometryBuffer buffer{block.data(), block.size()};
        size_t offset = 0;
        readSet->ReadGeometry(buffer, offset);
        readLine->ReadGeometry(buffer, offset);
        EXPECT_EQ(offset, block.size());
        EXPECT_EQ(PointSetKind().state(*readSet).points, PointSetKind().state(*set).points);
        const std::vector<Coded> linePoints = PolyLineKind().state(*readLine).points;
        ASSERT_EQ(linePoints.size(), 2u);
        EXPECT_EQ(linePoints[1], (Coded{-2, -2, -2, 0}));
        EXPECT_EQ(readSet->vertexVisible, 0) << "vertex visibility is not in the header";
        EXPECT_EQ(readSet->sectionOn, 1);
        EXPECT_EQ(readSet->transparency, version == 5 ? 0.5f : 0.99f);
    }
}

TEST_F(PointElements, DamagedGeometryIsTheArchivesError) {
    struct Case {
        const char* name;
        int32_t fileVersion;
        uint32_t count; // from the archive record
        std::function<std::vector<uint8_t>(const std::vector<uint8_t>& good)> bytes;
        bool pastTheEnd; // the offset starts one byte beyond the block
    };
    const std::vector<Case> cases = {
        {"cut in the header", 5, 3,
         [](auto& good) { return std::vector<uint8_t>(good.begin(), good.begin() + 100); }, false},
        {"cut in the last point", 5, 3,
         [](auto& good) { return std::vector<uint8_t>(good.begin(), good.end() - 1); }, false},
        {"count larger than the points", 5, 4, [](auto& good) { return good; }, false},
        {"count far beyond the block", 5, 0x7FFFFFFF,
         [](auto& good) {
             std::vector<uint8_t> longer = good;
             longer.resize(good.size() + 100);
             return longer;
         },
         false},
        {"version-4 entry read as version 5", 5, 3, [](auto& good) { return ToVersion4(good); },
         false},
        {"offset past the end", 5, 0, [](auto& good) { return good; }, true},
    };
    for (const Kind* kind : {&PointSetKind(), &PolyLineKind()}) {
        const std::vector<uint8_t> good = Geometry(*Sample(*kind));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind->name) + ": " + c.name);
            auto read = kind->make();
            kind->setPointCount(*read, c.count);
            read->fileVersion = c.fileVersion;
            std::vector<uint8_t> bytes = c.bytes(good);
            ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
            const size_t start = c.pastTheEnd ? bytes.size() + 1 : 0;
            size_t offset = start;
            try {
                read->ReadGeometry(buffer, offset);
                FAIL() << "damaged geometry read";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << e.what();
            }
            // Nothing was taken from the damaged entry.
            EXPECT_EQ(offset, start);
            EXPECT_TRUE(kind->state(*read).points.empty());
            EXPECT_EQ(read->transparency, 0.99f);
        }
    }
}

TEST_F(PointElements, DamagedRecordIsTheArchivesError) {
    for (const Kind* kind : {&PointSetKind(), &PolyLineKind()}) {
        const std::vector<uint8_t> good = Record(*Sample(*kind));
        struct Case {
            const char* name;
            std::vector<uint8_t> bytes;
            CArchiveException::Cause cause;
        };
        std::vector<Case> cases;
        for (size_t n = 0; n < good.size(); ++n) {
            cases.push_back({"cut short",
                             {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)},
                             CArchiveException::endOfFile});
        }
        std::vector<uint8_t> negative = good;
        const int32_t minusOne = -1;
        std::memcpy(negative.data() + kind->countAt, &minusOne, 4);
        cases.push_back({"negative count", negative, CArchiveException::generic});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind->name) + ": " + c.name + " at " +
                         std::to_string(c.bytes.size()));
            try {
                kind->loadRecord(c.bytes);
                FAIL() << "damaged record read";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, c.cause) << e.what();
            }
        }
    }
}

TEST_F(PointElements, CountsThatDoNotMatchThePointsAreNotWritten) {
    // A record read without its geometry holds no points yet, and a count beyond the record's
    // 32-bit field cannot be stored.
    for (const Kind* kind : {&PointSetKind(), &PolyLineKind()}) {
        SCOPED_TRACE(kind->name);
        auto recordOnly = kind->loadRecord(Record(*Sample(*kind)));
        std::vector<uint8_t> bytes(1000);
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = 0;
        EXPECT_THROW(recordOnly->WriteGeometry(buffer, offset), CArchiveException);
        EXPECT_EQ(offset, 0u);

        auto huge = kind->make();
        kind->setPointCount(*huge, 0x80000000u);
        EXPECT_EQ(huge->GeometrySize(), 170 + kind->entrySize * int64_t(0x80000000));
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        EXPECT_THROW(huge->Serialize(ar), CArchiveException);
        EXPECT_TRUE(stream.Bytes().empty());
    }
}

} // namespace
