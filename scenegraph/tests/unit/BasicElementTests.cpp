/*
 * Tests of the base element. Its fixed header is written by WriteGeometry and read back by
 * ReadGeometry in the version 5 layout and the shorter version 4 one, and the tests check its
 * defaults. They also check the static helpers used for picking and sectioning: cursor nearness,
 * kept side, hit order, screen segments, ray against box and plane, circle centre and closest
 * point. The ElementTest fixture provides the messages list the message hook fills.
 */
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "scenegraph/elements/ZelBasicElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using BasicElement = ElementTest;

// Copies sizeof(T) bytes at the offset with memcpy, so unaligned offsets are read without pointer
// casts. There is no bounds check, so offset plus sizeof(T) must lie inside bytes.
template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// An element whose every header field holds a value of its own.
void FillDistinct(ZelBasicElement& e) {
    e.sectionPoint.Set(1, 2, 3);
    e.sectionNormal.Set(0, 0.6f, 0.8f);
    e.boxMin.Set(-4, -5, -6);
    e.boxMax.Set(7, 8, 9);
    e.eye.Set(11, 12, 13);
    e.target.Set(14, 15, 16);
    e.thresholdAngle = 33.0f;
    e.pointTolerance = 0.002f;
    for (int i = 0; i < 3; ++i) {
        e.externalColor[i] = 0.1f + i * 0.01f;
        e.internalColor[i] = 0.2f + i * 0.01f;
        e.backgroundColor[i] = 0.3f + i * 0.01f;
        e.borderColor[i] = 0.4f + i * 0.01f;
        e.edgeColor[i] = 0.5f + i * 0.01f;
    }
    e.pickTolerance = 0.07f;
    e.transparency = 0.5f;
    e.zoomFactor = 2.5f;
    e.sectionOn = 1;
    e.sectionPlaneSwitch = 0;
    e.transparentSection = 1;
    e.shadeMode = ZelHiddenLines;
    e.optionsShadeMode = 2;
    e.viewingType = ZelViewAlongDirection;
}

// Checking that offset ends at kHeaderSize shows the writer fills exactly the header, no more and
// no less.
std::vector<uint8_t> Header(ZelBasicElement& e) {
    std::vector<uint8_t> bytes(ZelBasicElement::kHeaderSize);
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    e.WriteGeometry(buffer, offset);
    EXPECT_EQ(offset, bytes.size());
    return bytes;
}

// Version 4 headers have no transparency or zoom, so those two are compared only for version 5.
void ExpectSameHeaderFields(const ZelBasicElement& a, const ZelBasicElement& b,
                            bool withTransparencyAndZoom) {
    EXPECT_TRUE(a.sectionPoint.IsEqual(b.sectionPoint));
    EXPECT_TRUE(a.sectionNormal.IsEqual(b.sectionNormal));
    EXPECT_TRUE(a.boxMin.IsEqual(b.boxMin));
    EXPECT_TRUE(a.boxMax.IsEqual(b.boxMax));
    EXPECT_TRUE(a.eye.IsEqual(b.eye));
    EXPECT_TRUE(a.target.IsEqual(b.target));
    EXPECT_EQ(a.thresholdAngle, b.thresholdAngle);
    EXPECT_EQ(a.pointTolerance, b.pointTolerance);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.externalColor[i], b.externalColor[i]);
        EXPECT_EQ(a.internalColor[i], b.internalColor[i]);
        EXPECT_EQ(a.backgroundColor[i], b.backgroundColor[i]);
        EXPECT_EQ(a.borderColor[i], b.borderColor[i]);
        EXPECT_EQ(a.edgeColor[i], b.edgeColor[i]);
    }
    EXPECT_EQ(a.pickTolerance, b.pickTolerance);
    if (withTransparencyAndZoom) {
        EXPECT_EQ(a.transparency, b.transparency);
        EXPECT_EQ(a.zoomFactor, b.zoomFactor);
    }
    EXPECT_EQ(a.sectionOn, b.sectionOn);
    EXPECT_EQ(a.sectionPlaneSwitch, b.sectionPlaneSwitch);
    EXPECT_EQ(a.transparentSection, b.transparentSection);
    EXPECT_EQ(a.shadeMode, b.shadeMode);
    EXPECT_EQ(a.optionsShadeMode, b.optionsShadeMode);
    EXPECT_EQ(a.viewingType, b.viewingType);
}

// The element copies the process-wide tolerance and threshold angle when it is constructed. Its
// geometry size, 170, is just the header.
TEST_F(BasicElement, NewElementTakesTheProcessWideValuesOfItsMoment) {
    zelPointTolerance = 0.25f;
    zelThresholdAngle = 12.0f;
    ZelBasicElement e;
    EXPECT_EQ(e.pointTolerance, 0.25f);
    EXPECT_EQ(e.thresholdAngle, 12.0f);
    EXPECT_TRUE(e.eye.IsEqual(ZelPoint(10, 10, 10)));
    EXPECT_EQ(e.GeometrySize(), 170);
}

