// Picks through ISceneGraph, as the viewer makes them on every mouse move: a top view whose
// world x and y map to the screen scaled by 0.1.
#include "scenegraph/tests/com/ComFixture.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Every pick here looks straight down the z axis, so the x and y of the world point under the
// cursor decide what is hit, and the z only matters when two things lie on top of each other.
class Picking : public SceneGraphCom {
protected:
    // The request of a pick straight down from 100 above world (x, y).
    struct Request {
        float eye[3];
        float view[3] = {0, 0, -1};
        // The matrix scales x and y by 0.1 and leaves z and w alone, which is why At divides the
        // world coordinates by 10 to get the cursor position.
        double matrix[16] = {0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float x, y;
        float diagonal = 900;
    };
    // For example, At(50, 50) puts the eye at (50, 50, 100) and the cursor at (5, 5).
    static Request At(float x, float y) {
        Request r;
        r.eye[0] = x;
        r.eye[1] = y;
        r.eye[2] = 100;
        r.x = x / 10;
        r.y = y / 10;
        return r;
    }
    // A part holding a polyline through the points, placed by a new instance under `parent`.
    LONG PolyLinePart(LONG parent, const std::vector<std::array<float, 3>>& points) {
        // The instance is placed under the parent before the polyline is built, so the pick sees
        // the geometry through the parent's transform.
        LONG part = 0, inst = 0, err = 0;
        m_sg->CreatePart(&part);
        m_sg->CreatePartInstance(&inst);
        EXPECT_EQ(m_sg->SetPart(inst, part, &err), S_OK);
        EXPECT_EQ(Attach(inst, parent).first, 1);
        EXPECT_EQ(m_sg->BeginPolyLine(part, &err), S_OK);
        for (auto p : points) {
            EXPECT_EQ(m_sg->AddPolyLinePoint(part, p.data(), &err), S_OK);
        }
        EXPECT_EQ(m_sg->EndPolyLine(part, &err), S_OK);
        return inst;
    }
};

// The five points lie on a circle of radius 10 centred on the origin, from 0 to 40 degrees. The
// parent lifts them by 7 in z, so the centre and the points come back in world coordinates with z
// = 7.
TEST_F(Picking, ArcCrossesAsATaskMemoryBlock) {
    const LONG moved = NewAssembly();
    ASSERT_EQ(Attach(moved, RootNodeID).first, 1);
    LONG err = 0;
    ASSERT_EQ(m_sg->Translate(moved, 0, 0, 7, &err), S_OK);
    std::vector<std::array<float, 3>> arc;
    for (int k = 0; k < 5; ++k) {
        const double a = k * 10.0 * std::numbers::pi / 180.0;
        arc.push_back(
            {static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0.0f});
    }
    const LONG inst = PolyLinePart(moved, arc);

    // At 15 degrees the cursor falls between the second point (10 degrees) and the third (20
    // degrees), on the circle and just outside the chord that joins them.
    const double mid = 15.0 * std::numbers::pi / 180.0;
    Request r = At(static_cast<float>(10 * std::cos(mid)), static_cast<float>(10 * std::sin(mid)));
    LONG picked = 0, node = 0;
    float point[3] = {}, centre[3] = {};
    float* list = nullptr;
    ASSERT_EQ(m_sg->PickArc(r.eye, r.view, r.matrix, r.x, r.y, r.diagonal, &picked, point, centre,
                            &list, &node, &err),
              S_OK);
    EXPECT_EQ(err, 1);
    ASSERT_EQ(picked, 1);
    EXPECT_EQ(node, inst);
    EXPECT_NEAR(centre[2], 7.0f, 1e-5f) << "the parent's translation is included";
    ASSERT_NE(list, nullptr);
    // list[0] holds the point count as a float, and ceil makes the count of 5 whole before it is
    // compared. The first point is (10, 0, 7): list[1] is its x and list[3] its z.
    EXPECT_EQ(std::ceil(list[0]), 5.0f);
    EXPECT_FLOAT_EQ(list[1], 10.0f);
    EXPECT_FLOAT_EQ(list[3], 7.0f);
    // 72 bytes: the count, five points and 8 bytes without data.
    EXPECT_EQ(list[16], 0.0f);
    EXPECT_EQ(list[17], 0.0f);
    // The list comes from the task allocator, so the caller frees it with CoTaskMemFree.
    CoTaskMemFree(list);
}

// The rectangle is 4 wide and 1 high. At(4, 0.5) puts the cursor on the middle of its short side
// at x = 4.
TEST_F(Picking, AMissLeavesEveryOutputAsItWas) {
    PolyLinePart(RootNodeID, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}});
    // Over empty background, and over a rectangle, which has a segment under the cursor but no
    // arc and no straight run through a short side.
    for (const Request& r : {At(50, 50), At(4, 0.5f)}) {
        LONG picked = 9, node = 42, err = 0;
        float point[3] = {-1, -1, -1}, centre[3] = {-2, -2, -2}, start[3] = {-3, -3, -3},
              end[3] = {-4, -4, -4};
        float sentinel = 0;
        // The list points at a local sentinel, so writing either a new pointer or null would be
        // seen when the pointer is compared afterwards.
        float* list = &sentinel;
        ASSERT_EQ(m_sg->PickArc(const_cast<float*>(r.eye), const_cast<float*>(r.view),
                                const_cast<double*>(r.matrix), r.x, r.y, r.diagonal, &picked, point,
                                centre, &list, &node, &err),
                  S_OK);
        EXPECT_EQ(picked, 0);
        EXPECT_EQ(err, 1);
        EXPECT_EQ(list, &sentinel);
        EXPECT_EQ(node, 42);
        EXPECT_EQ(point[0], -1.0f);
        EXPECT_EQ(centre[0], -2.0f);
        // picked is reset so that PickSegment has to write the 0 itself rather than pass on
        // PickArc's.
        picked = 9;
        ASSERT_EQ(m_sg->PickSegment(const_cast<float*>(r.eye), const_cast<float*>(r.view),
                                    const_cast<double*>(r.matrix), r.x, r.y, r.diagonal, &picked,
                                    point, start, end, &node, &err),
                  S_OK);
        EXPECT_EQ(picked, 0);
        EXPECT_EQ(point[0], -1.0f);
        EXPECT_EQ(start[0], -3.0f);
        EXPECT_EQ(end[0], -4.0f);
        EXPECT_EQ(node, 42);
    }
}

