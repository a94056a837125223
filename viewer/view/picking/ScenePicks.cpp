// The window pane's picks: the vertex and edge picks and the axis conversion of the pane, the
// annotation objects' label test and selection pass, the scene graph's note and part picks, and
// the hover's segment, arc and vertex.
#include "viewer/view/picking/ScenePicks.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/document/SceneQueries.h"
#include "platform/com/ComRuntime.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The ray and transform of a scene pick, as the scene graph takes them.
struct SceneRay {
    float eye[3], dir[3];
    double matrix[16];
    float xScreen, yScreen, diagonal;
};

SceneRay MakeRay(CMyKalvexView& view, int x, int y) {
    SceneRay ray{};
    double e[3], d[3];
    view.GetPickRay(x, y, &e[0], &e[1], &e[2], &d[0], &d[1], &d[2]);
    for (int i = 0; i < 3; ++i) {
        ray.eye[i] = static_cast<float>(e[i]);
        ray.dir[i] = static_cast<float>(d[i]);
    }
    float width = 0, height = 0;
    view.GetPickTransform(x, y, ray.matrix, &width, &height, &ray.xScreen, &ray.yScreen);
    ray.diagonal = PickDiagonal(view);
    return ray;
}

// The scene graph and the ray of a pick at a window point; null when the pane has no scene
// graph or no client area.
ISceneGraph* SceneAndRay(CMyKalvexView& view, int x, int y, SceneRay* ray) {
    ISceneGraph* sg = view.SceneGraph();
    if (!sg || !HasPickArea(view))
        return nullptr;
    *ray = MakeRay(view, x, y);
    return sg;
}

constexpr int kSelectBufferSize = 1024;

} // namespace

int ScenePicks::PickVertex(int x, int y, float* ox, float* oy, float* oz) {
    return m_view.PickVertex(x, y, ox, oy, oz);
}

int ScenePicks::PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) {
    return m_view.PickEdgePoint(x, y, ox, oy, oz);
}

int ScenePicks::ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) {
    return ::ScreenToWorldInAxisView(&m_view, x, y, ox, oy, oz);
}

bool ScenePicks::IsSceneEmpty() {
    return SceneIsEmpty(m_view.SceneGraph());
}

FKalvexGraphicObject* ScenePicks::PickObject(int x, int y) {
    CMyKalvexDoc* doc = m_view.GetDocument();
    if (!doc || !m_view.isValid() || !HasPickArea(m_view))
        return nullptr;
    FKalvexGraphObjList& list = doc->m_graphObjList;
    m_view.makeCurrent();
    glViewport(0, 0, static_cast<int>(m_view.m_dViewportWidth),
               static_cast<int>(m_view.m_dViewportHeight));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FKalvexGraphicObject* hit = nullptr;
    if (g_bDimensionsVisible == 1) {
        // The labels were placed with this pane's picture projection.
        LabelDC dc;
        dc.clientBottom = static_cast<int>(m_view.m_dViewportHeight);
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
        m_view.m_nPickX = x;
        m_view.m_nPickY = y;
        m_view.m_bPickPass = 1;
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
            if (m_view.m_nViewType == kViewCrossSection)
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
        m_view.m_bPickPass = 0;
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
    sg->PickNote(ray.eye, ray.matrix, ray.xScreen, ray.yScreen, ray.diagonal,
                 static_cast<int>(m_view.m_dViewportHeight), x, y, &picked, point, &note, &code,
                 &err);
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
    sg->PickPartInstance(ray.eye, ray.dir, ray.matrix, ray.xScreen, ray.yScreen, ray.diagonal,
                         &picked, point, &node, &err);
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
    sg->PickSegment(ray.eye, ray.dir, ray.matrix, ray.xScreen, ray.yScreen, ray.diagonal, &picked,
                    point, start, end, &node, &err);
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
    sg->PickArc(ray.eye, ray.dir, ray.matrix, ray.xScreen, ray.yScreen, ray.diagonal, &picked,
                point, centre, &list, &node, &err);
    points->clear();
    if (picked == 1 && list)
        *points = DecodeArcPoints(list);
    CoTaskMemFree(list);
    return picked == 1 && !points->empty() ? 1 : 0;
}

int ScenePicks::HoverVertex(int x, int y, float* out) {
    return m_view.FindVertex(x, y, false, out);
}

void ScenePicks::ProjectToWindow(const float* p, int* out) {
    m_view.ProjectPointToWindow(p[0], p[1], p[2], out);
}
