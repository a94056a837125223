// The left button going down: the camera of the moment, then what the steps in progress say a
// press does (core/PickingJobs.h), with a camera drag unless one of them takes the press: the
// edge click reports, and the jobs whose clicks are taken by presses (the notes, 2 Points
// Distance, Zoom Window's band, Re-Center, the two-point cut), each waiting for its second press
// here.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/PaneRoster.h"
#include "viewer/view/panebase/CrossSectionPlane.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Shown by TwoPointsFirst whenever FindAxisPlane finds no plane for the view type, which ends the
// mode.
const char kNoDistanceInPerspective[] =
    "Impossible to measure distance in perspective and iso view!";
// A zoom window needs a rectangle at least this many pixels wide or high; a click alone would
// zoom into nothing.
constexpr int kMinimumZoomBand = 3;

} // namespace

void InteractionController::OnLButtonDown(int x, int y, bool ctrl, bool shift) {
    // Both flags are cleared before any early return, so nothing from the previous press carries
    // into this press's release.
    m_view.Drag().dragged = 0;
    m_bReleaseEndsMove = false;
    // A cross-section pane whose cut is off ignores presses, as OnMouseMove ignores its moves.
    if (m_view.Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    // The camera is stored before anything below can move it.
    m_view.StoreCamera(m_view.Drag().buttonDownView);
    // Stale jobs go first, so a job that a mode change ended is never completed by this press.
    DropStaleWait();
    // Every waiting job except the zoom band consumes the press here, even when it cannot place
    // it. The band's press falls through to the steps below.
    if (m_wait.kind != Wait::kNone && m_wait.kind != Wait::kZoomBand && CompleteWaitingClick(x, y))
        return;
    const StepsInProgress steps = CurrentSteps();
    // A camera drag starts only when neither the mode's step nor the two-point cut's step takes
    // the press. The edge step does not count, so an edge report can run alongside a drag.
    const bool taken = (steps.mode && TakesPress(steps.mode->press)) ||
                       (steps.twoPointCut && TakesPress(steps.twoPointCut->press));
    if (!taken)
        StartDrag(x, y, ctrl, shift);
    // The steps run in the order edge, mode, cut. A mode step that returns true keeps the cut step
    // from running.
    if (steps.edge)
        RunStepPress(*steps.edge, x, y);
    if (steps.mode && RunStepPress(*steps.mode, x, y))
        return;
    if (steps.twoPointCut)
        RunStepPress(*steps.twoPointCut, x, y);
}

bool InteractionController::RunStepPress(const PickingStep& step, int x, int y) {
    // The result is true when later steps must not run. A note or two-point press returns true
    // even when it finds no point.
    switch (step.press) {
    case StepPress::kNavigate:
        return false;
    case StepPress::kTaken:
        return false; // nothing of its own: a two-point cut waiting beside it takes its point
    case StepPress::kNoteToEdge:
        NoteToEdgeFirst(x, y);
        return true;
    case StepPress::kNoteFreehand:
        NoteFreehandFirst(x, y);
        return true;
    case StepPress::kNoteToVertex:
        NoteToVertexFirst(x, y);
        return true;
    case StepPress::kTwoPoints:
        TwoPointsFirst(x, y);
        return true;
    case StepPress::kZoomBand:
        // A fresh WaitingClick drops every field of an earlier job. The band starts as a zero-size
        // rectangle at the press, and each move then sets its end.
        m_wait = WaitingClick{};
        m_wait.kind = Wait::kZoomBand;
        m_wait.bandStart = m_wait.bandEnd = WindowPoint{x, y};
        m_view.ForgetVertexMarker();
        m_view.SetRubberBand(&m_wait.bandStart, &m_wait.bandEnd);
        return true;
    case StepPress::kReCenter:
        // With no vertex under the press ReCenter returns false, so a two-point cut waiting beside
        // it still gets the press.
        return ReCenter(x, y);
    case StepPress::kReportStraightEdge:
        // The report runs only when the hover state holds a length of 0 or more. It returns false,
        // so the mode's step and the cut step still run.
        if (m_view.Hover().edgeLength >= 0)
            m_view.ReportStraightEdgeClick();
        return false;
    case StepPress::kReportArcEdge:
        if (m_view.Hover().arc.radius >= 0)
            m_view.ReportArcEdgeClick();
        return false;
    case StepPress::kCutPoint:
        // The reset comes first because CrossSectionPoint writes the first point straight into
        // m_wait.first.
        m_wait = WaitingClick{};
        // Passing true marks a picked vertex in every view. Any other point is marked in this pane
        // only.
        CrossSectionPoint(x, y, m_wait.first, true);
        m_wait.kind = Wait::kCrossSectionPoint;
        return true;
    }
    return false;
}

void InteractionController::StartDrag(int x, int y, bool ctrl, bool shift) {
    const char* name = "Rotate";
    // Ctrl wins over Shift: holding both zooms.
    if (ctrl) {
        m_view.SetMotion(PaneMotion::kZooming);
        name = "Zoom";
    } else if (shift) {
        m_view.SetMotion(PaneMotion::kPanning);
        name = "Pan";
    } else {
        m_view.SetMotion(PaneMotion::kRotating);
        // Turning shows only where the eye can turn.
        if (m_view.Camera().m_nViewType != kViewPerspective &&
            m_view.Camera().m_nViewType != kViewIso)
            name = nullptr;
    }
    if (name && HasViewHost())
        GetViewHost().SetDragName(name);
    // The drag begins in every branch, whether or not the host showed a name.
    m_view.BeginDrag(WindowPoint{x, y});
}

bool InteractionController::CompleteWaitingClick(int x, int y) {
    // Each job returns true, placed or not. Only a note or dimension move records the outcome, in
    // m_bReleaseEndsMove, which tells the release to start nothing.
    switch (m_wait.kind) {
    case Wait::kNoteLabel:
        FinishNote(x, y);
        return true;
    case Wait::kSecondPoint:
        TwoPointsSecond(x, y);
        return true;
    case Wait::kCrossSectionPoint:
        CrossSectionSecond(x, y);
        return true;
    case Wait::kNoteMove:
        // The original loop took no other press: one that misses does nothing at all.
        m_bReleaseEndsMove = FinishNoteMove(x, y);
        return true;
    case Wait::kDimensionMove:
        m_bReleaseEndsMove = FinishDimensionMove(x, y);
        return true;
    default:
        return false;
    }
}

void InteractionController::DropStaleWait() {
    // A job is stale once the global state no longer matches it. A note label, note move or
    // dimension move goes stale when the mode differs from the one it recorded. 2 Points Distance
    // goes stale when the mode leaves MODE_DIST2P, the cut when g_bXSectFrom2Points is 0 or less,
    // and a dimension move also once its dimension is gone.
    bool stale = false;
    switch (m_wait.kind) {
    case Wait::kNoteLabel:
        stale = g_nInteractionMode != m_wait.mode;
        break;
    case Wait::kSecondPoint:
        stale = g_nInteractionMode != MODE_DIST2P;
        break;
    case Wait::kCrossSectionPoint:
        stale = g_bXSectFrom2Points <= 0;
        break;
    case Wait::kZoomBand:
        stale = g_nInteractionMode != MODE_ZOOM_WINDOW;
        break;
    case Wait::kNoteMove:
        stale = g_nInteractionMode != m_wait.mode;
        break;
    case Wait::kDimensionMove:
        stale = g_nInteractionMode != m_wait.mode || !MovedDimension();
        break;
    case Wait::kNone:
        break;
    }
    if (stale)
        m_wait = WaitingClick{};
}

bool InteractionController::CancelWaitingClick() {
    DropStaleWait();
    // The result is false only when nothing waits after the stale jobs are dropped.
    switch (m_wait.kind) {
    case Wait::kNone:
        return false;
    case Wait::kZoomBand:
        m_view.SetRubberBand(nullptr, nullptr);
        RestoreInterruptedMode();
        break;
    case Wait::kCrossSectionPoint:
        // Giving up the cut clears its flag and re-enters the current mode with picking off.
        g_bXSectFrom2Points = 0;
        EnterStep(g_nInteractionMode, Picking::kOff);
        break;
    case Wait::kNoteMove:
        Prompt("");
        // Only a To Vertex move turned picking on, so only it restores the picking it saved in
        // m_wait.picking and redraws.
        if (m_wait.move == NoteMove::kArrowToVertex) {
            // The vertices and the hover marker shown for the pick go with a redraw.
            EnterStep(g_nInteractionMode, m_wait.picking ? Picking::kOn : Picking::kOff);
            m_wait = WaitingClick{};
            m_view.ForgetVertexMarker();
            m_view.RedrawNow();
        }
        break;
    case Wait::kDimensionMove:
        Prompt("");
        break;
    // The note label and the 2 Points Distance waits both end the mode. A To Vertex note also
    // drops its hover marker and turns picking off; the others keep picking as it is.
    default: {
        const bool toVertex = m_wait.mode == MODE_NOTE_TO_VERTEX;
        if (toVertex)
            m_view.ForgetVertexMarker();
        EnterStep(MODE_NONE, toVertex ? Picking::kOff : Picking::kKeep);
        break;
    }
    }
    // Reached for every kind but kNone, so the wait always ends here.
    m_wait = WaitingClick{};
    return true;
}

bool InteractionController::NoteToEdgeFirst(int x, int y) {
    float a[3];
    // With no edge point under the press no label wait starts, although RunStepPress still reports
    // the press as taken.
    if (!HasArea() || !m_view.Picks().PickEdgePoint(x, y, &a[0], &a[1], &a[2]))
        return false;
    // A distance of -1 makes the label take the arrow point's own eye distance and depth.
    WaitForNoteLabel(MODE_NOTE_TO_EDGE, a, -1);
    return true;
}

bool InteractionController::NoteFreehandFirst(int x, int y) {
    float eye[3], target[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    for (int i = 0; i < 3; ++i)
        target[i] = static_cast<float>(m_view.Camera().m_dTarget[i]);
    // The freehand arrow point is found at the eye-to-target distance, and the label later uses
    // the same distance with depth 0.
    const float r = PointDistance(target, eye);
    float a[3];
    if (!ClickPoint(x, y, r, nullptr, a))
        return false;
    WaitForNoteLabel(MODE_NOTE_FREEHAND, a, r);
    return true;
}

bool InteractionController::NoteToVertexFirst(int x, int y) {
    float a[3];
    if (!PickVertexAt(x, y, a))
        return false;
    m_view.ForgetVertexMarker();
    // Picking is turned off once the vertex is chosen, so vertices stop showing while the label
    // waits.
    EnterStep(g_nInteractionMode, Picking::kOff);
    WaitForNoteLabel(MODE_NOTE_TO_VERTEX, a, -1);
    return true;
}

void InteractionController::WaitForNoteLabel(int mode, const float arrow[3], float distance) {
    m_view.DrawPickMarker(arrow[0], arrow[1], arrow[2]);
    m_wait = WaitingClick{};
    m_wait.kind = Wait::kNoteLabel;
    m_wait.mode = mode;
    std::copy(arrow, arrow + 3, m_wait.first);
    // A picked arrow point puts the label as far from the eye as itself and, in the axis views,
    // at its depth; a freehand one at the given distance and depth 0.
    m_wait.depthFromFirst = distance < 0;
    if (distance < 0) {
        float eye[3];
        m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
        distance = PointDistance(arrow, eye);
    }
    // The distance is kept in the job for FinishNote's ClickPoint.
    m_wait.distance = distance;
    Prompt(kPromptPositionNote);
}

void InteractionController::FinishNote(int x, int y) {
    // A copy is taken because m_wait is reset before its fields are used below.
    const WaitingClick job = m_wait;
    float t[3];
    if (!ClickPoint(x, y, job.distance, job.depthFromFirst ? job.first : nullptr, t))
        return; // the job keeps waiting for a press it can place
    m_wait = WaitingClick{};
    m_view.DrawPickMarker(t[0], t[1], t[2]);
    m_view.DrawPickLine(t[0], t[1], t[2], job.first[0], job.first[1], job.first[2]);
    // With no entry or no scene graph nothing is added, but the mode still ends below.
    const std::optional<NoteEntry> entry = GetViewHost().AskNote();
    ISceneGraph* sg = m_view.SceneGraph();
    if (entry && sg) {
        float arrow[3] = {job.first[0], job.first[1], job.first[2]};
        kx::BstrHolder title(kx::BstrFromCp1252(entry->title));
        kx::BstrHolder text(kx::BstrFromCp1252(entry->text));
        kx::BstrHolder link(kx::BstrFromCp1252(entry->hyperlink));
        kx::BstrHolder user(kx::BstrFromCp1252(g_strUserName));
        LONG id = 0, err = 0;
        // Only a note that was added is made visible as g_bMarkupsVisible says, marks the document
        // modified, redraws every view and gets an explorer entry.
        if (sg->AddNote(arrow, t, title.get(), text.get(), link.get(), user.get(), &id) == S_OK) {
            sg->SetNoteVisibility(id, g_bMarkupsVisible, &err);
            m_view.MarkDocumentModified();
            RedrawEveryView();
            GetViewHost().AddNoteToExplorer(id);
        }
    }
    // The mode ends whether or not a note was made; only a To Vertex note also forgets its marker
    // and turns picking off.
    const bool toVertex = job.mode == MODE_NOTE_TO_VERTEX;
    if (toVertex)
        m_view.ForgetVertexMarker();
    EnterStep(MODE_NONE, toVertex ? Picking::kOff : Picking::kKeep);
    Prompt("");
}

void InteractionController::TwoPointsFirst(int x, int y) {
    // Only an axis view can measure: any other view shows the message, ends the mode and clears
    // the prompt.
    if (!FindAxisPlane(m_view.Camera().m_nViewType)) {
        kx::MessageBox(kNoDistanceInPerspective, "Kalvex", kx::MB_OK);
        EnterStep(MODE_NONE);
        Prompt("");
        return;
    }
    double p[3];
    // A press that finds no point does nothing: no wait starts and the mode stays on.
    if (!HasArea() || !m_view.Picks().ScreenToWorldInAxisView(x, y, &p[0], &p[1], &p[2]))
        return;
    m_wait = WaitingClick{};
    m_wait.kind = Wait::kSecondPoint;
    for (int i = 0; i < 3; ++i)
        m_wait.first[i] = static_cast<float>(p[i]);
    m_view.DrawPickMarker(m_wait.first[0], m_wait.first[1], m_wait.first[2]);
    Prompt(kPromptSecondPoint);
}

void InteractionController::TwoPointsSecond(int x, int y) {
    double q[3];
    // A second press that finds no point leaves the job waiting.
    if (!HasArea() || !m_view.Picks().ScreenToWorldInAxisView(x, y, &q[0], &q[1], &q[2]))
        return;
    float first[3];
    // The first point is copied before m_wait is reset, since the reset clears it.
    std::copy(m_wait.first, m_wait.first + 3, first);
    m_wait = WaitingClick{};
    const float qf[3] = {static_cast<float>(q[0]), static_cast<float>(q[1]),
                         static_cast<float>(q[2])};
    m_view.DrawPickMarker(qf[0], qf[1], qf[2]);
    m_view.DrawPickLine(qf[0], qf[1], qf[2], first[0], first[1], first[2]);
    const double d = VectorLength(q[0] - first[0], q[1] - first[1], q[2] - first[2]);
    std::string text;
    // Unit 1 shows inches as millimetres divided by 25.4: a distance of 50.8 is shown as 2.0 in.
    if (g_nUnitOfMeasure == 1)
        text = FormatC(WithDigits(" Distance = %.1f in").c_str(), d / static_cast<double>(25.4f));
    else
        text = FormatC(WithDigits(" Distance = %.1f mm").c_str(), d);
    GetViewHost().SetMeasurementText(text);
    // The mode stays MODE_DIST2P and prompts for a first point again, so measurements can follow
    // one another.
    Prompt(kPromptFirstPoint);
}

bool InteractionController::ReCenter(int x, int y) {
    float v[3];
    // Without a vertex under the press the result is false, and the cut step may take the press.
    if (!PickVertexAt(x, y, v))
        return false;
    m_view.ForgetVertexMarker();
    EnterStep(g_nInteractionMode, Picking::kOff);
    m_view.DrawPickMarker(v[0], v[1], v[2]);
    const double target[3] = {v[0], v[1], v[2]};
    // The camera looks at the vertex, and FoldScreenZoom is applied before the interrupted step is
    // entered again.
    m_view.Camera().LookAt(target);
    m_view.Camera().FoldScreenZoom();
    EnterInterruptedStep();
    // No motion is set, so the following moves drag nothing.
    m_view.SetMotion(PaneMotion::kNone);
    RedrawEveryView();
    return true;
}

void InteractionController::CrossSectionPoint(int x, int y, float out[3], bool everyView) {
    // A vertex under the cursor comes first. With everyView it is marked in every view and the
    // function returns, skipping the one-pane marker at the end.
    if (PickVertexAt(x, y, out)) {
        m_view.ForgetVertexMarker();
        if (everyView) {
            MarkerEverywhere(out);
            return;
        }
    } else if (m_view.Camera().m_nViewType == kViewPerspective) {
        double q[3] = {0, 0, 0};
        // In perspective, a point with no vertex comes from ScreenToWorldPerspective with the
        // scene box.
        ScreenToWorldPerspective(m_view.Camera(), m_view.ReadSceneBox(), x, y, &q[0], &q[1], &q[2]);
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(q[i]);
    } else {
        float eye[3], target[3];
        m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
        for (int i = 0; i < 3; ++i)
            target[i] = static_cast<float>(m_view.Camera().m_dTarget[i]);
        // In every other view the point is found at the eye-to-target distance. If it cannot be
        // made, the origin is used.
        if (!ClickPoint(x, y, PointDistance(target, eye), nullptr, out))
            std::fill(out, out + 3, 0.0f);
    }
    m_view.DrawPickMarker(out[0], out[1], out[2]);
}

void InteractionController::CrossSectionSecond(int x, int y) {
    float p[3];
    std::copy(m_wait.first, m_wait.first + 3, p);
    m_wait = WaitingClick{};
    float q[3];
    CrossSectionPoint(x, y, q, true);
    double m[3], pq[3];
    for (int i = 0; i < 3; ++i) {
        // m is the midpoint of the two points and pq runs from the first to the second; the plane
        // goes through m.
        m[i] = (static_cast<double>(p[i]) + q[i]) / 2;
        pq[i] = static_cast<double>(q[i]) - p[i];
    }
    // This default normal stays only if no case below replaces it.
    double n[3] = {0, 0, 1};
    switch (m_view.Camera().m_nViewType) {
    case kViewPerspective:
    case kViewIso: {
        double eye[3];
        EyePoint(m_view.Camera(), eye);
        const double me[3] = {m[0] - eye[0], m[1] - eye[1], m[2] - eye[2]};
        // The normal is perpendicular to pq and to the sight line through m. The plane therefore
        // holds both points and the line of sight, and is seen edge-on along the line clicked.
        CrossProduct(pq, me, &n[0], &n[1], &n[2]);
        break;
    }
    case kViewCrossSection:
        // In a cross-section view the new plane holds pq and the current section normal.
        CrossProduct(pq, g_dXSectNormal, &n[0], &n[1], &n[2]);
        break;
    case kViewTop:
    case kViewBottom:
        // In top and bottom views the normal is pq turned a quarter turn in xy. For p=(0,0,z) and
        // q=(1,0,z) it gives (0,1,0), the vertical plane y=0 through both points.
        n[0] = static_cast<double>(p[1]) - q[1];
        n[1] = static_cast<double>(q[0]) - p[0];
        n[2] = 0;
        break;
    case kViewFront:
    case kViewBack:
        n[0] = static_cast<double>(p[2]) - q[2];
        n[1] = 0;
        n[2] = static_cast<double>(q[0]) - p[0];
        break;
    default: // right, left
        n[0] = 0;
        n[1] = static_cast<double>(p[2]) - q[2];
        n[2] = static_cast<double>(q[1]) - p[1];
        break;
    }
    m_view.DrawPickLine(q[0], q[1], q[2], p[0], p[1], p[2]);
    // The flag is cleared before the mode's step is re-entered, so that step does not ask for
    // another two-point cut.
    g_bXSectFrom2Points = 0;
    EnterStep(g_nInteractionMode, Picking::kOff);
    // The cut is switched on before the plane is applied.
    SwitchOnCrossSection(m_view);
    ApplyCrossSectionPlane(n, m);
}

void InteractionController::FinishZoomWindow() {
    const WindowPoint a = m_wait.bandStart, b = m_wait.bandEnd;
    m_wait = WaitingClick{};
    m_view.SetRubberBand(nullptr, nullptr);
    // The corners are sorted, so a band dragged in any direction gives the same rectangle.
    const int l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const int t = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    ViewCamera& camera = m_view.Camera();
    const double width = camera.m_dViewportWidth, height = camera.m_dViewportHeight;
    // A band is too small only when both sides are under 3 pixels: a 2 by 100 band still zooms.
    const bool bandTooSmall = r - l < kMinimumZoomBand && bottom - t < kMinimumZoomBand;
    if (!bandTooSmall && camera.HasArea()) {
        const int type = camera.m_nViewType;
        // Axis views centre the target on the band's middle in the plane's two axes and leave the
        // depth coordinate as it was.
        if (const AxisPlane* plane = FindAxisPlane(type)) {
            double p[3], q[3];
            m_view.Picks().ScreenToWorldInAxisView(l, t, &p[0], &p[1], &p[2]);
            m_view.Picks().ScreenToWorldInAxisView(r, bottom, &q[0], &q[1], &q[2]);
            const int h = plane->h, v = plane->v;
            double target[3] = {camera.m_dTarget[0], camera.m_dTarget[1], camera.m_dTarget[2]};
            target[h] = (p[h] + q[h]) / 2;
            target[v] = (p[v] + q[v]) / 2;
            camera.LookAt(target);
            const double hExt = std::fabs(p[h] - q[h]), vExt = std::fabs(p[v] - q[v]);
            // The distance fits the band's larger extent with 5% to spare, taking the aspect ratio
            // into account. For an 800 by 400 viewport with hExt 100 and vExt 30 this is 1.05 *
            // max(50, 30) = 52.5.
            camera.m_dDistance = 1.05 * std::max(hExt / (width / height), vExt);
        } else {
            const int cx = (l + r) / 2, cy = (t + bottom) / 2;
            const int side = std::max(std::abs(r - l), std::abs(bottom - t));
            // For an 800 by 600 viewport and a 100-pixel side, k = 100 * 800 / 800 * 1.2 = 120,
            // and z below becomes 600 / 120 = 5.
            float k = static_cast<float>(side * width / std::max(width, height) * 1.2);
            if (type == kViewCrossSection)
                k = static_cast<float>(height / width * k * 1.1);
            const float z = static_cast<float>(height / k);
            const float sx = static_cast<float>((cx - width / 2) / (width / 2) * z);
            // The band's centre is taken from the viewport's centre in half-viewport units times
            // z, with y flipped because window y grows downward. With cx=600 in an 800-wide
            // viewport and z=5, sx = 200 / 400 * 5 = 2.5.
            const float sy = static_cast<float>(((height - cy) - height / 2) / (height / 2) * z);
            camera.ZoomScreenWindow(z, sx, sy);
        }
    }
    // The interrupted mode comes back even when the band was too small to zoom.
    RestoreInterruptedMode();
    m_view.RedrawNow();
}

void InteractionController::RestoreInterruptedMode() {
    EnterInterruptedStep();
    Prompt("");
    // The measurement output is shown only when the restored mode is a measuring one.
    GetViewHost().ShowMeasurementOutput(IsMeasuringMode() ? 1 : 0);
}

void InteractionController::EnterInterruptedStep() {
    const int mode = g_nSavedInteractionMode;
    // Picking is turned on for a picking mode or a pending two-point cut; otherwise it is kept as
    // it is.
    EnterStep(mode,
              IsPickingMode(mode) || g_bXSectFrom2Points != 0 ? Picking::kOn : Picking::kKeep);
}
