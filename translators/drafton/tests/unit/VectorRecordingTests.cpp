// The recording of the vectoriser's calls: replayed, a taker sees what it would have seen
// directly, bit for bit, across chunk boundaries.
#include "translators/drafton/VectorRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using cadkit::Point3;

// Writes every call it takes as a line of text, points by their bits.
class CallLog final : public cadkit::VectorTaker {
public:
    void entityBegins(const cadkit::EntityNotice& n) override {
        lines.push_back("entity layer " + std::to_string(n.layer) + " visible " +
                        std::to_string(n.visible) + " depth " + std::to_string(n.depth));
    }
    void colorChanges(int colorIndex) override {
        lines.push_back("colour " + std::to_string(colorIndex));
    }
    void polyline(const cadkit::PolylineRecord& r) override {
        lines.push_back("polyline closed " + std::to_string(r.closed) + " colour " +
                        std::to_string(r.colorIndex) + Points(r.points, r.count));
    }
    void face(const cadkit::FaceRecord& r) override {
        lines.push_back("face filled " + std::to_string(r.filled) + " colour " +
                        std::to_string(r.colorIndex) + Points(r.points, r.count) + " normals" +
                        Points(r.normals, r.normalCount));
    }
    std::vector<std::string> lines;

private:
    static std::string Points(const Point3* p, size_t count) {
        std::string text = " " + std::to_string(count) + (p == nullptr ? " none" : ":");
        if (p == nullptr)
            return text;
        for (size_t i = 0; i < count; ++i)
            for (double v : {p[i].x, p[i].y, p[i].z}) {
                uint64_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                text += " " + std::to_string(bits);
            }
        return text;
    }
};

// Plays the same calls into any taker.
void Play(cadkit::VectorTaker& taker, size_t longRun) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Point3> square = {{0, 0, 0}, {1, 0, -0.0}, {1, 1, 1e-300}, {0, 1, nan}};
    const std::vector<Point3> normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6, 0.8, 0}};
    std::vector<Point3> run(longRun);
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = {static_cast<double>(i), 0.5 * static_cast<double>(i), 1.0 / (1.0 + i)};

    cadkit::EntityNotice hidden;
    hidden.layer = 5;
    hidden.visible = false;
    hidden.depth = 2;
    taker.entityBegins(hidden);
    taker.entityBegins(cadkit::EntityNotice{});
    taker.colorChanges(42);
    taker.polyline({square.data(), 3, true, 1});
    taker.polyline({nullptr, 2, false, 7});
    taker.polyline({run.data(), run.size(), false, 255});
    taker.face({square.data(), 4, true, normals.data(), 4, 3});
    taker.face({square.data(), 3, false, nullptr, 3, 9});
    taker.face({nullptr, 4, false, nullptr, 0, 7});
    taker.face({square.data(), 0, false, nullptr, 0, 7});
    for (int i = 0; i < 2000; ++i) {
        taker.entityBegins(cadkit::EntityNotice{});
        taker.face({square.data(), 4, false, nullptr, 0, i % 256});
    }
}

TEST(VectorRecordingTest, ReplayGivesTheCallsTakenBitForBit) {
    // A polyline larger than the largest chunk, one that starts a chunk of its own, and short
    // ones only.
    for (size_t longRun : {size_t{200000}, size_t{3000}, size_t{1}}) {
        SCOPED_TRACE(longRun);
        CallLog direct;
        Play(direct, longRun);
        VectorRecording recording;
        Play(recording, longRun);
        CallLog replayed;
        int chunks = 0;
        recording.ReplayInto(replayed, [&] { ++chunks; });
        EXPECT_EQ(replayed.lines, direct.lines);
        EXPECT_GT(chunks, 1);
        EXPECT_TRUE(recording.Empty());
    }
}

