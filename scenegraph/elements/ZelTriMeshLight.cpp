// A large mesh drawn while the view moves: its lighter form in the mesh's own shade mode,
// colours, transparency and section, so a turning picture looks like the one at rest with fewer
// triangles. The form is built beside drawing after the mesh's first draw; until it is there,
// and for the modes that are light already (points) or must be exact (the highlight), the mesh
// is drawn whole.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelEdgeContrast.h"
#include "scenegraph/elements/ZelGlHelpers.h"
#include "scenegraph/elements/ZelLightFormJob.h"

#include <GL/gl.h>

#include <algorithm>

int32_t ZelTriMesh::motionDrawing = ZelTriMesh::kMotionOff;
double ZelTriMesh::lightShare = 0.25;
int64_t ZelTriMesh::drawnTriangles = 0;

namespace {

constexpr size_t kLeastLightTriangles = 2000;

void Vertex(const float p[3]) {
    glVertex3f(p[0], p[1], p[2]);
}

} // namespace

bool ZelTriMesh::LightFormPending() const {
    return triangleCount >= kLightFrom && motionDrawing != kMotionOff && !m_light &&
           (!m_lightTried || m_lightJob != nullptr);
}

void ZelTriMesh::PrepareLightForm() {
    if (motionDrawing == kMotionOff || triangleCount < kLightFrom || m_light) {
        return;
    }
    if (m_lightJob) {
        if (m_lightJob->Done()) {
            m_light = m_lightJob->Take();
            m_lightJob.reset();
        }
        return;
    }
    if (m_lightTried || building != 0) {
        return;
    }
    const size_t goal = std::max(
        kLeastLightTriangles, static_cast<size_t>(lightShare * static_cast<double>(triangleCount)));
    m_lightJob = ZelLightFormJob::Start(*this, goal);
    // A build refused now (enough run already) is asked for again at the next draw.
    m_lightTried = m_lightJob != nullptr;
}

bool ZelTriMesh::UsesLightForm(ZelShadeMode mode) const {
    if (motionDrawing != kMotionMoving || !m_light || m_light->TriangleCount() == 0) {
        return false;
    }
    return mode != ZelPointsOnly && mode != ZelSelectedHighlight;
}

void ZelTriMesh::DrawLight(const ZelTransform& t, bool blended, bool clipping,
                           const ZelSectionPlane& plane) {
    const ZelLightForm& form = *m_light;
    const GLsizei corners = static_cast<GLsizei>(form.TriangleCount() * 3);
    auto surface = [&form, corners] {
        ZelWithNormalVertexArray(form.surface.data(),
                                 [corners] { glDrawArrays(GL_TRIANGLES, 0, corners); });
    };
    switch (shadeMode) {
    case ZelFlatShading:
    case ZelSmoothShading:
    case ZelSmoothShadingWithEdges: {
        // In the colours and lighting of the mesh at rest, so the picture does not change
        // when the view starts or stops turning.
        {
            float front[3], back[3];
            LitSurfaceColors(front, back);
            const ZelLitSurfaceScope lit(front, back, transparency, blended);
            surface();
        }
        if (shadeMode == ZelSmoothShadingWithEdges) {
            float line[3];
            ZelContrastingEdgeColor(externalColor, line);
            glColor3f(line[0], line[1], line[2]);
            DrawLightEdges(t);
        }
        break;
    }
    case ZelWireFrame:
    case ZelTriangleMesh:
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        DrawLightEdges(t);
        break;
    case ZelHiddenLines:
        glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor3f(backgroundColor[0], backgroundColor[1], backgroundColor[2]);
        surface();
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        DrawLightEdges(t);
        break;
    case ZelCrossSectionOutline:
        if (sectionOn != 0) {
            glDisable(GL_CLIP_PLANE0);
            glColor3f(externalColor[0], externalColor[1], externalColor[2]);
            glBegin(GL_LINES);
            SendLightSectionCuts(plane);
            glEnd();
        }
        break;
    default:
        break;
    }
    drawnTriangles += static_cast<int64_t>(form.TriangleCount());
    if (optionsShadeMode == 1) {
        glColor3f(borderColor[0], borderColor[1], borderColor[2]);
        glBegin(GL_LINES);
        for (const ZelLightForm::Edge& e : form.edges) {
            if (e.kind == ZelLightForm::EdgeKind::Border) {
                Vertex(e.a);
                Vertex(e.b);
            }
        }
        glEnd();
    }
    if (clipping && shadeMode != ZelCrossSectionOutline) {
        glDisable(GL_CLIP_PLANE0);
        glColor3f(1.0f, 0.0f, 0.0f);
        glLineWidth(kOutlineWidth);
        glBegin(GL_LINES);
        SendLightSectionCuts(plane);
        glEnd();
        glLineWidth(1.0f);
    }
    if (vertexVisible != 0) {
        DrawLightVertices(t, zelDrawNormal);
    }
}

