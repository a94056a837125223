// The left button coming up: the end of a drag or of the zoom window's band, else the step of
// the interaction mode: the vertex picks that advance a job, the edge dimensions' two clicks and
// the cross-section through three vertices or one vertex; and the helpers the steps share.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/pane/ViewHost.h"

#include <algorithm>
#include <cmath>

namespace {

const char kPickSecondVertex[] = "Pick second vertex";
const char kPickThirdVertex[] = "Pick third vertex";
const char kPositionLabel[] = "Position label";
const char kNoPlane[] = "Error! The 3 points do not define a plane.";

bool IsVertexStepMode(int mode) {
    switch (mode) {
    case 1: case 2: case 3: case 8: case 9: case 10: case 12: case 13: case 14: case 18:
    case 20: case 21: case 22: case 24: case 25: case 27: case 28: case 29: case 30:
    case 32: case 33: case 34: case 35: case 38: case 39: case 40: case 42: case 43: case 44:
    case 46: case 47: case 48:
        return true;
    default:
        return false;
    }
}

bool IsLabelMode(int mode) {
    return mode == MODE_DIMDIST_LABEL || mode == MODE_DIMX_LABEL || mode == MODE_DIMY_LABEL ||
           mode == MODE_DIMZ_LABEL || mode == MODE_DIMVERTEX_LABEL ||
           mode == MODE_DIMANGLE_LABEL || mode == MODE_DIMRADIUS_LABEL;
}

void Copy(const float from[3], float to[3]) {
    std::copy(from, from + 3, to);
}

} // namespace

