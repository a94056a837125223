// Every pick of a window's pane: the scene box a pick uses (the pane's), then ScenePicks, which
// the pane and its controller ask: the vertex pick (the annotation objects first, then the scene
// with its hidden-vertex test), the edge pick, model points to window pixels, the axis
// conversion, the annotation objects' label test and selection pass, the scene graph's note and
// part picks, and the hover's segment, arc and vertex. The maths is core/PickGeometry's; every
// scene pick builds its ray in MakeSceneRay, and only the annotation passes need the pane's
// context (the objects answer under the projection loaded in it).
#include "viewer/view/pane/ScenePicks.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/panebase/ViewHost.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/document/SceneQueries.h"
#include "platform/com/ComRuntime.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The ray, the transform and the diagonal of one scene pick, in the scene graph's types.
struct SceneRay {
    float eye[3], dir[3];
    PickTransform transform;
    float diagonal;
};

// The one builder of a scene pick's ray: false when the pane has no client area or the window
// point cannot be converted (a ray of no direction would pick at random).
bool MakeSceneRay(const CMyKalvexView& view, int x, int y, SceneRay* ray) {
    const SceneBox box = view.PickBox();
    double e[3], d[3];
    if (!ComputePickRay(view.Camera(), box, x, y, e, d))
        return false;
    for (int i = 0; i < 3; ++i) {
        ray->eye[i] = static_cast<float>(e[i]);
        ray->dir[i] = static_cast<float>(d[i]);
    }
    ray->transform = ComputePickTransform(view.Camera(), box, x, y);
    ray->diagonal = PickDiagonal(view.Camera());
    return true;
}

// The scene graph and the ray of a pick at a window point; null when the pane has no scene
// graph or no ray there.
ISceneGraph* SceneAndRay(CMyKalvexView& view, int x, int y, SceneRay* ray) {
    ISceneGraph* sg = view.SceneGraph();
    if (!sg || !MakeSceneRay(view, x, y, ray))
        return nullptr;
    return sg;
}

constexpr int kSelectBufferSize = 1024;

} // namespace

SceneBox CMyKalvexView::PickBox() const {
    // The picture on the screen was drawn with the box it keeps; the scene has not changed since
    // (a change redraws), so a pick need not measure it again.
    const int dragging = IsMoving();
    if (m_keptPicture.Holds(KeptPicture::KeyOf(Camera(), dragging)))
        return m_pictureBox;
    return ReadSceneBox();
}

