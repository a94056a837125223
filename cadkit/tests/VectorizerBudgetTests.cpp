// The expansion budget: what block copies draw is held to it, counted in copies, entities,
// points and corners, while the block drawn itself is never cut; a cut says so and names the
// block whose copy it stopped in.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <string>

namespace cadkit {
namespace {

using test::Tags;

struct CountingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override { ++notices; }
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override {
        ++polylines;
        points += static_cast<long>(r.count);
    }
    void face(const FaceRecord& r) override {
        ++faces;
        corners += static_cast<long>(r.count);
    }
    long notices = 0, polylines = 0, points = 0, faces = 0, corners = 0;
};

Tags lines(int count) {
    Tags t;
    for (int i = 0; i < count; ++i) {
        t.insert(t.end(),
                 {{0, "LINE"}, {10, std::to_string(i)}, {11, std::to_string(i)}, {21, "1"}});
    }
    return t;
}

Tags faces(int count) {
    Tags t;
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(i);
        const std::string x1 = std::to_string(i + 1);
        t.insert(t.end(),
                 {{0, "3DFACE"}, {10, x}, {11, x1}, {12, x1}, {22, "1"}, {13, x}, {23, "1"}});
    }
    return t;
}

Tags polylineOf(int points) {
    Tags t = {{0, "LWPOLYLINE"}, {90, std::to_string(points)}};
    for (int i = 0; i < points; ++i) {
        t.insert(t.end(), {{10, std::to_string(i)}, {20, std::to_string(i % 2)}});
    }
    return t;
}

Tags block(const std::string& name, const Tags& entities) {
    Tags t = {{0, "BLOCK"}, {2, name}};
    t.insert(t.end(), entities.begin(), entities.end());
    t.push_back({0, "ENDBLK"});
    return t;
}

Tags minsert(const std::string& name, int rows, int columns) {
    return {{0, "INSERT"}, {2, name},  {70, std::to_string(columns)}, {71, std::to_string(rows)},
            {44, "200"},   {45, "200"}};
}

TEST(VectorizerBudget, BlockCopiesAreCutByWhatTheyDraw) {
    struct Case {
        const char* name;
        Tags entities;
        Tags blocks;
        long budget;
        bool cut;
        long polylines, points, faces, corners;
    } cases[] = {
        // Each copy costs 1, each of its faces 1 and 4 for its corners: 120 faces of the
        // first copy (601), then nothing.
        {"a MINSERT of a block of many faces", minsert("F", 1000, 1000), block("F", faces(150)),
         601, true, 0, 0, 120, 480},
        // A copy of one line costs 4: 250 copies.
        {"a 32767 x 32767 MINSERT of one line", minsert("S", 32767, 32767), block("S", lines(1)),
         1000, true, 250, 500, 0, 0},
        // Copies that draw nothing still end.
        {"a 32767 x 32767 MINSERT of an empty block", minsert("E", 32767, 32767), block("E", {}),
         1000, true, 0, 0, 0, 0},
        // A long polyline counts by its points, not as one copy: the first copy costs 52,
        // the second copy's polyline would pass 100 and is not drawn.
        {"three copies of a polyline of 50 points", minsert("P", 1, 3), block("P", polylineOf(50)),
         100, true, 1, 50, 0, 0},
        // What the drawn block holds itself is never cut.
        {"model space beyond the budget", lines(300), {}, 100, false, 300, 600, 0, 0},
        {"copies within the budget", minsert("S", 2, 2), block("S", lines(1)), 16, false, 4, 8, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tags before;
        if (!c.blocks.empty()) {
            before = {{0, "SECTION"}, {2, "BLOCKS"}};
            before.insert(before.end(), c.blocks.begin(), c.blocks.end());
            before.push_back({0, "ENDSEC"});
        }
        Database db;
        const ReadResult read =
            DxfReader::readBuffer(test::asciiDxf(test::withEntities(c.entities, before)), db);
        ASSERT_TRUE(read.ok) << read.error;
        CountingTaker taker;
        Viewport viewport;
        Vectorizer v(db);
        v.setMaxExpansionOutput(c.budget);
        v.draw(Database::kModelSpace, {v.addViewport(viewport, taker, 5)});
        EXPECT_EQ(v.truncated(), c.cut);
        EXPECT_EQ(taker.polylines, c.polylines);
        EXPECT_EQ(taker.points, c.points);
        EXPECT_EQ(taker.faces, c.faces);
        EXPECT_EQ(taker.corners, c.corners);
        // The cut is counted for the caller to report, with the block it stopped in.
        EXPECT_EQ(v.omissions().truncatedDraws, c.cut ? 1 : 0);
        if (c.cut) {
            EXPECT_EQ(v.omissions().truncatedBlock, c.blocks[1].second);
        }
    }
}

} // namespace
} // namespace cadkit