void InteractionController::OnLButtonUp(int x, int y) {
    if (m_view.m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    m_view.m_bZooming = m_view.m_bRotating = m_view.m_bPanning = 0;
    if (HasViewHost())
        GetViewHost().SetDragName("");
    OrthonormalizeUp(m_view);
    DropStaleWait();
    if (m_bReleaseEndsMove) {
        m_bReleaseEndsMove = false;
    } else if (m_wait.kind == Wait::zoomBand) {
        m_wait.bandEnd = WindowPoint{x, y};
        FinishZoomWindow();
    } else if (m_wait.kind != Wait::none) {
        // The first click's button-up: the job waits on for its second press.
    } else if (m_view.m_bDragged == 1) {
        // A release after a processed move ends a drag and is never a pick.
        m_view.m_bDragged = 0;
        m_view.m_PreviousView.CopyFrom(m_view.m_ButtonDownView);
        m_view.m_bHasPreviousView = 1;
        m_view.RedrawNow();
    } else {
        RunReleaseStep(x, y);
    }
    m_view.m_bDragged = 0;
}

void InteractionController::RunReleaseStep(int x, int y) {
    const int mode = g_nInteractionMode;
    if (IsVertexStepMode(mode)) {
        if (mode == MODE_SCENE_EXTENT) {
            g_nInteractionMode = MODE_SCENE_EXTENT;
        } else if (IsLabelMode(mode)) {
            CreateDimension(mode, x, y);
        } else {
            float p[3];
            if (PickVertexAt(x, y, p))
                VertexStep(mode, p);
        }
    } else if (g_bDimensionArcEdge == 1 && m_view.m_fHoverArcRadius >= 0) {
        ArcEdgeDimensionClick(x, y);
    } else if (g_bDimensionStraightEdge == 1 && m_view.m_fHoverEdgeLength >= 0) {
        StraightEdgeDimensionClick(x, y);
    } else if (mode == MODE_XSECT_3V_FIRST || mode == MODE_XSECT_3V_SECOND ||
               mode == MODE_XSECT_3V_THIRD) {
        float p[3];
        if (PickVertexAt(x, y, p))
            VertexStep(mode, p);
    } else if (mode == MODE_XSECT_YZ || mode == MODE_XSECT_XZ || mode == MODE_XSECT_XY) {
        CrossSectionThroughVertex(x, y);
    }
}

void InteractionController::VertexStep(int mode, const float p[3]) {
    // Mode 21 refuses a second point on the first before it draws anything.
    if (mode == MODE_DIMDIST_SECOND) {
        m_view.m_bVertexMarkerShown = 0;
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && std::fabs(p[i] - g_PickedPoint1[i]) < 0.00001f;
        if (same)
            return; // picking stays on: the step still waits for a vertex
        Copy(p, g_PickedPoint2);
        g_bPickingActive = 0;
        MarkerEverywhere(g_PickedPoint2);
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        Prompt(kPositionLabel);
        g_nInteractionMode = MODE_DIMDIST_LABEL;
        return;
    }
    m_view.m_bVertexMarkerShown = 0;
    switch (mode) {
    case MODE_DIST2V_FIRST:
    case MODE_DIMDIST_FIRST:
    case MODE_DIMX_FIRST:
    case MODE_DIMY_FIRST:
    case MODE_DIMZ_FIRST:
        Copy(p, g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint1);
        g_nInteractionMode = mode + 1;
        Prompt(kPickSecondVertex);
        break;
    case MODE_DIST2V_SECOND:
        Copy(p, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint2);
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        DistanceResult();
        g_bPickingActive = 1;
        g_nInteractionMode = MODE_DIST2V_FIRST;
        Prompt("Pick first vertex");
        break;
    case MODE_VERTEX_COORD:
        MarkerEverywhere(p);
        CoordinateResult(p);
        g_bPickingActive = 1;
        g_nInteractionMode = MODE_VERTEX_COORD;
        Prompt("Pick vertex");
        break;
    case MODE_ANGLE_FIRST:
    case MODE_DIMANGLE_FIRST:
        Copy(p, g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint1);
        g_nInteractionMode = mode == MODE_ANGLE_FIRST ? MODE_ANGLE_SECOND : MODE_DIMANGLE_SECOND;
        Prompt(kPickSecondVertex);
        break;
    case MODE_ANGLE_SECOND:
    case MODE_DIMANGLE_SECOND:
        Copy(p, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint2);
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        g_nInteractionMode = mode == MODE_ANGLE_SECOND ? MODE_ANGLE_THIRD : MODE_DIMANGLE_THIRD;
        Prompt(kPickThirdVertex);
        break;
    case MODE_ANGLE_THIRD:
        Copy(p, g_PickedPoint3);
        MarkerEverywhere(g_PickedPoint3);
        LineEverywhere(g_PickedPoint2, g_PickedPoint3);
        AngleResult();
        break;
    case MODE_RADIUS_FIRST:
    case MODE_DIMRADIUS_FIRST:
        Copy(p, g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint1);
        g_nInteractionMode = mode + 1;
        Prompt("Pick second vertex on the arc");
        break;
    case MODE_RADIUS_SECOND:
    case MODE_DIMRADIUS_SECOND:
        Copy(p, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint2);
        if (mode == MODE_DIMRADIUS_SECOND)
            LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        g_nInteractionMode = mode + 1;
        Prompt("Pick third vertex on the arc");
        break;
    case MODE_RADIUS_THIRD:
        Copy(p, g_PickedPoint3);
        MarkerEverywhere(g_PickedPoint3);
        RadiusResult();
        break;
    case MODE_DIMX_SECOND:
    case MODE_DIMY_SECOND:
    case MODE_DIMZ_SECOND:
        Copy(p, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint2);
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        g_bPickingActive = 0;
        g_nInteractionMode = mode + 1;
        Prompt(kPositionLabel);
        break;
    case MODE_DIMVERTEX_PICK:
        Copy(p, g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint1);
        g_bPickingActive = 0;
        g_nInteractionMode = MODE_DIMVERTEX_LABEL;
        Prompt(kPositionLabel);
        break;
    case MODE_DIMANGLE_THIRD:
    case MODE_DIMRADIUS_THIRD: {
        Copy(p, g_PickedPoint3);
        MarkerEverywhere(g_PickedPoint3);
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        LineEverywhere(g_PickedPoint2, g_PickedPoint3);
        g_bPickingActive = 0;
        Prompt(kPositionLabel);
        const bool angle = mode == MODE_DIMANGLE_THIRD;
        if (ThreePointsCoincide(g_PickedPoint1, g_PickedPoint2, g_PickedPoint3) ||
            (!angle && OnOneLine(g_PickedPoint1, g_PickedPoint2, g_PickedPoint3))) {
            kx::MessageBox(angle ? kAngleTooClose : kRadiusTooClose, "Kalvex", kx::MB_OK);
            g_nInteractionMode = angle ? MODE_DIMANGLE_FIRST : MODE_DIMRADIUS_FIRST;
            Prompt("");
            // The job starts again at a vertex step, which shows its hover marker.
            g_bPickingActive = 1;
        } else {
            g_nInteractionMode = angle ? MODE_DIMANGLE_LABEL : MODE_DIMRADIUS_LABEL;
        }
        break;
    }
    case MODE_XSECT_3V_FIRST:
        Copy(p, g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint1);
        g_nInteractionMode = MODE_XSECT_3V_SECOND;
        Prompt(kPickSecondVertex);
        break;
    case MODE_XSECT_3V_SECOND:
        Copy(p, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint2);
        g_nInteractionMode = MODE_XSECT_3V_THIRD;
        Prompt(kPickThirdVertex);
        break;
    case MODE_XSECT_3V_THIRD: {
        Copy(p, g_PickedPoint3);
        MarkerEverywhere(g_PickedPoint3);
        double g[3], a[3], c[3], n[3];
        for (int i = 0; i < 3; ++i) {
            g[i] = (static_cast<double>(g_PickedPoint1[i]) + g_PickedPoint2[i] +
                    g_PickedPoint3[i]) / 3;
            a[i] = static_cast<double>(g_PickedPoint1[i]) - g_PickedPoint2[i];
            c[i] = static_cast<double>(g_PickedPoint3[i]) - g_PickedPoint2[i];
        }
        CrossProduct(a, c, &n[0], &n[1], &n[2]);
        if (VectorLength(n[0], n[1], n[2]) < 1e-7) {
            // The step waits for another third vertex, with its hover marker.
            kx::MessageBox(kNoPlane, "Kalvex", kx::MB_OK);
            return;
        }
        g_bPickingActive = 0;
        SwitchOnCrossSection();
        NormalizeVector(&n[0], &n[1], &n[2]);
        g_nInteractionMode = MODE_NONE;
        Prompt("");
        ApplyCrossSectionPlane(n, g);
        break;
    }
    default:
        break;
    }
}

void InteractionController::CrossSectionThroughVertex(int x, int y) {
    if (!PickVertexAt(x, y, g_PickedPoint1))
        return;
    m_view.m_bVertexMarkerShown = 0;
    g_bPickingActive = 0;
    SwitchOnCrossSection();
    double n[3] = {0, 0, 0};
    n[g_nInteractionMode == MODE_XSECT_YZ ? 0 : g_nInteractionMode == MODE_XSECT_XZ ? 1 : 2] = 1;
    double point[3] = {g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2]};
    g_nInteractionMode = MODE_NONE;
    Prompt("");
    ApplyCrossSectionPlane(n, point);
}

