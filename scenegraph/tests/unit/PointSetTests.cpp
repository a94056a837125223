#include "geometry/ZelGlobals.h"
#include "elements/ZelPointSet.h"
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
class PointSet : public ::testing::Test {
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

std::vector<Xyz> Points(const ZelPointSet& set) {
    std::vector<Xyz> out;
    for (const ZelPoint& p : set.pointArray) {
        out.push_back({p.x, p.y, p.z});
    }
    return out;
}

template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST_F(PointSet, Building) {
    struct Case {
        const char* name;
        float tolerance; // the point set's own
        std::function<void(ZelPointSet&)> build;
        std::vector<Xyz> expected;
        Corners box; // the box the element keeps
    };
    auto add = [](ZelPointSet& s, float x, float y, float z) { s.AddPointSetPoint(x, y, z); };
    const std::vector<Case> cases = {
        {"no point leaves nothing",
         1e-4f,
         [&](ZelPointSet& s) {
             s.BeginPointSet(0, 0);
             s.EndPointSet();
         },
         {},
         {{0, 0, 0}, {0, 0, 0}}},
        {"one point stays",
         1e-4f,
         [&](ZelPointSet& s) {
             s.BeginPointSet(0, 0);
             add(s, 1, 2, 3);
             s.EndPointSet();
         },
         {{1, 2, 3}},
         {{1, 2, 3}, {1, 2, 3}}},
        {"a fresh build keeps a repeated point",
         1e-4f,
         [&](ZelPointSet& s) {
             s.BeginPointSet(0, 0);
             add(s, 1, 1, 1);
             add(s, 1, 1, 1);
             add(s, -2, 0, 5);
             s.EndPointSet();
         },
         {{1, 1, 1}, {1, 1, 1}, {-2, 0, 5}},
         {{-2, 0, 1}, {1, 1, 5}}},
        {"points outside building are ignored",
         1e-4f,
         [&](ZelPointSet& s) {
             add(s, 9, 9, 9);
             s.BeginPointSet(0, 0);
             add(s, 0, 0, 0);
             s.EndPointSet();
             add(s, 9, 9, 9);
         },
         {{0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}}},
        {"a continued build drops a first point equal to the last, under its own tolerance",
         0.01f,
         [&](ZelPointSet& s) {
             s.BeginPointSet(0, 0);
             add(s, 0, 0, 0);
             add(s, 1, 0, 0);
             s.EndPointSet();
             s.BeginPointSet(0, 0);
             add(s, 1.005f, 0, 0);
             add(s, 2, 0, 0);
             s.EndPointSet();
         },
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}}},
        {"a continued build keeps a first point beyond the tolerance",
         0.01f,
         [&](ZelPointSet& s) {
             s.BeginPointSet(0, 0);
             add(s, 1, 0, 0);
             s.EndPointSet();
             s.BeginPointSet(0, 0);
             add(s, 1.02f, 0, 0);
             s.EndPointSet();
         },
         {{1, 0, 0}, {1.02f, 0, 0}},
         {{1, 0, 0}, {1.02f, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelPointTolerance = 1e-4f;
        ZelPointSet set;
        set.SetPointTolerance(c.tolerance);
        c.build(set);
        EXPECT_EQ(zelPointTolerance, 1e-4f) << "process-wide tolerance left changed";
        EXPECT_EQ(Points(set), c.expected);
        EXPECT_EQ(set.pointCount, c.expected.size());
        EXPECT_EQ(set.arrayCount, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(set.building, 0);
        EXPECT_TRUE(set.buildingList.empty());
        ExpectBox(set, c.box);
    }
}

TEST_F(PointSet, BoundsAndTransform) {
    ZelPointSet set;
    set.BeginPointSet(0, 0);
    set.AddPointSetPoint(1, 2, 3);
    set.AddPointSetPoint(-4, 5, 0);
    set.EndPointSet();
    EXPECT_EQ(set.IsWire(), 1);
    EXPECT_EQ(set.GetSurfaceArea(), 0.0);

    ZelTransform m;
    m.Scale(2, 2, 2);
    m.Translate(10, 0, 0);
    // There is no wire-frame switch for points.
    set.SwitchWireFrameVisibility(0);
    const ZelBoundBox box = set.GetBoundBox(m);
    EXPECT_EQ(box.valid, 1);
    EXPECT_FLOAT_EQ(box.xmin, 2);
    EXPECT_FLOAT_EQ(box.xmax, 12);
    EXPECT_FLOAT_EQ(box.ymin, 4);
    EXPECT_FLOAT_EQ(box.ymax, 10);
    EXPECT_FLOAT_EQ(box.zmin, 0);
    EXPECT_FLOAT_EQ(box.zmax, 6);
    EXPECT_EQ(set.boxMax.z, 3.0f) << "the stored box is the untransformed one";

    set.Transform(m);
    EXPECT_EQ(Points(set), (std::vector<Xyz>{{12, 4, 6}, {2, 10, 0}}));
    EXPECT_EQ(set.boxMin.x, 2.0f);
    EXPECT_EQ(set.boxMax.z, 6.0f);
}

// The polyline's orthographic top view: screen = world x, y divided by 10, tolerance 0.1 in
// world x and y, the eye 100 above the cursor, the plane z = 0 with its kept side above.
struct PickCase {
    const char* name;
    std::vector<ZelPoint> world;
    int sectionOn;
    int planeSwitch;
    float cursorX, cursorY;
    bool hit;
    ZelPoint expected;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class PointSetPick : public PointSet, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PointSetPick, PickPoint) {
    const PickCase& c = GetParam();
    ZelTransform node;
    node.Translate(100, 0, 3);
    ZelPointSet set;
    set.BeginPointSet(0, 0);
    for (const ZelPoint& w : c.world) {
        ZelPoint p(w);
        p.InverseTransform(node);
        set.AddPointSetPoint(p.x, p.y, p.z);
    }
    set.EndPointSet();
    set.SetCrossSectionPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, 1));
    set.sectionOn = c.sectionOn;
    set.sectionPlaneSwitch = c.planeSwitch;

    const ZelPickRequest req = TopViewPickRequest(c.cursorX, c.cursorY);

    ZelPickResult out;
    out.x = out.y = out.z = 777;
    EXPECT_EQ(set.PickPoint(req, out, node), c.hit ? 1 : 0);
    const ZelPoint expected = c.hit ? c.expected : ZelPoint(777, 777, 777);
    EXPECT_NEAR(out.x, expected.x, 1e-4);
    EXPECT_NEAR(out.y, expected.y, 1e-4);
    EXPECT_NEAR(out.z, expected.z, 1e-4);
}

const ZelPoint kNone;

INSTANTIATE_TEST_SUITE_P(
    Cases, PointSetPick,
    ::testing::Values(
        PickCase{"hit", {{0, 0, 0}, {10, 0, 0}}, 0, 1, 10.05f, -0.05f, true, {10, 0, 0}},
        PickCase{"miss", {{0, 0, 0}, {10, 0, 0}}, 0, 1, 10.15f, 0, false, kNone},
        PickCase{
            "nearest to the eye wins", {{10, 0, 0}, {10, 0, 5}}, 0, 1, 10, 0, true, {10, 0, 5}},
        PickCase{"a tie keeps the first",
                 {{-0.0625f, 0, 0}, {0.0625f, 0, 0}},
                 0,
                 1,
                 0,
                 0,
                 true,
                 {-0.0625f, 0, 0}},
        PickCase{"a point on the plane does not count", {{0, 0, 0}}, 1, 1, 0, 0, false, kNone},
        PickCase{"a point on the plane counts with the plane switch off",
                 {{0, 0, 0}},
                 1,
                 0,
                 0,
                 0,
                 true,
                 {0, 0, 0}},
        PickCase{"no section crossing between points",
                 {{4, 0, -5}, {6, 0, 5}},
                 1,
                 1,
                 5,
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

// Three points and a header whose fields differ from the defaults.
std::unique_ptr<ZelPointSet> Sample() {
    auto set = std::make_unique<ZelPointSet>();
    set->BeginPointSet(0, 0);
    set->AddPointSetPoint(1, 2, 3);
    set->AddPointSetPoint(4, 5, 6);
    set->AddPointSetPoint(7, 8, 9);
    set->EndPointSet();
    set->transparency = 0.5f;
    set->zoomFactor = 2.5f;
    set->vertexVisible = 1;
    set->sectionOn = 1;
    set->shadeMode = ZelHiddenLines;
    return set;
}

TEST_F(PointSet, GeometryAndRecordRoundTrip) {
    auto written = Sample();
    EXPECT_EQ(written->GeometrySize(), 206);
    const std::vector<uint8_t> geometry = Geometry(*written);
    EXPECT_EQ(At<float>(geometry, 170 + 12), 4.0f);
    EXPECT_EQ(At<float>(geometry, 170 + 24 + 8), 9.0f);

    const std::vector<uint8_t> record = Record(*written);
    ASSERT_EQ(record.size(), 8u);
    EXPECT_EQ(At<int32_t>(record, 0), 3);
    EXPECT_EQ(At<int32_t>(record, 4), 0);

    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar.WriteObject(written.get());
    }
    stream.Rewind();
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<ZelPointSet> read(ar.ReadObjectAs<ZelPointSet>());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pointCount, 3u);
    EXPECT_EQ(read->arrayCount, 3);
    EXPECT_EQ(read->building, 0);

    std::vector<uint8_t> bytes = geometry;
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    read->ReadGeometry(buffer, offset);
    EXPECT_EQ(offset, 206u);
    EXPECT_EQ(Points(*read), Points(*written));
    EXPECT_EQ(read->transparency, 0.5f);
    EXPECT_EQ(read->zoomFactor, 2.5f);
    EXPECT_EQ(read->sectionOn, 1);
    EXPECT_EQ(read->shadeMode, 4);
}

TEST_F(PointSet, EntriesFollowEachOtherInOneBlock) {
    // A point set and a polyline back to back, read with the counts of their records, in
    // format 5 and with the shorter headers of format 4.
    auto set = Sample();
    ZelPolyLine line;
    line.BeginPolyLine(0, 0);
    line.AddPolyLinePoint(-1, -1, -1);
    line.AddPolyLinePoint(-2, -2, -2);
    line.EndPolyLine();
    const std::vector<uint8_t> setBytes = Geometry(*set);
    const std::vector<uint8_t> lineBytes = Geometry(line);
    auto shorten = [](const std::vector<uint8_t>& v5) {
        std::vector<uint8_t> v4 = v5;
        v4.erase(v4.begin() + 144, v4.begin() + 152);
        return v4;
    };
    for (const int32_t version : {5, 4}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> block = version == 5 ? setBytes : shorten(setBytes);
        const std::vector<uint8_t> second = version == 5 ? lineBytes : shorten(lineBytes);
        block.insert(block.end(), second.begin(), second.end());

        auto readSet = LoadRecord<ZelPointSet>(Record(*set));
        auto readLine = LoadRecord<ZelPolyLine>(Record(line));
        readSet->fileVersion = version;
        readLine->fileVersion = version;
        ZelGeometryBuffer buffer{block.data(), block.size()};
        size_t offset = 0;
        readSet->ReadGeometry(buffer, offset);
        readLine->ReadGeometry(buffer, offset);
        EXPECT_EQ(offset, block.size());
        EXPECT_EQ(Points(*readSet), Points(*set));
        ASSERT_EQ(readLine->pointArray.size(), 2u);
        EXPECT_TRUE(readLine->pointArray[1].IsEqual(ZelPoint(-2, -2, -2)));
        EXPECT_EQ(readSet->vertexVisible, 0) << "vertex visibility is not in the header";
        EXPECT_EQ(readSet->sectionOn, 1);
        EXPECT_EQ(readSet->transparency, version == 5 ? 0.5f : 0.99f);
    }
}

TEST_F(PointSet, DamagedGeometryIsTheArchivesError) {
    auto written = Sample();
    const std::vector<uint8_t> good = Geometry(*written);
    struct Case {
        const char* name;
        int32_t count; // from the archive record
        std::vector<uint8_t> bytes;
        size_t offset;
    };
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 100);
    const std::vector<Case> cases = {
        {"cut in the header", 3, {good.begin(), good.begin() + 100}, 0},
        {"cut in the last point", 3, {good.begin(), good.end() - 1}, 0},
        {"count larger than the points", 4, good, 0},
        {"count far beyond the block", 0x7FFFFFFF, longer, 0},
        {"offset past the end", 0, good, good.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record(8, 0);
        std::memcpy(record.data(), &c.count, 4);
        auto read = LoadRecord<ZelPointSet>(record);
        std::vector<uint8_t> bytes = c.bytes;
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = c.offset;
        try {
            read->ReadGeometry(buffer, offset);
            FAIL() << "damaged geometry read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << e.what();
        }
        EXPECT_EQ(offset, c.offset);
        EXPECT_TRUE(read->pointArray.empty());
        EXPECT_EQ(read->transparency, 0.99f);
    }
}

TEST_F(PointSet, DamagedRecordIsTheArchivesError) {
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
    std::memcpy(negative.data(), &minusOne, 4);
    cases.push_back({"negative count", negative, CArchiveException::generic});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.bytes.size()));
        try {
            LoadRecord<ZelPointSet>(c.bytes);
            FAIL() << "damaged record read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
    }
}

TEST_F(PointSet, CountsThatDoNotMatchThePointsAreNotWritten) {
    auto recordOnly = LoadRecord<ZelPointSet>(Record(*Sample()));
    std::vector<uint8_t> bytes(1000);
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    EXPECT_THROW(recordOnly->WriteGeometry(buffer, offset), CArchiveException);
    EXPECT_EQ(offset, 0u);

    ZelPointSet huge;
    huge.pointCount = 0x80000000u;
    EXPECT_EQ(huge.GeometrySize(), 170 + 12 * int64_t(0x80000000));
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    EXPECT_THROW(huge.Serialize(ar), CArchiveException);
    EXPECT_TRUE(stream.Bytes().empty());
}

} // namespace
