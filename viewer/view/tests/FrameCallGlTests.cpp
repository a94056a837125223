// What one frame asks of the scene graph, over view type, cut, pass and off-screen, against a
// recording double on a real GL context; and the note labels' box sizes reported back.
#include "viewer/view/tests/RecordingSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/CameraMath.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "testsupport/GlTestContext.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/panebase/PaneDrawing.h"

#include <QFont>
#include <QString>

namespace {

class Pane : public PaneDrawing {
public:
    explicit Pane(CMyKalvexDoc* doc) : doc_(doc) {}
    CMyKalvexDoc* GetDocument() const override { return doc_; }
    bool IsActivePane() const override { return true; }

private:
    CMyKalvexDoc* doc_;
};

class FrameCallTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        std::string error;
        gl_ = kxtest::GlTestContext::Create(80, 60, &error);
        if (!gl_)
            GTEST_SKIP() << error;
        doc_.m_pSceneGraph = &sg_;
    }
    void TearDown() override {
        doc_.m_pSceneGraph = nullptr;
        gl_.reset();
        ViewerFixture::TearDown();
    }

    std::unique_ptr<kxtest::GlTestContext> gl_;
    RecordingSceneGraph sg_;
    CMyKalvexDoc doc_;
};

enum Cut { kCutOff, kCutClipped, kCutTransparent };
enum Pass { kFull, kDrag, kDragDynamic };

using Calls = std::vector<std::string>;

void Append(Calls& calls, const Calls& more) {
    calls.insert(calls.end(), more.begin(), more.end());
}

// The expected calls, put together from the frame's rules one piece at a time.
Calls Expected(int type, Cut cut, Pass pass, bool offscreen) {
    Calls calls;
    if (cut != kCutOff && pass != kDrag)
        calls.push_back("SetCrossSectionPlane"); // the full objects pass places the plane
    if (type == 0 || type == 4)
        Append(calls, {"SetCamera", type == 0 ? "SetViewingType(0)" : "SetViewingType(1)",
                       "SetZoomFactor(2)"});
    else if (type != 5)
        Append(calls, {"SetCamera", "SetViewingType(1)", "SetZoomFactor(1)"});
    // Off screen the scene graph is told the picture's clear colour, not the screen's.
    calls.push_back(pass == kFull && offscreen ? "SetBackgroundColor(0.5,0.25,0.75)"
                                               : "SetBackgroundColor(0.2,0.2,0.45)");
    if (pass == kFull)
        calls.push_back("SetOptionsShadeMode(0)");
    if (type == 5) {
        calls.push_back("Draw(6)"); // the section outline, closed solids capped
    } else if (pass == kFull) {
        if (cut == kCutOff)
            calls.push_back("Draw(0)");
        else if (cut == kCutClipped)
            Append(calls, {"SwitchCrossSectionPlane(1)", "Draw(4)"}); // closed solids capped
        else
            Append(calls, {"SwitchCrossSectionPlane(0)", "Draw(0)", "DrawClipPlane"});
    } else if (pass == kDrag) {
        calls.push_back(cut == kCutClipped ? "Draw(5)" : "Draw(1)"); // simple, capped
    } else {
        calls.push_back(cut == kCutClipped ? "Draw(4)" : "Draw(0)");
        if (cut == kCutTransparent)
            calls.push_back("DrawClipPlane");
    }
    return calls;
}

TEST_F(FrameCallTest, CallsToTheSceneGraphByViewTypeCutPassAndOffscreen) {
    for (int type = 0; type <= 8; ++type) {
        for (Cut cut : {kCutOff, kCutClipped, kCutTransparent}) {
            for (Pass pass : {kFull, kDrag, kDragDynamic}) {
                for (bool offscreen : {false, true}) {
                    ResetViewerState();
                    g_bCrossSection = cut != kCutOff;
                    g_bTransparentXSection = cut == kCutTransparent;
                    g_bDynamicShading = pass == kDragDynamic;
                    Pane pane(&doc_);
                    pane.Camera().m_dViewportWidth = 80;
                    pane.Camera().m_dViewportHeight = 60;
                    pane.Camera().m_nViewType = type;
                    pane.Camera().m_fScreenZoom = 2;
                    pane.SetMotion(pass != kFull ? PaneMotion::kRotating : PaneMotion::kNone);
                    sg_.calls.clear();
                    glClearColor(0.5f, 0.25f, 0.75f, 1);
                    pane.DrawScene(offscreen, 0);
                    EXPECT_EQ(sg_.calls, Expected(type, cut, pass, offscreen))
                        << "type " << type << " cut " << cut << " pass " << pass << " offscreen "
                        << offscreen;
                }
            }
        }
    }
}

TEST_F(FrameCallTest, VertexPassWhilePickingShowsVertices) {
    struct Case {
        int picking, verticesVisible;
        const char* call;
    } cases[] = {
        {1, 1, "SetOptionsShadeMode(2)"},
        {1, 0, "SetOptionsShadeMode(0)"},
        {0, 1, "SetOptionsShadeMode(0)"},
    };
    for (const Case& c : cases) {
        g_bPickingActive = c.picking;
        g_bVerticesVisibleOnPicking = c.verticesVisible;
        Pane pane(&doc_);
        pane.Camera().m_dViewportWidth = 80;
        pane.Camera().m_dViewportHeight = 60;
        sg_.calls.clear();
        pane.DrawScene(0, 0);
        EXPECT_NE(std::find(sg_.calls.begin(), sg_.calls.end(), c.call), sg_.calls.end())
            << c.picking << c.verticesVisible;
    }
}

