// The view's picks: the ray and transform of a window point, the vertex pick (the annotation
// objects first, then the scene with its hidden-vertex test), the edge pick, model points to
// window pixels, and the pick feedback as overlay items over the kept picture. The maths is
// core/PickGeometry's; only the annotation pass needs the pane's context (the objects answer
// under the projection loaded in it).
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/SceneQueries.h"

#include <GL/gl.h>

namespace {

// The ray, the transform and the diagonal of one scene pick, in the scene graph's types.
struct ScenePick {
    float eye[3], dir[3];
    PickTransform transform;
    float diagonal;
};

bool MakeScenePick(const CMyKalvexView& view, int x, int y, ScenePick* pick) {
    const SceneBox box = view.PickBox();
    double e[3], d[3];
    if (!ComputePickRay(view, box, x, y, e, d))
        return false;
    for (int i = 0; i < 3; ++i) {
        pick->eye[i] = static_cast<float>(e[i]);
        pick->dir[i] = static_cast<float>(d[i]);
    }
    pick->transform = ComputePickTransform(view, box, x, y);
    pick->diagonal = PickDiagonal(view);
    return true;
}

const QColor kPickLineColor = QColor::fromRgbF(1, 0.5, 0.5);

} // namespace

SceneBox CMyKalvexView::PickBox() const {
    // The picture on the screen was drawn with the box it keeps; the scene has not changed since
    // (a change redraws), so a pick need not measure it again.
    const int dragging = m_bRotating == 1 || m_bPanning == 1 || m_bZooming == 1;
    if (m_keptPicture.Holds(KeptPicture::KeyOf(*this, dragging)))
        return m_pictureBox;
    return ReadSceneBox();
}

