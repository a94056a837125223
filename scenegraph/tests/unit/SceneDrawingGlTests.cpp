// The scene drawn through the server's drawing methods into a real OpenGL context: the passes
// and the notes of the root, one node where it stands, polylines, point sets, mirrored
// instances, the section square, and unknown ids.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"

namespace {

const Rgb kGreen = {0, 255, 0};

class SceneDrawing : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
        float eye[3] = {Eye().x, Eye().y, Eye().z}, target[3] = {Target().x, Target().y, 0};
        sg.SetCamera(eye, target, &err);
    }
    // A new instance of a new part below `parent`; the part's id in *part.
    LONG Instance(LONG parent, LONG* part = nullptr) {
        LONG id = 0, partId = 0;
        sg.CreatePart(&partId);
        sg.CreatePartInstance(&id);
        sg.SetPart(id, partId, &err);
        sg.SetParent(id, parent, &err);
        if (part) {
            *part = partId;
        }
        return id;
    }
    LONG MeshInstance(LONG parent, const Soup& soup, short shadeMode) {
        LONG part = 0;
        const LONG id = Instance(parent, &part);
        sg.BeginTriMesh(part, &err);
        for (auto t : soup) {
            sg.AddTriangle3P(part, t.data(), &err);
        }
        sg.EndTriMesh(part, &err);
        sg.SetShadeMode(id, shadeMode, &err);
        return id;
    }
    LONG Assembly(LONG parent) {
        LONG id = 0;
        sg.CreateAssembly(&id);
        sg.SetParent(id, parent, &err);
        return id;
    }
    void Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    SceneGraph sg;
    LONG err = 0;
};