// The form's edges the shade mode shows: every one for the triangle mesh, borders and features
// for the shaded mode with edges, and silhouettes besides for the wire frame and hidden lines;
// in the wire frame each in the colour of its kind. The caller has set the colour.
void ZelTriMesh::DrawLightEdges(const ZelTransform& t) {
    const ZelSilhouetteJudge judge(*this, vertexArray, t);
    const ZelPoint& eye = judge.Eye();
    const ZelPoint& target = judge.Target();
    const bool fromEye = viewingType == ZelViewFromEye;
    const bool along = viewingType == ZelViewAlongDirection;
    const float view[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float eyeAt[3] = {eye.x, eye.y, eye.z};
    const float zoom = zoomFactor;
    const bool colored = shadeMode == ZelWireFrame;
    std::vector<float>& lines = Drawing().lines;
    std::vector<float>& colors = Drawing().lineColors;
    lines.clear();
    colors.clear();
    auto put = [&](const float p[3], bool border) {
        float q[3];
        for (int a = 0; a < 3; ++a) {
            if (shadeMode == ZelWireFrame || shadeMode == ZelTriangleMesh) {
                q[a] = p[a];
            } else if (along) {
                q[a] = p[a] - view[a] / (kAlongViewPull * zoom);
            } else if (border) {
                q[a] = p[a] + (eyeAt[a] - p[a]) * kBorderPull;
            } else {
                q[a] = p[a] + (eyeAt[a] - p[a]) / (kFeaturePull * zoom);
            }
        }
        lines.insert(lines.end(), {q[0], q[1], q[2]});
    };
    auto silhouette = [&](const ZelLightForm::Edge& e) {
        float d[3];
        for (int a = 0; a < 3; ++a) {
            d[a] = fromEye ? (e.a[a] + e.b[a]) / 2 - eyeAt[a] : view[a];
        }
        const float s1 = e.n1[0] * d[0] + e.n1[1] * d[1] + e.n1[2] * d[2];
        const float s2 = e.n2[0] * d[0] + e.n2[1] * d[1] + e.n2[2] * d[2];
        return (fromEye || along) && s1 * s2 < 0;
    };
    for (const ZelLightForm::Edge& e : m_light->edges) {
        const bool border = e.kind == ZelLightForm::EdgeKind::Border;
        const bool feature = e.kind == ZelLightForm::EdgeKind::Feature;
        bool shown = false;
        const float* color = externalColor;
        switch (shadeMode) {
        case ZelTriangleMesh:
            shown = true;
            break;
        case ZelSmoothShadingWithEdges:
            shown = border || feature;
            break;
        case ZelWireFrame:
            shown = border || feature || silhouette(e);
            color = border ? borderColor : feature ? edgeColor : externalColor;
            break;
        case ZelHiddenLines:
            shown = border || feature || silhouette(e);
            break;
        default:
            break;
        }
        if (!shown) {
            continue;
        }
        put(e.a, border);
        put(e.b, border);
        if (colored) {
            colors.insert(colors.end(),
                          {color[0], color[1], color[2], color[0], color[1], color[2]});
        }
    }
    ZelSendLineArray(lines, colored, colors, externalColor);
}

void ZelTriMesh::SendLightSectionCuts(const ZelSectionPlane& plane) const {
    const std::vector<float>& s = m_light->surface;
    for (size_t k = 0; k + 18 <= s.size(); k += 18) {
        const ZelPoint a(s[k + 3], s[k + 4], s[k + 5]);
        const ZelPoint b(s[k + 9], s[k + 10], s[k + 11]);
        const ZelPoint c(s[k + 15], s[k + 16], s[k + 17]);
        ZelPoint x1, x2;
        if (ZelSectionCut(plane, a, b, c, x1, x2)) {
            glVertex3f(x1.x, x1.y, x1.z);
            glVertex3f(x2.x, x2.y, x2.z);
        }
    }
}

// The form's merged vertices as the vertex markers, with the section's points.
void ZelTriMesh::DrawLightVertices(const ZelTransform& t, int drawType) {
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    if (sectionOn != 0 && sectionPlaneSwitch != 0) {
        ZelEnableClipPlane(plane);
    }
    if (vertexVisible != 0) {
        glColor3f(1.0f, 1.0f, 0.0f);
    } else {
        glColor3f(1.0f, 0.0f, 0.0f);
    }
    glPointSize(kMarkerSize);
    if (drawType != zelDrawSectionOutline && !m_light->points.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_light->points.data());
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(m_light->points.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    if (sectionOn != 0 && (transparentSection != 0 || sectionPlaneSwitch != 0)) {
        glDisable(GL_CLIP_PLANE0);
        if (sectionPlaneSwitch == 0) {
            glDisable(GL_DEPTH_TEST);
        }
        glColor3f(0.0f, 1.0f, 0.0f);
        glBegin(GL_POINTS);
        SendLightSectionCuts(plane);
        glEnd();
    }
    glEnable(GL_DEPTH_TEST);
}