TEST_F(FrameCallTest, TheFramePublishesOrTakesTheSharedCamera) {
    Pane pane(&doc_);
    pane.Camera().m_dViewportWidth = 80;
    pane.Camera().m_dViewportHeight = 60;
    pane.Camera().m_dAzimuth = 12;
    pane.Camera().m_nViewType = kViewFront;
    pane.DrawScene(0, 0);
    EXPECT_EQ(g_SharedCamera.azimuth, 12);
    EXPECT_EQ(g_SharedCamera.viewType, kViewFront);
    EXPECT_EQ(g_SharedCamera.viewportWidth, 80);
    g_SharedCamera.azimuth = 77;
    g_SharedCamera.viewType = kViewIso;
    pane.DrawScene(1, 1);
    EXPECT_EQ(pane.Camera().m_dAzimuth, 77);
    EXPECT_EQ(pane.Camera().m_nViewType, kViewIso);
}

TEST_F(FrameCallTest, EmptySceneFrameAsksNoBoxAndStillDraws) {
    sg_.empty = true;
    g_bCrossSection = 1;
    Pane pane(&doc_);
    pane.Camera().m_dViewportWidth = 80;
    pane.Camera().m_dViewportHeight = 60;
    g_dXSectOffset = 5;
    pane.DrawScene(0, 0);
    EXPECT_EQ(g_dXSectOffset, 0);
    EXPECT_EQ(std::count(sg_.calls.begin(), sg_.calls.end(), "SetCrossSectionPlane"), 0);
    EXPECT_EQ(sg_.calls.back(), "Draw(4)"); // the cut is on: closed solids would be capped
}

TEST_F(FrameCallTest, TheFramesOfOneDragShareTheFirstFramesBox) {
    Pane pane(&doc_);
    pane.Camera().m_dViewportWidth = 80;
    pane.Camera().m_dViewportHeight = 60;
    // Frame by frame: the drag under way and the box readings so far.
    struct Step {
        PaneMotion motion;
        int reads;
    };
    constexpr PaneMotion kNone = PaneMotion::kNone, kRotating = PaneMotion::kRotating,
                         kPanning = PaneMotion::kPanning, kZooming = PaneMotion::kZooming;
    const Step steps[] = {
        {kNone, 1},     {kNone, 2},                     // full frames read it each time
        {kRotating, 3}, {kRotating, 3}, {kRotating, 3}, // a rotation reads it once
        {kNone, 4},                                     // the drag's end reads it again
        {kPanning, 5},  {kPanning, 5},                  // and so does the next drag
        {kZooming, 5},                                  // a zoom straight after a pan keeps it
    };
    for (const Step& step : steps) {
        pane.SetMotion(step.motion);
        pane.DrawScene(0, 0);
        EXPECT_EQ(sg_.boxReads, step.reads);
    }
}

TEST_F(FrameCallTest, ANewSectionPlaneIsSentOnlyForAScene) {
    double normal[3] = {0, 0, 2}, point[3] = {1, 2, 3};
    g_dXSectSlider = 0.5;
    g_bCrossSection = 1;
    // No view: nothing to send it through, but the plane is kept.
    ApplyCrossSectionPlane(normal, point);
    EXPECT_EQ(g_dXSectNormal[2], 1);
    EXPECT_EQ(g_dXSectPoint[1], 2);
    EXPECT_EQ(g_dXSectSlider, 0);
    EXPECT_TRUE(sg_.calls.empty());
}

TEST_F(FrameCallTest, NoteLabelsReportTheirBoxSizes) {
    // Identity matrices on a 200 x 100 window: the model origin is the window's centre.
    SetNoteTextMeasure([](const QFont&, const QString& text, int* w, int* h) {
        *w = 6 * static_cast<int>(text.size());
        *h = 13;
    });
    sg_.notes = {
        {3, {0, 0, 0}, u"hello", u"", u""},             // shown: 30 + 8 by 13 + 6
        {4, {0.5f, 0, 0}, u"hi", u"", u"", 0},          // hidden
        {5, {0, 0.5f, 0}, u"cut", u"", u"", 1, 1, 1},   // cut away by the section
        {6, {0, 0.5f, 0}, u"kept", u"x", u"", 1, 0, 1}, // not in the section
        {7, {0, 0, -2}, u"behind", u"", u"", 1},        // behind the eye in perspective
    };
    const LabelDC dc = IdentityLabelDC(200, 100);
    ProjectionState projection = dc.projection;
    projection.projection[14] = 1; // depth = z + 1: the last note lies behind
    DrawNoteLabels(nullptr, &doc_, projection, 100, kViewPerspective);
    EXPECT_EQ(sg_.calls, (Calls{"SetNoteDimXDimY(3,38,19)", "SetNoteDimXDimY(6,32,19)"}));
    sg_.calls.clear();
    DrawNoteLabels(nullptr, &doc_, projection, 100, kViewTop);
    EXPECT_EQ(sg_.calls, (Calls{"SetNoteDimXDimY(3,38,19)", "SetNoteDimXDimY(6,32,19)",
                                "SetNoteDimXDimY(7,44,19)"}));
    SetNoteTextMeasure({});
}

} // namespace