TEST_F(SceneDrawing, RootDrawsEverySurfaceThenTheNotes) {
    const LONG plate = MeshInstance(RootNodeID, Square(8.5f, 8.5f, 40.5f, 40.5f, -10), 0);
    sg.SetExternalColor(plate, 1, 0, 0, &err);
    // The glass is built first but drawn in the second pass, over the plate behind it.
    const LONG glass = MeshInstance(RootNodeID, Square(24.5f, 24.5f, 56.5f, 56.5f, 10), 0);
    sg.SetExternalColor(glass, 0, 0, 1, &err);
    sg.SetTransparency(glass, 0.5f, &err);
    LONG part = 0;
    Instance(RootNodeID, &part);
    sg.BeginPolyLine(part, &err);
    float a[3] = {4.5f, 60.5f, 0}, b[3] = {60.5f, 60.5f, 0};
    sg.AddPolyLinePoint(part, a, &err);
    sg.AddPolyLinePoint(part, b, &err);
    sg.SetPolyLineColor(part, 1, 1, 1, &err);
    sg.EndPolyLine(part, &err);
    Instance(RootNodeID, &part);
    sg.BeginPointSet(part, &err);
    float p[3] = {4, 4, 0};
    sg.AddPointSetPoint(part, p, &err);
    sg.EndPointSet(part, &err);
    // A note whose leader runs down column 4 through everything.
    float arrow[3] = {4.5f, 10.5f, 0}, text[3] = {4.5f, 50.5f, 0};
    LONG note = 0;
    sg.AddNote(arrow, text, nullptr, nullptr, nullptr, nullptr, &note);
    // The picture's black, which the red plate and the white line stand out from as they are.
    sg.SetBackgroundColor(RootNodeID, 0, 0, 0, &err);

    ASSERT_EQ(sg.Draw(RootNodeID, zelDrawNormal, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(At(16, 16), (Rgb{255, 0, 0})) << "the opaque plate";
    Near(At(32, 32), {128, 0, 128}); // the glass over the plate
    Near(At(48, 48), {0, 0, 128});
    EXPECT_EQ(At(30, 60), (Rgb{255, 255, 255})) << "the polyline";
    EXPECT_EQ(At(4, 4), (Rgb{255, 0, 0})) << "the point set's marker";
    EXPECT_EQ(At(4, 30), kGreen) << "the note's leader";
    ExpectRestoredState();

    // Drawn as a node, the plate comes without the glass, the points or the note.
    Clear();
    ASSERT_EQ(sg.Draw(plate, zelDrawNormal, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(At(32, 32), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(4, 30), kBackground) << "notes only with the root";
    EXPECT_EQ(At(4, 4), kBackground);
}

TEST_F(SceneDrawing, VertexPointsComeAfterEverySurface) {
    // The points of the wire plate behind the glass are drawn after the glass, so they are not
    // blended with it; pixel (15, 15) is the corner point's alone.
    const LONG plate = MeshInstance(RootNodeID, Square(16, 16, 40, 40, -10), 3);
    sg.SetOptionsShadeMode(plate, 2, &err);
    const LONG glass = MeshInstance(RootNodeID, Square(8.5f, 8.5f, 56.5f, 56.5f, 10), 0);
    sg.SetTransparency(glass, 0.5f, &err);
    ASSERT_EQ(sg.Draw(RootNodeID, zelDrawNormal, &err), S_OK);
    EXPECT_EQ(At(15, 15), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(41, 41), (Rgb{255, 0, 0}));

    Clear();
    sg.SetOptionsShadeMode(plate, 0, &err);
    sg.Draw(RootNodeID, zelDrawNormal, &err);
    Near(At(15, 15), {0, 108, 108}); // only the glass: no points pass without the option
}

TEST_F(SceneDrawing, ANodeIsDrawnWhereItStandsAndSimpleDrawingIgnoresItsAncestors) {
    const LONG outer = Assembly(RootNodeID);
    const LONG inner = Assembly(outer);
    sg.Translate(outer, 10, 0, 0, &err);
    sg.Translate(inner, 0, 20, 0, &err);
    const LONG plate = MeshInstance(inner, Square(4, 4, 12, 12, 0), 0);

    ASSERT_EQ(sg.Draw(plate, zelDrawNormal, &err), S_OK);
    Near(At(18, 28), Bytes(0, 0.85f, 0.85f)); // moved by both assemblies, once
    EXPECT_EQ(At(8, 8), kBackground);
    EXPECT_EQ(At(28, 48), kBackground);

    // The simple draw shows the vertices (simple shade mode 5) without the ancestors' moves.
    Clear();
    ASSERT_EQ(sg.DrawSimple(plate, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(At(12, 12), (Rgb{0, 217, 217}));
    EXPECT_EQ(Count(Bytes(0, 0.85f, 0.85f)), 4 * 4) << "four points of 2 x 2 pixels";
}

TEST_F(SceneDrawing, MirroredInstancesKeepTheirFrontFaces) {
    // Facing the viewer, and facing away; both mirrored across the plane x = 0 and moved back.
    const LONG facing =
        MeshInstance(RootNodeID, {Tri(-30.5f, 8.5f, 0, -8.5f, 8.5f, 0, -8.5f, 56.5f, 0)}, 0);
    const LONG away =
        MeshInstance(RootNodeID, {Tri(-56.5f, 8.5f, 0, -34.5f, 56.5f, 0, -34.5f, 8.5f, 0)}, 0);
    for (LONG id : {facing, away}) {
        sg.MirrorYZ(id, &err);
    }
    ASSERT_EQ(sg.Draw(RootNodeID, zelDrawNormal, &err), S_OK);
    const Rgb external = Bytes(0, 0.85f, 0.85f), internal = Bytes(0, 0.85f, 0);
    EXPECT_EQ(At(12, 12), external);
    EXPECT_EQ(At(52, 12), internal);
    ExpectRestoredState();
}

TEST_F(SceneDrawing, SectionSquareNeedsANormal) {
    MeshInstance(RootNodeID, Square(16.5f, 16.5f, 48.5f, 48.5f, 0), 0);
    float point[3] = {32, 32, 0}, none[3] = {0, 0, 0}, up[3] = {0, 0, 3};
    ASSERT_EQ(sg.DrawClipPlane(RootNodeID, point, none, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(Count(kBackground), kSize * kSize) << "no plane, nothing drawn";
    ExpectRestoredState();

    ASSERT_EQ(sg.DrawClipPlane(RootNodeID, point, up, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_NE(At(32, 32), kBackground) << "the translucent square";
    ExpectRestoredState();
}

TEST_F(SceneDrawing, UnknownIdsDrawNothing) {
    MeshInstance(RootNodeID, Square(16.5f, 16.5f, 48.5f, 48.5f, 0), 0);
    float point[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    const LONG unknown = 999;
    struct Call {
        const char* name;
        HRESULT hr;
    };
    LONG errs[4] = {9, 9, 9, 9};
    const Call calls[] = {{"Draw", sg.Draw(unknown, zelDrawNormal, &errs[0])},
                          {"DrawSimple", sg.DrawSimple(unknown, &errs[1])},
                          {"DrawExplode", sg.DrawExplode(unknown, &errs[2])},
                          {"DrawClipPlane", sg.DrawClipPlane(unknown, point, up, &errs[3])}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(calls[i].name);
        EXPECT_EQ(calls[i].hr, E_FAIL);
        EXPECT_EQ(errs[i], 0);
    }
    EXPECT_EQ(Count(kBackground), kSize * kSize);
}

} // namespace