// Both instances show the same part, and the front one is lifted by 10 toward the eye at z = 100.
// The pick at (2, 0), the segment's end b, must name the front instance and report the point with
// that instance's z of 10.
TEST_F(Picking, TheFrontInstanceOfASharedPartWins) {
    LONG part = 0, back = 0, front = 0, err = 0;
    m_sg->CreatePart(&part);
    m_sg->CreatePartInstance(&back);
    ASSERT_EQ(m_sg->SetPart(back, part, &err), S_OK);
    ASSERT_EQ(Attach(back, RootNodeID).first, 1);
    m_sg->CreatePartInstance(&front);
    ASSERT_EQ(m_sg->SetPart(front, part, &err), S_OK);
    ASSERT_EQ(Attach(front, RootNodeID).first, 1);
    ASSERT_EQ(m_sg->Translate(front, 0, 0, 10, &err), S_OK);
    float a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    ASSERT_EQ(m_sg->BeginPolyLine(part, &err), S_OK);
    m_sg->AddPolyLinePoint(part, a, &err);
    m_sg->AddPolyLinePoint(part, b, &err);
    ASSERT_EQ(m_sg->EndPolyLine(part, &err), S_OK);

    Request r = At(2, 0);
    LONG picked = 0, node = 0;
    float point[3] = {};
    ASSERT_EQ(m_sg->PickPoint(r.eye, r.matrix, r.x, r.y, r.diagonal, &picked, point, &node, &err),
              S_OK);
    ASSERT_EQ(picked, 1);
    EXPECT_EQ(node, front);
    EXPECT_EQ(point[2], 10.0f);
    EXPECT_EQ(point[0], 2.0f);
}

} // namespace
