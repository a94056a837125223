// What only the polyline has: prepending, stipple codes, and points still being built written
// in chain order. What it shares with the point set is tested over both in PointElementTests.
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/elements/ZelPolyLine.h"

#include "scenegraph/tests/unit/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Puts the process-wide tolerance and angle back after every test.
class PolyLine : public ElementTest {};

template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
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