// What a recording for a single-precision taker gives back: polylines and faces of up to four
// corners as the doubles of their floats (normals too), larger faces bit for bit, across chunks.
TEST(VectorRecordingTest, SinglePrecisionKeepsFloatsButForLargeFaces) {
    const double tenth = 0.1, tenthAsFloat = 0.100000001490116119384765625;
    struct Case {
        const char* name;
        bool face;
        size_t corners;
        double expectedX;       // of every point, from x = 0.1
        double expectedNormalX; // of every normal, from x = 0.6
    };
    const double sixTenths = 0.6, sixTenthsAsFloat = 0.60000002384185791015625;
    const Case cases[] = {
        {"polyline of two points", false, 2, tenthAsFloat, 0},
        {"long polyline", false, 100000, tenthAsFloat, 0},
        {"triangle", true, 3, tenthAsFloat, sixTenthsAsFloat},
        {"quad", true, 4, tenthAsFloat, sixTenthsAsFloat},
        {"pentagon kept exact", true, 5, tenth, sixTenths},
    };
    VectorRecording recording(VectorRecording::Precision::single);
    for (const Case& c : cases) {
        const std::vector<Point3> points(c.corners, Point3{tenth, 1e-300, -0.0});
        const std::vector<Point3> normals(c.corners, Point3{sixTenths, 0.8, 0.0});
        if (c.face)
            recording.face({points.data(), c.corners, true, normals.data(), c.corners, 5});
        else
            recording.polyline({points.data(), c.corners, false, 5});
    }
    struct Seen final : cadkit::VectorTaker {
        void entityBegins(const cadkit::EntityNotice&) override {}
        void colorChanges(int) override {}
        void polyline(const cadkit::PolylineRecord& r) override {
            records.push_back({r.points, r.points + r.count});
            normals.emplace_back();
        }
        void face(const cadkit::FaceRecord& r) override {
            records.push_back({r.points, r.points + r.count});
            normals.push_back({r.normals, r.normals + r.normalCount});
        }
        std::vector<std::vector<Point3>> records, normals;
    } seen;
    recording.ReplayInto(seen, {});
    ASSERT_EQ(seen.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(seen.records[i].size(), cases[i].corners);
        for (const Point3& p : seen.records[i]) {
            EXPECT_EQ(p.x, cases[i].expectedX);
            EXPECT_EQ(p.y, cases[i].face && cases[i].corners > 4 ? 1e-300 : 0.0);
            EXPECT_TRUE(std::signbit(p.z));
        }
        if (cases[i].face) {
            ASSERT_EQ(seen.normals[i].size(), cases[i].corners);
            for (const Point3& n : seen.normals[i])
                EXPECT_EQ(n.x, cases[i].expectedNormalX);
        }
    }
}

// A single-precision recording keeps what says whether a face's arrays were given.
TEST(VectorRecordingTest, SinglePrecisionKeepsMissingArrays) {
    const std::vector<Point3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    CallLog direct;
    VectorRecording recording(VectorRecording::Precision::single);
    for (cadkit::VectorTaker* taker : {static_cast<cadkit::VectorTaker*>(&direct),
                                       static_cast<cadkit::VectorTaker*>(&recording)}) {
        taker->face({nullptr, 3, true, nullptr, 0, 1});
        taker->face({square.data(), 0, false, nullptr, 0, 2});
        taker->face({square.data(), 4, false, nullptr, 4, 3});
        taker->face({square.data(), 3, true, square.data(), 3, 255});
    }
    CallLog replayed;
    recording.ReplayInto(replayed, {});
    EXPECT_EQ(replayed.lines, direct.lines);
}

TEST(VectorRecordingTest, AnEmptyRecordingReplaysNothing) {
    VectorRecording recording;
    CallLog replayed;
    int chunks = 0;
    recording.ReplayInto(replayed, [&] { ++chunks; });
    EXPECT_TRUE(replayed.lines.empty());
    EXPECT_EQ(chunks, 0);
    recording.ReplayInto(replayed, {});
}

} // namespace