// Layout traced from the offsets: section point 0, normal 12, box min 24 and max 36, eye 48,
// target 60, angle 72, point tolerance 76, then five colour triples from 80 (edge colour at 128),
// pick tolerance 140, transparency 144, zoom 148, three int32 flags from 152, and three int16
// values at 164, 166 and 168.
TEST_F(BasicElement, HeaderHasItsFieldsAtTheirOffsets) {
    ZelBasicElement e;
    FillDistinct(e);
    const std::vector<uint8_t> h = Header(e);
    EXPECT_EQ(At<float>(h, 4), 2.0f);
    EXPECT_EQ(At<float>(h, 16), 0.6f);
    EXPECT_EQ(At<float>(h, 44), 9.0f);
    EXPECT_EQ(At<float>(h, 72), 33.0f);
    EXPECT_EQ(At<float>(h, 76), 0.002f);
    EXPECT_EQ(At<float>(h, 128), 0.5f);
    EXPECT_EQ(At<float>(h, 140), 0.07f);
    EXPECT_EQ(At<float>(h, 144), 0.5f);
    EXPECT_EQ(At<float>(h, 148), 2.5f);
    EXPECT_EQ(At<int32_t>(h, 152), 1);
    EXPECT_EQ(At<int32_t>(h, 156), 0);
    EXPECT_EQ(At<int32_t>(h, 160), 1);
    EXPECT_EQ(At<int16_t>(h, 164), 4);
    EXPECT_EQ(At<int16_t>(h, 166), 2);
    EXPECT_EQ(At<int16_t>(h, 168), 1);
}

TEST_F(BasicElement, HeaderReadsBackInBothFormats) {
    ZelBasicElement written;
    FillDistinct(written);
    const std::vector<uint8_t> current = Header(written);
    // The old header: no transparency and zoom, everything after the pick tolerance moved up.
    std::vector<uint8_t> old(current.begin(), current.begin() + 144);
    old.insert(old.end(), current.begin() + 152, current.end());
    ASSERT_EQ(old.size(), 162u);

    for (const int version : {5, 4}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = version == 5 ? current : old;
        // The extra byte checks that ReadGeometry stops at its own header's end for each version.
        bytes.push_back(0xAB); // the next element's first byte stays unread
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        ZelBasicElement read;
        read.fileVersion = version;
        size_t offset = 0;
        read.ReadGeometry(buffer, offset);
        EXPECT_EQ(offset, bytes.size() - 1);
        ExpectSameHeaderFields(read, written, version == 5);
        if (version == 4) {
            // A version 4 read fills the missing fields with 0.99 and 1.0.
            EXPECT_EQ(read.transparency, 0.99f);
            EXPECT_EQ(read.zoomFactor, 1.0f);
        }
    }
}