void CMyKalvexView::GetPickRay(int x, int y, double* eyeX, double* eyeY, double* eyeZ, double* dirX,
                               double* dirY, double* dirZ) {
    double e[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    ComputePickRay(*this, PickBox(), x, y, e, d);
    *eyeX = e[0], *eyeY = e[1], *eyeZ = e[2];
    *dirX = d[0], *dirY = d[1], *dirZ = d[2];
}

void CMyKalvexView::GetPickTransform(int x, int y, double* matrix, float* width, float* height,
                                     float* xScreen, float* yScreen) {
    const PickTransform t = ComputePickTransform(*this, PickBox(), x, y);
    for (int i = 0; i < 16; ++i)
        matrix[i] = t.matrix[i];
    *width = t.width;
    *height = t.height;
    *xScreen = t.xScreen;
    *yScreen = t.yScreen;
}

int CMyKalvexView::PickAnnotationVertex(int x, int y, bool clipBySection, float* ox, float* oy,
                                        float* oz) {
    m_nPickX = x;
    m_nPickY = y;
    if (!m_pDocument || m_pDocument->m_graphObjList.GetCount() == 0 || !isValid())
        return 0;
    makeCurrent();
    glViewport(0, 0, static_cast<int>(m_dViewportWidth), static_cast<int>(m_dViewportHeight));
    m_bPickPass = 1;
    SetProjection(1, 1); // pushes the projection, then the 7 x 7 pick window at the cursor
    const bool clip = clipBySection && g_bCrossSection == 1;
    double A[3];
    ShiftedCrossSectionPoint(A);
    int result = 0;
    for (FKalvexGraphObjListItem* cell = m_pDocument->m_graphObjList.m_pHead; cell && !result;
         cell = cell->m_pNext) {
        FKalvexGraphicObject* object = cell->m_pObject;
        if (clip) {
            const double* n = g_dXSectNormal;
            const double moved[3] = {A[0] - object->m_fTranslation[0],
                                     A[1] - object->m_fTranslation[1],
                                     A[2] - object->m_fTranslation[2]};
            const GLdouble plane[4] = {n[0], n[1], n[2],
                                       -(n[0] * moved[0] + n[1] * moved[1] + n[2] * moved[2])};
            glClipPlane(GL_CLIP_PLANE0, plane);
            if (object->m_bClipByCrossSection == 1)
                glEnable(GL_CLIP_PLANE0);
            else
                glDisable(GL_CLIP_PLANE0);
        }
        result = object->PickVertex(ox, oy, oz);
        if (clip)
            glDisable(GL_CLIP_PLANE0);
        glFlush();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    m_bPickPass = 0;
    doneCurrent();
    return result;
}

int CMyKalvexView::PickVertex(int x, int y, float* ox, float* oy, float* oz) {
    float p[3];
    if (FindVertex(x, y, true, p) != 1)
        return 0;
    *ox = p[0];
    *oy = p[1];
    *oz = p[2];
    return 1;
}

int CMyKalvexView::FindVertex(int x, int y, bool clipObjects, float* out) {
    m_nPickX = x;
    m_nPickY = y;
    if (!HasPickArea(*this))
        return 0;
    ISceneGraph* sg = SceneGraph();
    const bool empty = SceneIsEmpty(sg);
    if (PickAnnotationVertex(x, y, clipObjects, &out[0], &out[1], &out[2]))
        return 1; // the scene is not asked
    ScenePick pick;
    if (empty || !MakeScenePick(*this, x, y, &pick))
        return 0;
    double* matrix = pick.transform.matrix;
    const float xs = pick.transform.xScreen, ys = pick.transform.yScreen;
    LONG picked = 0, sectionPicked = 0, node = 0, err = 0;
    float point[3], sectionPoint[3];
    if (m_nViewType == kViewCrossSection) {
        sg->PickCrossSectionPoint(pick.eye, pick.dir, matrix, xs, ys, pick.diagonal, &picked, point,
                                  &node, &err);
        sectionPicked = picked;
    } else {
        // The section's point counts only on the cut face of a transparent section.
        if (g_bTransparentXSection == 1 && g_bCrossSection != 0)
            sg->PickCrossSectionPoint(pick.eye, pick.dir, matrix, xs, ys, pick.diagonal,
                                      &sectionPicked, sectionPoint, &node, &err);
        sg->PickPoint(pick.eye, matrix, xs, ys, pick.diagonal, &picked, point, &node, &err);
    }
    if (picked == 0)
        return 0;
    out[0] = point[0];
    out[1] = point[1];
    out[2] = point[2];
    // Is a surface nearer to the eye along the ray through the vertex? (Ten times the diagonal:
    // the surface pick's margin is a tenth of the vertex pick's.)
    float eye[3], dir[3];
    if (!RayThroughVertex(*this, pick.eye, pick.dir, point, eye, dir))
        return 1; // the vertex at the eye: nothing can lie in front of it
    LONG surfacePicked = 0;
    float hit[3] = {0, 0, 0};
    sg->PickPartInstance(eye, dir, matrix, xs, ys, 10 * pick.diagonal, &surfacePicked, hit, &node,
                         &err);
    const bool onTransparentCut =
        g_bTransparentXSection == 1 && sectionPicked != 0 && g_bCrossSection != 0;
    return VertexStands(eye, point, surfacePicked != 0, hit, onTransparentCut) ? 1 : 2;
}

int CMyKalvexView::PickObjectVertex(int x, int y, float* ox, float* oy, float* oz) {
    return PickAnnotationVertex(x, y, false, ox, oy, oz);
}

int CMyKalvexView::PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) {
    ISceneGraph* sg = SceneGraph();
    ScenePick pick;
    if (SceneIsEmpty(sg) || !MakeScenePick(*this, x, y, &pick))
        return 0;
    LONG picked = 0, node = 0, err = 0;
    float point[3];
    if (m_nViewType == kViewCrossSection)
        sg->PickCrossSectionEdge(pick.eye, pick.dir, pick.transform.matrix, pick.transform.xScreen,
                                 pick.transform.yScreen, pick.diagonal, &picked, point, &node,
                                 &err);
    else
        sg->PickEdge(pick.eye, pick.dir, pick.transform.matrix, pick.transform.xScreen,
                     pick.transform.yScreen, pick.diagonal, &picked, point, &node, &err);
    if (picked != 1)
        return 0;
    *ox = point[0];
    *oy = point[1];
    *oz = point[2];
    return 1;
}

// The scene's box moves only the depth range of a projection, never a window x or y: the
// projections to window pixels do without it.
int* CMyKalvexView::ProjectPointsToWindow(int count, double* xs, double* ys, double* zs) {
    const PickTransform t = ComputePickTransform(*this, SceneBox(), 0, 0);
    int* pixels = new int[2 * static_cast<size_t>(count > 0 ? count : 0)];
    for (int i = 0; i < count; ++i)
        ProjectToWindowPixel(t.matrix, m_dViewportWidth, m_dViewportHeight, xs[i], ys[i], zs[i],
                             pixels + 2 * i);
    return pixels;
}

void CMyKalvexView::ProjectPointToWindow(double x, double y, double z, int* out) {
    const PickTransform t = ComputePickTransform(*this, SceneBox(), 0, 0);
    ProjectToWindowPixel(t.matrix, m_dViewportWidth, m_dViewportHeight, x, y, z, out);
}

void CMyKalvexView::AddPickMarker(const float p[3]) {
    if (m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    // A yellow dot with a black centre.
    OverlayItem dot;
    dot.kind = OverlayItem::kMarker;
    dot.points = {p[0], p[1], p[2]};
    dot.size = 5;
    dot.color = QColor::fromRgbF(1, 1, 0);
    m_overlays.Add(dot);
    dot.size = 3;
    dot.color = QColor::fromRgbF(0, 0, 0);
    m_overlays.Add(dot);
}

void CMyKalvexView::AddPickLine(const float p[3], const float q[3]) {
    if (m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    OverlayItem line;
    line.kind = OverlayItem::kLine;
    line.points = {p[0], p[1], p[2], q[0], q[1], q[2]};
    line.width = 3;
    line.color = kPickLineColor;
    m_overlays.Add(line);
}

void CMyKalvexView::DrawPickMarker(float x, float y, float z) {
    const float p[3] = {x, y, z};
    AddPickMarker(p);
    ShowOverlays();
}

void CMyKalvexView::DrawPickLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float p[3] = {x1, y1, z1}, q[3] = {x2, y2, z2};
    AddPickLine(p, q);
    ShowOverlays();
}

void CMyKalvexView::DrawPickPolyline(int count, double* xs, double* ys, double* zs) {
    if (m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    OverlayItem strip;
    strip.kind = OverlayItem::kPolyline;
    for (int i = 0; i < count; ++i) {
        // Each point as the float GL takes.
        strip.points.push_back(static_cast<float>(xs[i]));
        strip.points.push_back(static_cast<float>(ys[i]));
        strip.points.push_back(static_cast<float>(zs[i]));
    }
    strip.width = 3;
    strip.color = kPickLineColor;
    m_overlays.Add(strip);
    ShowOverlays();
}

void CMyKalvexView::RestorePickFeedback() {
    const PickFeedback feedback = PickFeedbackOfMode(g_nInteractionMode);
    if (!feedback.prompt)
        return;
    const float* points[4] = {nullptr, g_PickedPoint1, g_PickedPoint2, g_PickedPoint3};
    for (const auto& [from, to] : feedback.lines)
        AddPickLine(points[from], points[to]);
    for (int index : feedback.markers)
        AddPickMarker(points[index]);
    ShowStatusText(feedback.prompt);
}