void InteractionController::ArcEdgeDimensionClick(int x, int y) {
    if (g_bDimArcEdgePickPending == 1) {
        g_bDimArcEdgePickPending = 0;
        for (InteractionView* view : m_view.DocumentViews()) {
            view->DrawPickPolyline(m_view.m_nHoverArcPoints, m_view.m_pHoverArcX.get(),
                                   m_view.m_pHoverArcY.get(), m_view.m_pHoverArcZ.get());
            for (const float* p : {g_PickedPoint1, g_PickedPoint2, g_PickedPoint3, g_PickedPoint4})
                view->DrawPickMarker(p[0], p[1], p[2]);
        }
        m_view.m_bArcHighlightHidden = 1;
        m_view.m_bArcHighlightShown = 0;
        Prompt(kPositionLabel);
        return;
    }
    float reference[3];
    for (int i = 0; i < 3; ++i)
        reference[i] = (g_PickedPoint2[i] + g_PickedPoint3[i]) / 2;
    float l[3];
    if (!LabelPoint(x, y, reference, false, l))
        return;
    g_bDimArcEdgePickPending = 1;
    float v[3];
    ViewDirection(l, v);
    const float* p1 = g_PickedPoint1;
    const float* p2 = g_PickedPoint2;
    const float* c = g_PickedPoint3;
    const float* m = g_PickedPoint4;
    auto* dim = new FKalvexArcDim;
    float placed[3];
    if (PointDistance(p1, p2) > 0.01f) {
        dim->IntersectPlane(p1, m, p2, l, v, placed);
        dim->SetGeometry(p1, c, p2, placed, 1);
        double pm1[3], pm2[3], pc1[3], pc2[3], a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            pm1[i] = static_cast<double>(p1[i]) - m[i];
            pm2[i] = static_cast<double>(p2[i]) - m[i];
            pc1[i] = static_cast<double>(p1[i]) - c[i];
            pc2[i] = static_cast<double>(p2[i]) - c[i];
        }
        CrossProduct(pm1, pm2, &a[0], &a[1], &a[2]);
        CrossProduct(pc1, pc2, &b[0], &b[1], &b[2]);
        NormalizeVector(&a[0], &a[1], &a[2]);
        NormalizeVector(&b[0], &b[1], &b[2]);
        // The arc runs through M the long way round when M sees the ends turn the other way.
        if (VectorLength(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 1)
            dim->m_bFlip = dim->m_bFlip ? 0 : 1;
    } else {
        dim->IntersectPlane(p1, c, m, l, v, placed);
        dim->SetGeometry(p1, c, m, placed, 1);
        dim->m_bFullCircle = 1;
    }
    m_view.GetDocument()->m_graphObjList.AddHead(dim);
    m_view.m_bVertexMarkerShown = 0;
    AddDimensionToModelExplorer(dim);
    RedrawEveryView();
    Prompt("Pick arc/circle edge");
}

