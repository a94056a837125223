#include "geometry/ZelGlobals.h"
#include "elements/ZelPolyLine.h"

#include "tests/unit/MeshTestSupport.h"
#include "tests/unit/PickTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
class PolyLine : public ::testing::Test {
protected:
    void SetUp() override {
        m_tolerance = zelPointTolerance;
        m_angle = zelThresholdAngle;
    }
    void TearDown() override {
        zelPointTolerance = m_tolerance;
        zelThresholdAngle = m_angle;
    }

private:
    float m_tolerance = 0;
    float m_angle = 0;
};

using Coded = std::array<float, 4>; // x, y, z, stipple code

std::unique_ptr<ZelPolyLine> Build(const std::vector<ZelPoint>& points) {
    auto line = std::make_unique<ZelPolyLine>();
    line->BeginPolyLine(0, 0);
    for (const ZelPoint& p : points) {
        line->AddPolyLinePoint(p.x, p.y, p.z);
    }
    line->EndPolyLine();
    return line;
}

std::vector<Coded> Points(const ZelPolyLine& line) {
    std::vector<Coded> out;
    for (const PolyLinePoint& p : line.pointArray) {
        out.push_back({p.x, p.y, p.z, static_cast<float>(p.code)});
    }
    return out;
}

template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST_F(PolyLine, Building) {
    struct Case {
        const char* name;
        float tolerance; // the polyline's own
        std::function<void(ZelPolyLine&)> build;
        std::vector<Coded> expected;
        Corners box; // the box the element keeps
    };
    auto add = [](ZelPolyLine& l, float x, float y, float z) { l.AddPolyLinePoint(x, y, z); };
    const std::vector<Case> cases = {
        {"one point leaves nothing",
         1e-4f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 1, 2, 3);
             l.EndPolyLine();
         },
         {},
         {{0, 0, 0}, {0, 0, 0}}},
        {"two points make one segment",
         1e-4f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 1, 2, 3);
             add(l, -4, 5, 0);
             l.EndPolyLine();
         },
         {{1, 2, 3, 0}, {-4, 5, 0, 0}},
         {{-4, 2, 0}, {1, 5, 3}}},
        {"a fresh build keeps a repeated point",
         1e-4f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 1, 1, 1);
             add(l, 1, 1, 1);
             add(l, 2, 1, 1);
             l.EndPolyLine();
         },
         {{1, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}},
         {{1, 1, 1}, {2, 1, 1}}},
        {"points outside building are ignored",
         1e-4f,
         [&](ZelPolyLine& l) {
             add(l, 9, 9, 9);
             l.BeginPolyLine(0, 0);
             add(l, 0, 0, 0);
             add(l, 1, 0, 0);
             l.EndPolyLine();
             add(l, 9, 9, 9);
             l.PrependPoint(8, 8, 8);
         },
         {{0, 0, 0, 0}, {1, 0, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}}},
        {"each point takes the code in force when added",
         1e-4f,
         [&](ZelPolyLine& l) {
             l.SetLineStipple(zelStippleDashed); // BeginPolyLine puts the code back to solid
             l.BeginPolyLine(0, 0);
             add(l, 0, 0, 0);
             l.SetLineStipple(zelStippleDashed);
             add(l, 1, 0, 0);
             add(l, 2, 0, 0);
             l.SetLineStipple(-3);
             add(l, 3, 0, 0);
             l.EndPolyLine();
         },
         {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, -3}},
         {{0, 0, 0}, {3, 0, 0}}},
        {"a continued build joins at the last point, under the polyline's own tolerance",
         0.01f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 0, 0, 0);
             add(l, 1, 0, 0);
             l.EndPolyLine();
             l.BeginPolyLine(0, 0);
             add(l, 1.005f, 0, 0);
             add(l, 2, 0, 0);
             l.EndPolyLine();
         },
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {"a continued build keeps a first point beyond the tolerance",
         0.01f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 0, 0, 0);
             add(l, 1, 0, 0);
             l.EndPolyLine();
             l.BeginPolyLine(0, 0);
             add(l, 1.02f, 0, 0);
             add(l, 2, 0, 0);
             l.EndPolyLine();
         },
         {{0, 0, 0, 0}, {1, 0, 0, 0}, {1.02f, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {"prepending puts points in front and drops one equal to the head",
         0.01f,
         [&](ZelPolyLine& l) {
             l.BeginPolyLine(0, 0);
             add(l, 0, 0, 0);
             add(l, 1, 0, 0);
             l.SetLineStipple(zelStippleDashed);
             l.PrependPoint(-1, 0, 0);
             l.PrependPoint(-1.005f, 0, 0);
             l.EndPolyLine();
         },
         {{-1, 0, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}},
         {{-1, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelPointTolerance = 1e-4f;
        ZelPolyLine line;
        line.SetPointTolerance(c.tolerance);
        c.build(line);
        EXPECT_EQ(zelPointTolerance, 1e-4f) << "process-wide tolerance left changed";
        EXPECT_EQ(Points(line), c.expected);
        EXPECT_EQ(line.pointCount, c.expected.size());
        EXPECT_EQ(line.arrayCount, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(line.building, 0);
        EXPECT_TRUE(line.buildingList.empty());
        ExpectBox(line, c.box);
    }
}

TEST_F(PolyLine, PrependingKeepsTheLastPoint) {
    ZelPolyLine line;
    line.BeginPolyLine(0, 0);
    line.AddPolyLinePoint(0, 0, 0);
    line.AddPolyLinePoint(1, 0, 0);
    line.PrependPoint(-1, 0, 0);
    EXPECT_EQ(line.pointCount, 3u);
    EXPECT_EQ(line.lastPoint.x, 1.0f);
}

TEST_F(PolyLine, StipplePatterns) {
    struct Case {
        int8_t code;
        bool selects;
        uint16_t pattern;
    };
    for (const Case& c : std::vector<Case>{
             {0, true, 0xFFFF}, {1, true, 0x3333}, {2, false, 0xABCD}, {-1, false, 0xABCD}}) {
        SCOPED_TRACE(static_cast<int>(c.code));
        uint16_t pattern = 0xABCD;
        EXPECT_EQ(ZelStipplePattern(c.code, pattern), c.selects);
        EXPECT_EQ(pattern, c.pattern);
    }
}

TEST_F(PolyLine, BoundsAndTransform) {
    auto line = Build({{1, 2, 3}, {-4, 5, 0}, {2, -1, 7}});
    EXPECT_EQ(line->IsWire(), 1);
    EXPECT_EQ(line->GetSurfaceArea(), 0.0);

    ZelTransform m;
    m.Scale(2, 2, 2);
    m.Translate(10, 0, 0);
    const ZelBoundBox box = line->GetBoundBox(m);
    EXPECT_EQ(box.valid, 1);
    EXPECT_FLOAT_EQ(box.xmin, 2);
    EXPECT_FLOAT_EQ(box.xmax, 14);
    EXPECT_FLOAT_EQ(box.ymin, -2);
    EXPECT_FLOAT_EQ(box.ymax, 10);
    EXPECT_FLOAT_EQ(box.zmin, 0);
    EXPECT_FLOAT_EQ(box.zmax, 14);
    // The stored box is the untransformed one.
    EXPECT_EQ(line->boxMax.z, 7.0f);

    line->SwitchWireFrameVisibility(0);
    EXPECT_EQ(line->GetBoundBox(m).valid, 0);
    line->SwitchWireFrameVisibility(1);

    line->pointArray[1].code = zelStippleDashed;
    const ZelPoint last = line->lastPoint;
    line->Transform(m);
    EXPECT_EQ(Points(*line), (std::vector<Coded>{{12, 4, 6, 0}, {2, 10, 0, 1}, {14, -2, 14, 0}}));
    EXPECT_EQ(line->boxMin.x, 2.0f);
    EXPECT_EQ(line->boxMax.z, 14.0f);
    EXPECT_TRUE(line->lastPoint.IsEqual(last)) << "the last point is not transformed";
}

// Picks through an orthographic top view: screen = world x, y divided by 10, tolerance
// 9 / 900 = 0.01 on screen, so 0.1 in world x and y. The eye sits 100 above the cursor. Points
// are given in world coordinates and built into the element through the node transform.
enum class Pick { Point, Edge, PartInstance, CrossSection };

struct PickCase {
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
    *os << c.name;
}

class PolyLinePick : public PolyLine, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PolyLinePick, FromTheWorldToScreenMatrix) {
    const PickCase& c = GetParam();
    ZelTransform node;
    node.Translate(100, 0, 3);
    ZelPolyLine line;
    line.BeginPolyLine(0, 0);
    for (const ZelPoint& w : c.world) {
        ZelPoint p(w);
        p.InverseTransform(node);
        line.AddPolyLinePoint(p.x, p.y, p.z);
    }
    line.EndPolyLine();
    // The plane z = 0 in world coordinates, its kept side above.
    line.SetCrossSectionPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, 1));
    line.sectionOn = c.sectionOn;
    line.sectionPlaneSwitch = c.planeSwitch;

    const ZelPickRequest req = TopViewPickRequest(c.cursorX, c.cursorY);

    ZelPickResult out;
    out.x = out.y = out.z = 777;
    int result = 0;
    switch (c.pick) {
    case Pick::Point:
        result = line.PickPoint(req, out, node);
        break;
    case Pick::Edge:
        result = line.PickEdge(req, out, node);
        break;
    case Pick::PartInstance:
        result = line.PickPartInstance(req, out, node);
        break;
    case Pick::CrossSection:
        result = line.PickCrossSectionPoint(req, out, node);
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
    Cases, PolyLinePick,
    ::testing::Values(
        PickCase{"point hit",
                 {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
                 0,
                 1,
                 Pick::Point,
                 10.05f,
                 0.05f,
                 true,
                 {10, 0, 0}},
        PickCase{"point miss between the points",
                 {{0, 0, 0}, {10, 0, 0}},
                 0,
                 1,
                 Pick::Point,
                 5,
                 0,
                 false,
                 kNone},
        PickCase{"point nearest to the eye wins",
                 {{10, 0, 0}, {10, 0, 5}},
                 0,
                 1,
                 Pick::Point,
                 10,
                 0,
                 true,
                 {10, 0, 5}},
        PickCase{"point tie keeps the first",
                 {{-0.0625f, 0, 0}, {0.0625f, 0, 0}},
                 0,
                 1,
                 Pick::Point,
                 0,
                 0,
                 true,
                 {-0.0625f, 0, 0}},
        PickCase{"edge hit is the segment point under the eye ray",
                 {{0, 0, 0}, {10, 0, 0}},
                 0,
                 1,
                 Pick::Edge,
                 6,
                 0.05f,
                 true,
                 {6, 0, 0}},
        PickCase{"edge miss", {{0, 0, 0}, {10, 0, 0}}, 0, 1, Pick::Edge, 6, 0.5f, false, kNone},
        PickCase{"edge nearest to the eye wins",
                 {{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}},
                 0,
                 1,
                 Pick::Edge,
                 5,
                 0.05f,
                 true,
                 {5, 0, 5}},
        PickCase{"part-instance pick is the edge pick",
                 {{0, 0, 0}, {10, 0, 0}},
                 0,
                 1,
                 Pick::PartInstance,
                 6,
                 0.05f,
                 true,
                 {6, 0, 0}},
        PickCase{"point on the plane does not count",
                 {{0, 0, 0}, {10, 0, 5}},
                 1,
                 1,
                 Pick::Point,
                 0,
                 0,
                 false,
                 kNone},
        PickCase{"point on the plane counts with the plane switch off",
                 {{0, 0, 0}, {10, 0, 5}},
                 1,
                 0,
                 Pick::Point,
                 0,
                 0,
                 true,
                 {0, 0, 0}},
        PickCase{"point pick offers the section crossing",
                 {{4, 0, -5}, {6, 0, 5}},
                 1,
                 1,
                 Pick::Point,
                 5,
                 0,
                 true,
                 {5, 0, 0}},
        PickCase{"edge behind the plane does not count",
                 {{0, 0, -1}, {10, 0, -1}},
                 1,
                 1,
                 Pick::Edge,
                 5,
                 0.05f,
                 false,
                 kNone},
        PickCase{"edge behind the plane counts with the plane switch off",
                 {{0, 0, -1}, {10, 0, -1}},
                 1,
                 0,
                 Pick::Edge,
                 5,
                 0.05f,
                 true,
                 {5, 0, -1}},
        PickCase{"edge cut by the plane misses on the removed side",
                 {{0, 0, -5}, {10, 0, 5}},
                 1,
                 1,
                 Pick::Edge,
                 2,
                 0.05f,
                 false,
                 kNone},
        PickCase{"edge cut by the plane hits on the kept side",
                 {{0, 0, -5}, {10, 0, 5}},
                 1,
                 1,
                 Pick::Edge,
                 8,
                 0.05f,
                 true,
                 {8, 0, 3}},
        PickCase{"section crossing, plane taken into element coordinates",
                 {{0, 0, -5}, {10, 0, 5}},
                 1,
                 1,
                 Pick::CrossSection,
                 5,
                 0,
                 true,
                 {5, 0, 0}},
        PickCase{"an end on the plane is no crossing",
                 {{0, 0, 0}, {10, 0, -5}},
                 1,
                 1,
                 Pick::CrossSection,
                 0,
                 0,
                 false,
                 kNone}),
    [](const ::testing::TestParamInfo<PickCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// A three-point polyline with a header whose fields all differ from the defaults.
std::unique_ptr<ZelPolyLine> Sample() {
    auto line = std::make_unique<ZelPolyLine>();
    line->BeginPolyLine(0, 0);
    line->AddPolyLinePoint(1, 2, 3);
    line->SetLineStipple(zelStippleDashed);
    line->AddPolyLinePoint(4, 5, 6);
    line->SetLineStipple(-2);
    line->AddPolyLinePoint(7, 8, 9);
    line->EndPolyLine();
    line->SwitchWireFrameVisibility(0);
    line->transparency = 0.5f;
    line->zoomFactor = 2.5f;
    line->sectionOn = 1;
    line->shadeMode = ZelHiddenLines;
    line->externalColor[1] = 0.25f;
    return line;
}

TEST_F(PolyLine, GeometryAndRecordRoundTrip) {
    auto written = Sample();
    EXPECT_EQ(written->GeometrySize(), 209);
    const std::vector<uint8_t> geometry = Geometry(*written);
    // Each point: x, y, z as floats, then the code byte.
    EXPECT_EQ(At<float>(geometry, 170 + 13), 4.0f);
    EXPECT_EQ(At<float>(geometry, 170 + 13 + 8), 6.0f);
    EXPECT_EQ(geometry[170 + 12], 0);
    EXPECT_EQ(geometry[170 + 13 + 12], 1);
    EXPECT_EQ(geometry[170 + 26 + 12], 0xFE);

    // The record: current code, point count, wire-frame visible, building flag.
    const std::vector<uint8_t> record = Record(*written);
    ASSERT_EQ(record.size(), 13u);
    EXPECT_EQ(record[0], 0xFE);
    EXPECT_EQ(At<int32_t>(record, 1), 3);
    EXPECT_EQ(At<int32_t>(record, 5), 0);
    EXPECT_EQ(At<int32_t>(record, 9), 0);

    // Through the archive as an object of its own class, then its geometry.
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar.WriteObject(written.get());
    }
    stream.Rewind();
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<ZelPolyLine> read(ar.ReadObjectAs<ZelPolyLine>());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stippleCode, -2);
    EXPECT_EQ(read->pointCount, 3u);
    EXPECT_EQ(read->arrayCount, 3);
    EXPECT_EQ(read->wireFrameVisible, 0);
    EXPECT_EQ(read->building, 0);
    EXPECT_EQ(read->GeometrySize(), 209);

    std::vector<uint8_t> bytes = geometry;
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    read->ReadGeometry(buffer, offset);
    EXPECT_EQ(offset, 209u);
    EXPECT_EQ(Points(*read), Points(*written));
    EXPECT_EQ(read->transparency, 0.5f);
    EXPECT_EQ(read->zoomFactor, 2.5f);
    EXPECT_EQ(read->sectionOn, 1);
    EXPECT_EQ(read->shadeMode, 4);
    EXPECT_EQ(read->externalColor[1], 0.25f);
    EXPECT_TRUE(read->boxMax.IsEqual(ZelPoint(7, 8, 9)));
}

// The 162-byte header of format version 4: no transparency and zoom factor, the rest moved up.
std::vector<uint8_t> ToVersion4(const std::vector<uint8_t>& v5) {
    std::vector<uint8_t> v4 = v5;
    v4.erase(v4.begin() + 144, v4.begin() + 152);
    return v4;
}

TEST_F(PolyLine, Version4HeaderIsShorter) {
    auto written = Sample();
    std::vector<uint8_t> bytes = ToVersion4(Geometry(*written));
    auto read = LoadRecord<ZelPolyLine>(Record(*written));
    read->fileVersion = 4;
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    read->ReadGeometry(buffer, offset);
    EXPECT_EQ(offset, 162u + 39u);
    EXPECT_EQ(Points(*read), Points(*written));
    EXPECT_EQ(read->sectionOn, 1);
    EXPECT_EQ(read->shadeMode, 4);
    // Kept from construction.
    EXPECT_EQ(read->transparency, 0.99f);
    EXPECT_EQ(read->zoomFactor, 1.0f);
}

TEST_F(PolyLine, DamagedGeometryIsTheArchivesError) {
    auto written = Sample();
    const std::vector<uint8_t> good = Geometry(*written);
    struct Case {
        const char* name;
        int32_t fileVersion;
        int32_t count; // from the archive record
        std::vector<uint8_t> bytes;
        size_t offset;
    };
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 100);
    const std::vector<Case> cases = {
        {"cut in the header", 5, 3, {good.begin(), good.begin() + 100}, 0},
        {"cut in the last point", 5, 3, {good.begin(), good.end() - 1}, 0},
        {"count larger than the points", 5, 4, good, 0},
        {"count far beyond the block", 5, 0x7FFFFFFF, longer, 0},
        {"version-4 entry read as version 5", 5, 3, ToVersion4(good), 0},
        {"offset past the end", 5, 0, good, good.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelPolyLine read;
        read.pointCount = static_cast<uint32_t>(c.count);
        read.fileVersion = c.fileVersion;
        std::vector<uint8_t> bytes = c.bytes;
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = c.offset;
        try {
            read.ReadGeometry(buffer, offset);
            FAIL() << "damaged geometry read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << e.what();
        }
        // Nothing was taken from the damaged entry.
        EXPECT_EQ(offset, c.offset);
        EXPECT_TRUE(read.pointArray.empty());
        EXPECT_EQ(read.transparency, 0.99f);
    }
}

TEST_F(PolyLine, DamagedRecordIsTheArchivesError) {
    auto written = Sample();
    const std::vector<uint8_t> good = Record(*written);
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
    std::memcpy(negative.data() + 1, &minusOne, 4);
    cases.push_back({"negative count", negative, CArchiveException::generic});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.bytes.size()));
        try {
            LoadRecord<ZelPolyLine>(c.bytes);
            FAIL() << "damaged record read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
    }
}

TEST_F(PolyLine, CountsThatDoNotMatchThePointsAreNotWritten) {
    // A record read without its geometry holds no points yet, and a count beyond the record's
    // 32-bit field cannot be stored.
    auto recordOnly = LoadRecord<ZelPolyLine>(Record(*Sample()));
    std::vector<uint8_t> bytes(1000);
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    EXPECT_THROW(recordOnly->WriteGeometry(buffer, offset), CArchiveException);
    EXPECT_EQ(offset, 0u);

    ZelPolyLine huge;
    huge.pointCount = 0x80000000u;
    EXPECT_EQ(huge.GeometrySize(), 170 + 13 * int64_t(0x80000000));
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    EXPECT_THROW(huge.Serialize(ar), CArchiveException);
    EXPECT_TRUE(stream.Bytes().empty());
}

TEST_F(PolyLine, PointsStillBeingBuiltAreWrittenInChainOrder) {
    ZelPolyLine line;
    line.BeginPolyLine(0, 0);
    line.AddPolyLinePoint(1, 0, 0);
    line.AddPolyLinePoint(2, 0, 0);
    line.PrependPoint(0, 0, 0);
    const std::vector<uint8_t> geometry = Geometry(line);
    ASSERT_EQ(geometry.size(), 170u + 39u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At<float>(geometry, 170 + 13 * i), static_cast<float>(i));
    }
}

} // namespace
