// The left button coming up: the end of a drag or of the zoom window's band, else the step of
// the picking job in progress, walked through its table (core/PickingJobs.h): the vertex picks
// that advance a job, the edge dimensions' two clicks and the cuts through three vertices or one
// vertex; and the helpers the steps share.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/PaneRoster.h"
#include "viewer/view/panebase/CrossSectionPlane.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>
#include <cmath>

namespace {

// Message shown by CrossSectionThroughThreeVertices when the cross product of the two edges from
// the second picked point is shorter than 1e-7.
const char kNoPlane[] = "Error! The 3 points do not define a plane.";

// Maps a point number to one of the three picked-point globals, counting from 1: number 2 gives
// g_PickedPoint2. Callers in this file treat 0 as "no point" and test for it before calling.
float* PickedPoint(int number) {
    float* points[] = {g_PickedPoint1, g_PickedPoint2, g_PickedPoint3};
    return points[number - 1];
}

void Copy(const float from[3], float to[3]) {
    std::copy(from, from + 3, to);
}

} // namespace

// The first test can end the release at once. After that the branches run in priority order: a
// release that ends a move, then the zoom band, then a job waiting for its second press, then a
// drag, and only then a picking step.
void InteractionController::OnLButtonUp(int x, int y) {
    // A cross-section pane with no cross section switched on ignores the release entirely, so
    // motion and drag state stay as they were.
    if (m_view.Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    m_view.SetMotion(PaneMotion::kNone);
    if (HasViewHost())
        GetViewHost().SetDragName("");
    // Runs on every release that gets past the first test, whichever branch follows.
    OrthonormalizeUp(m_view.Camera());
    // Runs before m_wait is read below, so every branch sees the wait as it stands after the stale
    // one is dropped.
    DropStaleWait();
    // The flag is consumed by this one release, and nothing else happens on it.
    if (m_bReleaseEndsMove) {
        m_bReleaseEndsMove = false;
    } else if (m_wait.kind == Wait::kZoomBand) {
        // FinishZoomWindow reads the band's far corner from m_wait.bandEnd, so it must be stored
        // first.
        m_wait.bandEnd = WindowPoint{x, y};
        FinishZoomWindow();
    } else if (m_wait.kind != Wait::kNone) {
        // The first click's button-up: the job waits on for its second press.
    } else if (m_view.Drag().dragged == 1) {
        // A release after a processed move ends a drag and is never a pick.
        m_view.Drag().dragged = 0;
        // The view saved at button down is recorded as the previous view.
        m_view.SetPreviousView(m_view.Drag().buttonDownView);
        m_view.RedrawNow();
    } else {
        RunReleaseStep(x, y);
    }
    // Cleared on every branch, including those that never read it.
    m_view.Drag().dragged = 0;
}

// The mode's step gets the release first unless it is flagged releaseAfterEdgeJob. The edge step
// comes next, and the flagged mode step comes last. Any step that returns true stops the chain.
// For example, a mode step of kStraightEdgeDimension with no hovered edge returns false, so the
// edge step still gets the click.
void InteractionController::RunReleaseStep(int x, int y) {
    const StepsInProgress steps = CurrentSteps();
    if (steps.mode && !steps.mode->releaseAfterEdgeJob && RunStepPick(*steps.mode, x, y))
        return;
    if (steps.edge && RunStepPick(*steps.edge, x, y))
        return;
    if (steps.mode && steps.mode->releaseAfterEdgeJob)
        RunStepPick(*steps.mode, x, y);
}

// Returns true when the step has consumed the release and false when the next step may try. A
// kKeepVertex step consumes the click even when no vertex lies under the cursor. The two
// edge-dimension picks decline while the hover holds no edge or arc, which a negative length or
// radius signals.
bool InteractionController::RunStepPick(const PickingStep& step, int x, int y) {
    switch (step.pick) {
    case StepPick::kKeepVertex: {
        float p[3];
        if (PickVertexAt(x, y, p))
            KeepVertex(step, p);
        return true;
    }
    case StepPick::kPlaceLabel:
        CreateDimension(step.mode, x, y);
        return true;
    case StepPick::kCutThroughVertex:
        CrossSectionThroughVertex(x, y);
        return true;
    case StepPick::kNone:
        return true;
    case StepPick::kStraightEdgeDimension:
        if (m_view.Hover().edgeLength < 0)
            return false;
        StraightEdgeDimensionClick(x, y);
        return true;
    case StepPick::kArcEdgeDimension:
        if (m_view.Hover().arc.radius < 0)
            return false;
        ArcEdgeDimensionClick(x, y);
        return true;
    case StepPick::kOnPress:
        return false;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Dereferences the table's next step unchecked, so it expects the mode to have a following step.
void InteractionController::EnterNextStep(const PickingStep& step) {
    const PickingStep& next = *NextStep(step.mode);
    EnterStep(next.mode, next.picking);
    Prompt(next.prompt);
}

void InteractionController::RestartJob(const PickingStep& step) {
    EnterStep(FirstStepOfMode(step.mode)->mode, Picking::kOn);
    Prompt(RestartPromptOfMode(step.mode));
}

// ForgetVertexMarker runs first, so even a refused pick clears the hover marker.
void InteractionController::KeepVertex(const PickingStep& step, const float p[3]) {
    m_view.ForgetVertexMarker();
    // The check is per axis with a 0.00001 tolerance. For example, (1,2,3.000005) against a first
    // point of (1,2,3) counts as the same vertex and is dropped.
    if (step.refusesFirstPoint) {
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && std::fabs(p[i] - g_PickedPoint1[i]) < 0.00001f;
        if (same)
            return; // picking stays on: the step still waits for a vertex
    }
    // With point 0 the vertex is not stored, and the marker is drawn at p itself.
    const float* kept = p;
    if (step.point != 0) {
        Copy(p, PickedPoint(step.point));
        kept = PickedPoint(step.point);
    }
    MarkerEverywhere(kept);
    // Lines whose start is 0 are skipped; both ends otherwise name stored picked points.
    for (const StepLine& line : step.pickLines)
        if (line.from != 0)
            LineEverywhere(PickedPoint(line.from), PickedPoint(line.to));
    switch (step.then) {
    case AfterPick::kNextStep:
        EnterNextStep(step);
        break;
    case AfterPick::kDistance:
        DistanceResult();
        RestartJob(step);
        break;
    case AfterPick::kCoordinate:
        CoordinateResult(p);
        RestartJob(step);
        break;
    // The angle and radius results choose their own next step, since they must react to a refusal.
    case AfterPick::kAngle:
        AngleResult();
        break;
    case AfterPick::kRadius:
        RadiusResult();
        break;
    case AfterPick::kDimensionAngle:
    case AfterPick::kDimensionArc:
        CheckDimensionPoints(step);
        break;
    case AfterPick::kCrossSectionPlane:
        CrossSectionThroughThreeVertices();
        break;
    }
}

// The label step's prompt is shown first and is blanked again on refusal. Both kinds need the
// three points pairwise apart (0.001 per axis). An arc also needs them off one line, because it
// needs a circle through them.
void InteractionController::CheckDimensionPoints(const PickingStep& step) {
    const PickingStep& label = *NextStep(step.mode);
    EnterStep(step.mode, Picking::kOff);
    Prompt(label.prompt);
    const bool angle = step.then == AfterPick::kDimensionAngle;
    if (ThreePointsCoincide(g_PickedPoint1, g_PickedPoint2, g_PickedPoint3) ||
        (!angle && OnOneLine(g_PickedPoint1, g_PickedPoint2, g_PickedPoint3))) {
        kx::MessageBox(angle ? kAngleTooClose : kRadiusTooClose, "Kalvex", kx::MB_OK);
        // The job starts again at a vertex step, which shows its hover marker.
        EnterStep(FirstStepOfMode(step.mode)->mode, Picking::kOn);
        Prompt("");
    } else {
        EnterStep(label.mode);
    }
}

// Builds the plane through the centroid g, with normal (P1−P2)×(P3−P2), summed in double. For
// example, P1=(1,0,0), P2=(0,0,0) and P3=(0,1,0) give n=(0,0,1) and g=(1/3,1/3,0).
void InteractionController::CrossSectionThroughThreeVertices() {
    double g[3], a[3], c[3], n[3];
    for (int i = 0; i < 3; ++i) {
        g[i] = (static_cast<double>(g_PickedPoint1[i]) + g_PickedPoint2[i] + g_PickedPoint3[i]) / 3;
        a[i] = static_cast<double>(g_PickedPoint1[i]) - g_PickedPoint2[i];
        c[i] = static_cast<double>(g_PickedPoint3[i]) - g_PickedPoint2[i];
    }
    CrossProduct(a, c, &n[0], &n[1], &n[2]);
    // No step is entered on refusal, so picking stays on.
    if (VectorLength(n[0], n[1], n[2]) < 1e-7) {
        // The step waits for another third vertex, with its hover marker.
        kx::MessageBox(kNoPlane, "Kalvex", kx::MB_OK);
        return;
    }
    EnterStep(g_nInteractionMode, Picking::kOff);
    SwitchOnCrossSection(m_view);
    NormalizeVector(&n[0], &n[1], &n[2]);
    EnterStep(MODE_NONE);
    Prompt("");
    ApplyCrossSectionPlane(n, g);
}

// If no vertex lies under the cursor, nothing changes and the job keeps waiting. PickVertexAt
// leaves g_PickedPoint1 untouched on failure.
void InteractionController::CrossSectionThroughVertex(int x, int y) {
    if (!PickVertexAt(x, y, g_PickedPoint1))
        return;
    m_view.ForgetVertexMarker();
    EnterStep(g_nInteractionMode, Picking::kOff);
    SwitchOnCrossSection(m_view);
    double n[3] = {0, 0, 0};
    // YZ mode gives normal x (index 0), XZ mode gives y (index 1), and every other mode gives z
    // (index 2).
    n[g_nInteractionMode == MODE_XSECT_YZ ? 0 : g_nInteractionMode == MODE_XSECT_XZ ? 1 : 2] = 1;
    double point[3] = {g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2]};
    EnterStep(MODE_NONE);
    Prompt("");
    ApplyCrossSectionPlane(n, point);
}

// Handles two clicks through g_ArcEdgeDimensionStep. The first click freezes the hovered arc and
// draws it with the four picked points in every view. The second click places the label and
// creates the dimension.
void InteractionController::ArcEdgeDimensionClick(int x, int y) {
    if (g_ArcEdgeDimensionStep == EdgeDimensionStep::kEdge) {
        g_ArcEdgeDimensionStep = EdgeDimensionStep::kLabel;
        for (InteractionView* view : m_view.DocumentViews()) {
            m_view.Hover().arc.DrawAsPickPolyline(*view);
            for (const float* p : {g_PickedPoint1, g_PickedPoint2, g_PickedPoint3, g_PickedPoint4})
                view->DrawPickMarker(p[0], p[1], p[2]);
        }
        m_view.FreezeArcHighlight();
        Prompt(kPromptPositionLabel);
        return;
    }
    // The label's reference is the midpoint of g_PickedPoint2 and g_PickedPoint3, and its depth is
    // not kept.
    float reference[3];
    for (int i = 0; i < 3; ++i)
        reference[i] = (g_PickedPoint2[i] + g_PickedPoint3[i]) / 2;
    float l[3];
    // On failure the step stays kLabel, so the next click tries again.
    if (!LabelPoint(x, y, reference, false, l))
        return;
    g_ArcEdgeDimensionStep = EdgeDimensionStep::kEdge;
    float v[3];
    ViewDirection(l, v);
    const float* p1 = g_PickedPoint1;
    const float* p2 = g_PickedPoint2;
    const float* c = g_PickedPoint3;
    const float* m = g_PickedPoint4;
    auto* dim = new FKalvexArcDim;
    float placed[3];
    // A closed circle's run stops one step short of its first point: it is still the whole
    // circle.
    std::vector<float> run;
    // The hover arc's coordinates are interleaved per point. Two points give x0,y0,z0,x1,y1,z1.
    for (int i = 0; i < m_view.Hover().arc.PointCount(); ++i)
        for (const std::vector<double>* axis :
             {&m_view.Hover().arc.xs, &m_view.Hover().arc.ys, &m_view.Hover().arc.zs})
            run.push_back(static_cast<float>((*axis)[i]));
    // An open arc needs ends more than 0.01 apart and a run that does not close the circle around
    // c. Anything else becomes a full circle through p1, c and m.
    if (PointDistance(p1, p2) > 0.01f && !ArcRunClosesCircle(run, c)) {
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
    // The new dimension goes to the front of the document's object list, which then holds it.
    m_view.GetDocument()->m_graphObjList.AddHead(dim);
    m_view.MarkDocumentModified();
    m_view.ForgetVertexMarker();
    GetViewHost().AddDimensionToExplorer(dim);
    RedrawEveryView();
    Prompt(kPromptPickArcEdge);
}

// Handles two clicks through g_StraightEdgeDimensionStep. The first click draws the edge and its
// end markers and freezes the highlight. The second click stores the label in g_PickedPoint3 and
// adds a distance dimension.
void InteractionController::StraightEdgeDimensionClick(int x, int y) {
    if (g_StraightEdgeDimensionStep == EdgeDimensionStep::kEdge) {
        g_StraightEdgeDimensionStep = EdgeDimensionStep::kLabel;
        LineEverywhere(g_PickedPoint1, g_PickedPoint2);
        MarkerEverywhere(g_PickedPoint1);
        MarkerEverywhere(g_PickedPoint2);
        m_view.FreezeEdgeHighlight();
        Prompt(kPromptPositionLabel);
        return;
    }
    float reference[3];
    for (int i = 0; i < 3; ++i)
        reference[i] = (g_PickedPoint1[i] + g_PickedPoint2[i]) / 2;
    // keepDepth is true, so in an axis view the label takes the edge midpoint's depth. On failure
    // the step stays kLabel.
    if (!LabelPoint(x, y, reference, true, g_PickedPoint3))
        return;
    g_StraightEdgeDimensionStep = EdgeDimensionStep::kEdge;
    auto* dim = new FKalvexDistanceDim;
    dim->SetGeometry(g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2], g_PickedPoint2[0],
                     g_PickedPoint2[1], g_PickedPoint2[2], g_PickedPoint3[0], g_PickedPoint3[1],
                     g_PickedPoint3[2]);
    m_view.GetDocument()->m_graphObjList.AddHead(dim);
    m_view.MarkDocumentModified();
    GetViewHost().AddDimensionToExplorer(dim);
    RedrawEveryView();
    m_view.FreezeEdgeHighlight();
    Prompt(kPromptPickStraightEdge);
}

bool InteractionController::HasArea() const {
    // A pane of no size maps every point to nothing.
    return m_view.Camera().m_dViewportWidth >= 1 && m_view.Camera().m_dViewportHeight >= 1;
}

// Picks into a local first, so out is left untouched when no vertex is found. Returns 1 or 0.
int InteractionController::PickVertexAt(int x, int y, float out[3]) {
    float p[3];
    if (!HasArea() || !m_view.Picks().PickVertex(x, y, &p[0], &p[1], &p[2]))
        return 0;
    Copy(p, out);
    return 1;
}

// In perspective the point lies on the ray from the eye through the unprojected cursor, at the
// given distance. For example, eye (0,0,10), q (0,0,5) and distance 4 give (0,0,6). Iso and
// cross-section views use q as it is. Axis views overwrite the depth coordinate. Any other view
// type fails with out untouched.
bool InteractionController::ClickPoint(int x, int y, float distance, const float* depth,
                                       float out[3]) {
    if (!HasArea())
        return false;
    double q[3] = {0, 0, 0};
    const int type = m_view.Camera().m_nViewType;
    if (type == kViewPerspective) {
        if (!ScreenToWorldPerspective(m_view.Camera(), m_view.ReadSceneBox(), x, y, &q[0], &q[1],
                                      &q[2]))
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
                           ? ScreenToWorldIso(m_view.Camera(), m_view.ReadSceneBox(), x, y, &q[0],
                                              &q[1], &q[2])
                           : ScreenToWorldCrossSection(m_view.Camera(), m_view.ReadSceneBox(), x, y,
                                                       &q[0], &q[1], &q[2]);
        if (!ok)
            return false;
    } else if (const AxisPlane* plane = FindAxisPlane(type);
               plane && m_view.Picks().ScreenToWorldInAxisView(x, y, &q[0], &q[1], &q[2])) {
        // The depth coordinate comes from depth when one is given and is 0 otherwise.
        q[plane->depth] = depth ? depth[plane->depth] : 0;
    } else {
        return false;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(q[i]);
    return true;
}

// Passing the reference-to-eye distance keeps a perspective label as far from the eye as the
// reference point.
bool InteractionController::LabelPoint(int x, int y, const float reference[3], bool keepDepth,
                                       float out[3]) {
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    return ClickPoint(x, y, PointDistance(reference, eye), keepDepth ? reference : nullptr, out);
}

// The result is not normalized. It runs from the eye to the label in perspective, and from the eye
// to the camera target in iso and cross-section views. Axis views get +1 along the depth axis, and
// any other view gets the zero vector.
void InteractionController::ViewDirection(const float label[3], float out[3]) const {
    std::fill(out, out + 3, 0.0f);
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    switch (m_view.Camera().m_nViewType) {
    case kViewPerspective:
        for (int i = 0; i < 3; ++i)
            out[i] = label[i] - eye[i];
        break;
    case kViewIso:
    case kViewCrossSection:
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(m_view.Camera().m_dTarget[i]) - eye[i];
        break;
    default:
        if (const AxisPlane* plane = FindAxisPlane(m_view.Camera().m_nViewType))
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