void InteractionController::StraightEdgeDimensionClick(int x, int y) {
    if (g_bDimStraightEdgePickPending == 1) {
        g_bDimStraightEdgePickPending = 0;
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint2);
        m_view.m_bEdgeHighlightHidden = 1;
        m_view.m_bEdgeHighlightShown = 0;
        Prompt(kPositionLabel);
        return;
    }
    float reference[3];
    for (int i = 0; i < 3; ++i)
        reference[i] = (g_PickedPoint1[i] + g_PickedPoint2[i]) / 2;
    if (!LabelPoint(x, y, reference, true, g_PickedPoint3))
        return;
    g_bDimStraightEdgePickPending = 1;
    auto* dim = new FKalvexDistanceDim;
    dim->SetGeometry(g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2], g_PickedPoint2[0],
                     g_PickedPoint2[1], g_PickedPoint2[2], g_PickedPoint3[0], g_PickedPoint3[1],
                     g_PickedPoint3[2]);
    m_view.GetDocument()->m_graphObjList.AddHead(dim);
    AddDimensionToModelExplorer(dim);
    g_bDimensionStraightEdge = 1;
    RedrawEveryView();
    m_view.m_bEdgeHighlightHidden = 1;
    m_view.m_bEdgeHighlightShown = 0;
    Prompt("Pick straight edge");
}

bool InteractionController::HasArea() const {
    // A pane of no size maps every point to nothing.
    return m_view.m_dViewportWidth >= 1 && m_view.m_dViewportHeight >= 1;
}

int InteractionController::PickVertexAt(int x, int y, float out[3]) {
    float p[3];
    if (!HasArea() || !m_view.Picks().PickVertex(x, y, &p[0], &p[1], &p[2]))
        return 0;
    Copy(p, out);
    return 1;
}

bool InteractionController::ClickPoint(int x, int y, float distance, const float* depth,
                                       float out[3]) {
    if (!HasArea())
        return false;
    double q[3] = {0, 0, 0};
    const int type = m_view.m_nViewType;
    if (type == kViewPerspective) {
        if (!ScreenToWorldPerspective(m_view, m_view.ReadSceneBox(), x, y, &q[0], &q[1], &q[2]))
            return false;
        float eye[3];
        m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
        double d[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
        NormalizeVector(&d[0], &d[1], &d[2]);
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(eye[i] + distance * d[i]);
        return true;
    }
    if (type == kViewIso || type == kViewCrossSection) {
        const int ok = type == kViewIso
                           ? ScreenToWorldIso(m_view, m_view.ReadSceneBox(), x, y, &q[0], &q[1],
                                              &q[2])
                           : ScreenToWorldCrossSection(m_view, m_view.ReadSceneBox(), x, y, &q[0],
                                                       &q[1], &q[2]);
        if (!ok)
            return false;
    } else if (const AxisPlane* plane = FindAxisPlane(type);
               plane && m_view.Picks().ScreenToWorldInAxisView(x, y, &q[0], &q[1], &q[2])) {
        q[plane->depth] = depth ? depth[plane->depth] : 0;
    } else {
        return false;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(q[i]);
    return true;
}

bool InteractionController::LabelPoint(int x, int y, const float reference[3], bool keepDepth,
                                       float out[3]) {
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    return ClickPoint(x, y, PointDistance(reference, eye), keepDepth ? reference : nullptr, out);
}

void InteractionController::ViewDirection(const float label[3], float out[3]) const {
    std::fill(out, out + 3, 0.0f);
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    switch (m_view.m_nViewType) {
    case kViewPerspective:
        for (int i = 0; i < 3; ++i)
            out[i] = label[i] - eye[i];
        break;
    case kViewIso:
    case kViewCrossSection:
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(m_view.m_dTarget[i]) - eye[i];
        break;
    default:
        if (const AxisPlane* plane = FindAxisPlane(m_view.m_nViewType))
            out[plane->depth] = 1;
        break;
    }
}

void InteractionController::MarkerEverywhere(const float p[3]) {
    for (InteractionView* view : m_view.DocumentViews())
        view->DrawPickMarker(p[0], p[1], p[2]);
}

void InteractionController::LineEverywhere(const float a[3], const float b[3]) {
    for (InteractionView* view : m_view.DocumentViews())
        view->DrawPickLine(a[0], a[1], a[2], b[0], b[1], b[2]);
}

void InteractionController::RedrawEveryView() {
    for (InteractionView* view : m_view.DocumentViews())
        view->RedrawNow();
}

void InteractionController::Prompt(const char* text) {
    GetViewHost().ShowPrompt(text);
}