// A stored (0, 3, 4) of length 5 is read back as (0, 0.6, 0.8), while a zero normal stays zero.
TEST_F(BasicElement, StoredSectionNormalIsMadeUnitAndAZeroOneStaysZero) {
    struct Case {
        float stored[3];
        float expected[3];
    };
    const Case cases[] = {{{0, 3, 4}, {0, 0.6f, 0.8f}}, {{0, 0, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        ZelBasicElement e;
        e.sectionNormal.Set(c.stored[0], c.stored[1], c.stored[2]);
        std::vector<uint8_t> bytes = Header(e);
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = 0;
        e.ReadGeometry(buffer, offset);
        EXPECT_FLOAT_EQ(e.sectionNormal.x, c.expected[0]);
        EXPECT_FLOAT_EQ(e.sectionNormal.y, c.expected[1]);
        EXPECT_FLOAT_EQ(e.sectionNormal.z, c.expected[2]);
    }
}

TEST_F(BasicElement, HeaderCutShortIsEndOfFileAndChangesNothing) {
    ZelBasicElement written;
    FillDistinct(written);
    std::vector<uint8_t> bytes = Header(written);
    for (const int version : {5, 4}) {
        // One byte short of each layout (170 - 1 and 162 - 1). The read must throw endOfFile
        // before changing offset or any field, so the defaults (shade mode 1, eye at 10, 10, 10)
        // remain.
        const size_t length = version == 5 ? 169 : 161;
        ZelGeometryBuffer buffer{bytes.data(), length};
        ZelBasicElement read;
        read.fileVersion = version;
        size_t offset = 0;
        try {
            read.ReadGeometry(buffer, offset);
            FAIL() << "read a cut header";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(read.shadeMode, 1);
        EXPECT_TRUE(read.eye.IsEqual(ZelPoint(10, 10, 10)));
    }
}

TEST_F(BasicElement, BoundBoxIgnoresTheTransformAndIsValid) {
    ZelBasicElement e;
    e.boxMin.Set(1, 2, 3);
    e.boxMax.Set(4, 5, 6);
    ZelTransform t;
    t.Translate(100, 100, 100);
    // The box is taken from boxMin and boxMax as stored; the 100-unit translation is not applied.
    const ZelBoundBox box = e.GetBoundBox(t);
    EXPECT_EQ(box.valid, 1);
    EXPECT_EQ(box.xmin, 1.0f);
    EXPECT_EQ(box.ymax, 5.0f);
    EXPECT_EQ(box.zmax, 6.0f);
}

TEST_F(BasicElement, CursorNearnessIsStrictAndPerAxis) {
    // Diagonal 9 makes the tolerance exactly 1.
    struct Case {
        double x, y;
        bool near;
    };
    // The test is per axis and strict: (0.999, 0.999) lies about 1.41 away yet is near, while (1,
    // 0) fails because |dx| equals the tolerance and (0.5, 1.5) fails on y.
    const Case cases[] = {{0.999, 0.999, true}, {1.0, 0.0, false},  {0.0, -1.0, false},
                          {0.9, -0.9, true},    {1.0001, 0, false}, {0.5, 1.5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZelBasicElement::IsNearCursor(c.x, c.y, 0, 0, 9.0f), c.near) << c.x << " " << c.y;
    }
}

TEST_F(BasicElement, SectionSideCountsOnlyStrictlyKeptPoints) {
    struct Case {
        int32_t on, planeSwitch;
        float z;
        bool counts;
    };
    // The plane is z = 2 facing +z. With both flags on, only points strictly above count, so a
    // point on the plane does not. With either flag at 0, a point below the plane counts.
    const Case cases[] = {{1, 1, 0.0f, false},
                          {1, 1, 0.1f, true},
                          {1, 1, -0.1f, false},
                          {1, 0, -0.1f, true},
                          {0, 1, -0.1f, true}};
    ZelBasicElement e;
    e.SetCrossSectionPlane(ZelPoint(0, 0, 2), ZelUnitVector(0, 0, 1));
    for (const Case& c : cases) {
        e.sectionOn = c.on;
        e.sectionPlaneSwitch = c.planeSwitch;
        EXPECT_EQ(e.IsOnKeptSide(ZelPoint(5, 5, 2 + c.z)), c.counts)
            << c.on << c.planeSwitch << " " << c.z;
    }
}

TEST_F(BasicElement, FirstOfEqualHitsWins) {
    // Only a strictly smaller distance replaces the current hit, so of two equal hits the first
    // one found stays.
    EXPECT_TRUE(ZelBasicElement::IsNearerHit(5.0f, ZelBasicElement::kNoHit));
    EXPECT_TRUE(ZelBasicElement::IsNearerHit(4.0f, 5.0f));
    EXPECT_FALSE(ZelBasicElement::IsNearerHit(5.0f, 5.0f));
}

TEST_F(BasicElement, ScreenSegmentHitAcceptsItsParameterRange) {
    // Identity projection: screen coordinates are world x and y. Tolerance 1 (diagonal 9).
    const ZelTransform identity;
    struct Case {
        ZelPoint a, b;
        float sx, sy;
        bool hit;
        float x, y;
    };
    const float inside = 0.5e-6f;
    // Parameter tolerance, traced: on the length-10 segment, x = -5e-6 is t = -5e-7 and hits,
    // while x = -2e-5 is t = -2e-6 and misses. The length-1 cases bracket t = 1 the same way.
    // Distance 1 equal to the tolerance misses. A hit returns the foot of the perpendicular, such
    // as (5, 0) for (5, 0.5).
    const Case cases[] = {
        // horizontal on the screen
        {{0, 0, 0}, {10, 0, 5}, 5, 0.5f, true, 5, 0},
        {{0, 0, 0}, {10, 0, 0}, -10 * inside, 0.5f, true, -10 * inside, 0},
        {{0, 0, 0}, {10, 0, 0}, -20e-6f, 0.5f, false, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, 1.0000005f, 0.5f, true, 1.0000005f, 0},
        {{0, 0, 0}, {1, 0, 0}, 1.000002f, 0.5f, false, 0, 0},
        {{0, 0, 0}, {10, 0, 0}, 5, 1.0f, false, 0, 0},
        // vertical
        {{2, 0, 0}, {2, 4, 0}, 2.5f, 1, true, 2, 1},
        {{2, 0, 0}, {2, 4, 0}, 3.0f, 1, false, 0, 0},
        // slanted: the foot of the perpendicular from (0, 2) on y = x is (1, 1)
        {{0, 0, 0}, {4, 4, 0}, 0, 2, false, 0, 0},
        {{0, 0, 0}, {4, 4, 0}, 0.5f, 1.5f, true, 1, 1},
        // seen end-on: no direction on the screen
        {{1, 1, 0}, {1, 1, 5}, 1, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        float x = -99, y = -99, z = -99;
        const bool hit =
            ZelBasicElement::ScreenSegmentHit(c.a, c.b, identity, c.sx, c.sy, 9.0f, x, y, z);
        EXPECT_EQ(hit, c.hit) << c.sx << " " << c.sy;
        if (hit) {
            EXPECT_NEAR(x, c.x, 1e-6);
            EXPECT_NEAR(y, c.y, 1e-6);
        } else {
            // On a miss the outputs keep their -99 presets.
            EXPECT_EQ(x, -99.0f);
        }
    }
}

TEST_F(BasicElement, RayHitsBoxWithinItsWideningOnly) {
    ZelBoundBox box;
    box.xmin = 0, box.xmax = 1, box.ymin = 0, box.ymax = 1, box.zmin = 0, box.zmax = 1;
    box.valid = 1;
    struct Case {
        ZelPoint origin;
        ZelVector direction;
        bool hit;
    };
    // The box is widened by a margin between the two edge cases: 5e-5 outside still hits and 2e-4
    // misses. The whole line counts, so an origin below the box moving away still hits, and a zero
    // direction never hits.
    const Case cases[] = {
        {{0.5f, 0.5f, 5}, {0, 0, -1}, true},    // through both z faces
        {{0.5f, 0.5f, -5}, {0, 0, -1}, true},   // the line, not the half line
        {{1.00005f, 0.5f, 5}, {0, 0, 1}, true}, // just outside an edge
        {{1.0002f, 0.5f, 5}, {0, 0, 1}, false}, // too far outside
        {{-5, 0.5f, 0.5f}, {1, 0, 0}, true},    // along x
        {{0.5f, -5, 0.5f}, {0, 1, 0}, true},    // along y
        {{-5, -5, -5}, {1, 1, 1}, true},        // diagonal
        {{2, 2, 2}, {1, 0, 0}, false},          // misses
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, false}, // no direction
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZelBasicElement::RayHitsBox(c.origin, c.direction, box), c.hit)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    }
}

TEST_F(BasicElement, RayPlaneCircleAndClosestPoint) {
    int inFront = -1;
    // Plane z = 2 behind an origin looking down -z... the point still comes back, flag 0.
    ZelPoint p = ZelBasicElement::IntersectRayPlane(ZelPoint(1, 1, 0), ZelVector(0, 0, -1),
                                                    ZelVector(0, 0, 1), -2.0f, inFront);
    // With normal (0, 0, 1) and d = -2 the plane is z = 2, and the point comes back even when it
    // lies behind the origin. The flag tells the two cases apart: 0 behind, 1 in front.
    EXPECT_TRUE(p.IsEqual(ZelPoint(1, 1, 2)));
    EXPECT_EQ(inFront, 0);
    p = ZelBasicElement::IntersectRayPlane(ZelPoint(1, 1, 0), ZelVector(0, 0, 1),
                                           ZelVector(0, 0, 1), -2.0f, inFront);
    EXPECT_EQ(inFront, 1);

    const ZelPoint c =
        ZelBasicElement::CircleCenter(ZelPoint(0, 0, 0), ZelPoint(2, 0, 0), ZelPoint(0, 2, 0));
    // The three points form a right triangle, so the centre is the midpoint of its hypotenuse, (1,
    // 1, 0).
    EXPECT_NEAR(c.x, 1, 1e-6);
    EXPECT_NEAR(c.y, 1, 1e-6);
    EXPECT_NEAR(c.z, 0, 1e-6);

    // Line A is the x axis; line B runs along y through (3, -5, 2): nearest point (3, 0, 2).
    float x, y, z;
    ZelBasicElement::ClosestPointToLine(ZelPoint(0, 0, 0), ZelVector(1, 0, 0), ZelPoint(3, -5, 2),
                                        ZelVector(0, 1, 0), inFront, x, y, z);
    EXPECT_NEAR(x, 3, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    EXPECT_NEAR(z, 2, 1e-6);
    EXPECT_EQ(inFront, 1);
}

TEST_F(BasicElement, MessagesGoThroughTheHook) {
    // The hook records each message as given, so the list holds exactly the one text passed.
    ZelShowMessage("Cazzo!");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cazzo!");
}

} // namespace
