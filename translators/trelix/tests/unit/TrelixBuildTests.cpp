// Building the scene from a checked stream: what the scene graph receives is exactly what the
// stream held, for every large mesh of a part (corners and normals read side by side), its
// polylines after them, and a part used twice built once.
#include "translators/trelix/TrelixSceneBuilder.h"
#include "translators/trelix/TrelixWire.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"

#include <gtest/gtest.h>

#include <vector>

using Kind = TrelixRecordingScene::Kind;

namespace {

// Over a megabyte of corners and normals each, as the meshes of large models are.
constexpr int kTriangles = 20000;

// Triangle t has every corner at (t, y, z) and every normal `normal`.
void AddMesh(trelix::WireWriter& w, float y, float z, const float normal[3]) {
    std::vector<float> corners, normals;
    for (int t = 0; t < kTriangles; ++t)
        for (int c = 0; c < 3; ++c) {
            corners.insert(corners.end(), {static_cast<float>(t), y, z});
            normals.insert(normals.end(), normal, normal + 3);
        }
    w.Mesh({}, corners, normals);
}

TEST(TrelixBuild, LargeMeshesArriveWhole) {
    trelix::WireWriter w;
    w.Header();
    w.BeginPart("p", 2);
    const float up[3] = {0, 0, 1}, side[3] = {0, 1, 0};
    AddMesh(w, 1, 2, up);
    AddMesh(w, 3, 4, side);
    w.Polylines({{7, 8, 9, 10, 11, 12}});
    w.FinishPart();
    w.Node(-1, trelix::NodeKind::instance, "first", {}, 0);
    w.Node(-1, trelix::NodeKind::instance, "second", {}, 0);
    w.End();
    const std::vector<char>& bytes = w.Bytes();
    ASSERT_TRUE(trelix::CheckStream(bytes).complete);

    TrelixRecordingScene scene;
    trelix::BuildScene(bytes, "model", &scene);
    ASSERT_EQ(scene.Count(Kind::part), 1);
    ASSERT_EQ(scene.Count(Kind::instance), 2);
    for (const auto& [id, node] : scene.nodes) {
        if (node.kind != Kind::part)
            continue;
        ASSERT_EQ(node.meshes.size(), 2u);
        // 3 x (0 + 1 + ... + 19999) + 9 corners x 20000 x (y + z)/3 per mesh.
        EXPECT_EQ(node.meshes[0].triangles, kTriangles);
        EXPECT_EQ(node.meshes[0].cornerSum, 600150000.0);
        EXPECT_EQ(node.meshes[0].normalSum, 60000.0);
        EXPECT_EQ(node.meshes[1].triangles, kTriangles);
        EXPECT_EQ(node.meshes[1].cornerSum, 600390000.0);
        EXPECT_EQ(node.meshes[1].normalSum, 60000.0);
        EXPECT_EQ(node.linePoints, (std::vector<float>{7, 8, 9, 10, 11, 12}));
    }
}

} // namespace