int ScenePicks::AnnotationVertex(int x, int y, bool clipBySection, float* ox, float* oy,
                                 float* oz) {
    m_view.Camera().AimPick(x, y);
    CMyKalvexDoc* doc = m_view.GetDocument();
    if (!doc || doc->m_graphObjList.GetCount() == 0 || !m_view.isValid())
        return 0;
    m_view.makeCurrent();
    glViewport(0, 0, static_cast<int>(m_view.Camera().m_dViewportWidth),
               static_cast<int>(m_view.Camera().m_dViewportHeight));
    m_view.Camera().BeginPickPass(x, y);
    m_view.SetProjection(1, 1); // pushes the projection, then the 7 x 7 pick window at the cursor
    const bool clip = clipBySection && g_bCrossSection == 1;
    double A[3];
    ShiftedCrossSectionPoint(A);
    int result = 0;
    for (FKalvexGraphObjListItem* cell = doc->m_graphObjList.m_pHead; cell && !result;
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
    m_view.Camera().EndPickPass();
    m_view.doneCurrent();
    return result;
}

int ScenePicks::PickVertex(int x, int y, float* ox, float* oy, float* oz) {
    float p[3];
    if (FindVertex(x, y, true, p) != 1)
        return 0;
    *ox = p[0];
    *oy = p[1];
    *oz = p[2];
    return 1;
}

int ScenePicks::FindVertex(int x, int y, bool clipObjects, float* out) {
    m_view.Camera().AimPick(x, y);
    if (!HasPickArea(m_view.Camera()))
        return 0;
    ISceneGraph* sg = m_view.SceneGraph();
    const bool empty = SceneIsEmpty(sg);
    if (AnnotationVertex(x, y, clipObjects, &out[0], &out[1], &out[2]))
        return 1; // the scene is not asked
    SceneRay pick;
    if (empty || !MakeSceneRay(m_view, x, y, &pick))
        return 0;
    double* matrix = pick.transform.matrix;
    const float xs = pick.transform.xScreen, ys = pick.transform.yScreen;
    LONG picked = 0, sectionPicked = 0, node = 0, err = 0;
    float point[3], sectionPoint[3];
    if (m_view.Camera().m_nViewType == kViewCrossSection) {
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
    if (!RayThroughVertex(m_view.Camera(), pick.eye, pick.dir, point, eye, dir))
        return 1; // the vertex at the eye: nothing can lie in front of it
    LONG surfacePicked = 0;
    float hit[3] = {0, 0, 0};
    sg->PickPartInstance(eye, dir, matrix, xs, ys, 10 * pick.diagonal, &surfacePicked, hit, &node,
                         &err);
    const bool onTransparentCut =
        g_bTransparentXSection == 1 && sectionPicked != 0 && g_bCrossSection != 0;
    return VertexStands(eye, point, surfacePicked != 0, hit, onTransparentCut) ? 1 : 2;
}

int ScenePicks::PickObjectVertex(int x, int y, float* ox, float* oy, float* oz) {
    return AnnotationVertex(x, y, false, ox, oy, oz);
}

int ScenePicks::PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) {
    ISceneGraph* sg = m_view.SceneGraph();
    SceneRay pick;
    if (SceneIsEmpty(sg) || !MakeSceneRay(m_view, x, y, &pick))
        return 0;
    LONG picked = 0, node = 0, err = 0;
    float point[3];
    if (m_view.Camera().m_nViewType == kViewCrossSection)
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
// projection to window pixels does without it.
void ScenePicks::ProjectPointToWindow(double x, double y, double z, int* out) {
    const PickTransform t = ComputePickTransform(m_view.Camera(), SceneBox(), 0, 0);
    ProjectToWindowPixel(t.matrix, m_view.Camera().m_dViewportWidth,
                         m_view.Camera().m_dViewportHeight, x, y, z, out);
}

int ScenePicks::ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) {
    return ::ScreenToWorldInAxisView(&m_view.Camera(), x, y, ox, oy, oz);
}

bool ScenePicks::IsSceneEmpty() {
    return SceneIsEmpty(m_view.SceneGraph());
}

FKalvexGraphicObject* ScenePicks::PickObject(int x, int y) {
    CMyKalvexDoc* doc = m_view.GetDocument();
    if (!doc || !m_view.isValid() || !HasPickArea(m_view.Camera()))
        return nullptr;
    FKalvexGraphObjList& list = doc->m_graphObjList;
    m_view.makeCurrent();
    glViewport(0, 0, static_cast<int>(m_view.Camera().m_dViewportWidth),
               static_cast<int>(m_view.Camera().m_dViewportHeight));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FKalvexGraphicObject* hit = nullptr;
    if (g_bDimensionsVisible == 1) {
        // The labels were placed with this pane's picture projection.
        LabelDC dc;
        dc.clientBottom = static_cast<int>(m_view.Camera().m_dViewportHeight);
        m_view.SetProjection(1, 1);
        dc.projection = CurrentGlProjection();
        for (FKalvexGraphObjListItem* cell = list.m_pHead; cell && !hit; cell = cell->m_pNext) {
            auto* dimension = dynamic_cast<FKalvexDimension*>(cell->m_pObject);
            if (dimension && dimension->HitTestLabel(&dc, x, y))
                hit = dimension;
        }
    }
    if (!hit) {
        // The selection pass: each object drawn in selection mode inside the 7 x 7 pixel pick
        // window; the first that leaves a hit is the one under the cursor.
        GLuint buffer[kSelectBufferSize];
        glSelectBuffer(kSelectBufferSize, buffer);
        m_view.Camera().BeginPickPass(x, y);
        m_view.SetProjection(1, 1);
        double A[3];
        ShiftedCrossSectionPoint(A);
        const double* n = g_dXSectNormal;
        for (FKalvexGraphObjListItem* cell = list.m_pHead; cell && !hit; cell = cell->m_pNext) {
            FKalvexGraphicObject* object = cell->m_pObject;
            glRenderMode(GL_SELECT);
            glInitNames();
            glPushName(static_cast<GLuint>(-1));
            glLoadName(1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glTranslatef(object->m_fTranslation[0], object->m_fTranslation[1],
                         object->m_fTranslation[2]);
            const GLdouble plane[4] = {n[0], n[1], n[2],
                                       -(n[0] * (A[0] - object->m_fTranslation[0]) +
                                         n[1] * (A[1] - object->m_fTranslation[1]) +
                                         n[2] * (A[2] - object->m_fTranslation[2]))};
            glClipPlane(GL_CLIP_PLANE0, plane);
            if (object->m_bClipByCrossSection == 1 && g_bCrossSection == 1)
                glEnable(GL_CLIP_PLANE0);
            if (m_view.Camera().m_nViewType == kViewCrossSection)
                object->DrawXSection(0.0);
            else
                object->Draw(0.0);
            glPopMatrix();
            glDisable(GL_CLIP_PLANE0);
            glFlush();
            if (glRenderMode(GL_RENDER) > 0)
                hit = object;
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        m_view.Camera().EndPickPass();
    }
    m_view.doneCurrent();
    return hit;
}

int ScenePicks::PickNote(int x, int y, int* noteID) {
    int zone = 0;
    return PickNoteZone(x, y, noteID, &zone);
}

int ScenePicks::PickNoteZone(int x, int y, int* noteID, int* zone) {
    SceneRay ray;
    ISceneGraph* sg = SceneAndRay(m_view, x, y, &ray);
    if (!sg)
        return 0;
    LONG picked = 0, note = 0, code = 0, err = 0;
    float point[3];
    m_view.makeCurrent();
    // The note pick places the labels with the context's matrices: the picture's, which the
    // label painter and the overlays have since replaced.
    const ProjectionState picture = m_view.OverlayProjection();
    glViewport(picture.viewport[0], picture.viewport[1], picture.viewport[2], picture.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(picture.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(picture.modelView);
    sg->PickNote(ray.eye, ray.transform.matrix, ray.transform.xScreen, ray.transform.yScreen,
                 ray.diagonal, static_cast<int>(m_view.Camera().m_dViewportHeight), x, y, &picked,
                 point, &note, &code, &err);
    m_view.doneCurrent();
    if (picked != 1)
        return 0;
    *noteID = note;
    *zone = code;
    return 1;
}

int ScenePicks::PickPartInstance(int x, int y, int* nodeID) {
    SceneRay ray;
    ISceneGraph* sg = SceneAndRay(m_view, x, y, &ray);
    if (!sg)
        return 0;
    LONG picked = 0, node = 0, err = 0;
    float point[3];
    sg->PickPartInstance(ray.eye, ray.dir, ray.transform.matrix, ray.transform.xScreen,
                         ray.transform.yScreen, ray.diagonal, &picked, point, &node, &err);
    if (picked != 1)
        return 0;
    *nodeID = node;
    return 1;
}

int ScenePicks::PickSegment(int x, int y, float* start, float* end) {
    SceneRay ray;
    ISceneGraph* sg = SceneAndRay(m_view, x, y, &ray);
    if (!sg)
        return 0;
    LONG picked = 0, node = 0, err = 0;
    float point[3];
    sg->PickSegment(ray.eye, ray.dir, ray.transform.matrix, ray.transform.xScreen,
                    ray.transform.yScreen, ray.diagonal, &picked, point, start, end, &node, &err);
    return picked == 1 ? 1 : 0;
}

int ScenePicks::PickArc(int x, int y, float* centre, std::vector<float>* points) {
    SceneRay ray;
    ISceneGraph* sg = SceneAndRay(m_view, x, y, &ray);
    if (!sg)
        return 0;
    LONG picked = 0, node = 0, err = 0;
    float point[3];
    FLOAT* list = nullptr;
    sg->PickArc(ray.eye, ray.dir, ray.transform.matrix, ray.transform.xScreen,
                ray.transform.yScreen, ray.diagonal, &picked, point, centre, &list, &node, &err);
    points->clear();
    if (picked == 1 && list)
        *points = DecodeArcPoints(list);
    CoTaskMemFree(list);
    return picked == 1 && !points->empty() ? 1 : 0;
}

int ScenePicks::HoverVertex(int x, int y, float* out) {
    return FindVertex(x, y, false, out);
}

void ScenePicks::ProjectToWindow(const float* p, int* out) {
    ProjectPointToWindow(p[0], p[1], p[2], out);
}
