// A placement (rotation and translation) as the scene graph's node operations: the rotations
// and mirror MovesOf gives, applied in order with the scene graph's sense (each Rotate turns
// by minus its argument, MirrorYZ negates x), give back the placement's matrix.
#include "translators/trelix/TrelixSceneBuilder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>

namespace {

using M = std::array<double, 9>;

M Mul(const M& a, const M& b) {
    M r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

// The scene graph's operations as column-vector matrices.
M SceneRotateX(double a) {
    return {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)};
}
M SceneRotateY(double a) {
    return {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)};
}
M SceneRotateZ(double a) {
    return {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
}

struct PlacementCase {
    const char* name;
    M r;
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

const double h = std::sqrt(0.5);
const PlacementCase kCases[] = {
    {"QuarterTurnAboutZ", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
    {"QuarterTurnAboutX", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    {"UpsideDown", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"StraightUpFromX", {0, 0, 1, 0, 1, 0, -1, 0, 0}},   // the second angle at +90 degrees
    {"StraightDownFromX", {0, 0, -1, 0, 1, 0, 1, 0, 0}}, // and at -90 degrees
    {"HalfQuarterAboutZThenX", {h, -0.5, 0.5, h, 0.5, -0.5, 0, h, h}},
    {"MirroredInX", {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"MirroredAndTurned", {0, 1, 0, 1, 0, 0, 0, 0, 1}},
};

class TrelixPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(TrelixPlacement, MovesRebuildTheRotation) {
    const M& want = GetParam().r;
    const double t[3] = {10, -20, 30};
    const trelix::NodeMoves moves = trelix::MovesOf(want.data(), t);
    M got = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (moves.mirror)
        got = Mul(M{-1, 0, 0, 0, 1, 0, 0, 0, 1}, got);
    got = Mul(SceneRotateX(moves.angles[0]), got);
    got = Mul(SceneRotateY(moves.angles[1]), got);
    got = Mul(SceneRotateZ(moves.angles[2]), got);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    EXPECT_EQ(moves.t[0], 10);
    EXPECT_EQ(moves.t[1], -20);
    EXPECT_EQ(moves.t[2], 30);
}

INSTANTIATE_TEST_SUITE_P(Rotations, TrelixPlacement, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
