// A mesh's drawing into the current OpenGL context: the surface and edges of every shade mode,
// the pass and transparency gating, the section plane's clipping, outline and cap, and the vertex
// markers. Surfaces are sent from arrays kept beside the strip buffer, and edges from the edge
// walk kept there too, so a frame repeats no work that only a change of the mesh can change;
// what a frame sends is what the walks over the triangle list would send, in the same order.
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriMeshWalk.h"

#include "scenegraph/elements/ZelEdgeContrast.h"
#include "scenegraph/elements/ZelGlHelpers.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// Transparent when the transparency is below this.
constexpr float kTransparentBelow = 0.95f;
constexpr float kPointsModeSize = 2.0f;
constexpr int32_t kPointsModeLimit = 2000; // vertices shown whole in shade mode 5
// Meshes of at least this many triangles build their strips beside drawing them.
constexpr int32_t kStripsBesideDrawingFrom = 65536;
const float kRed[3] = {1.0f, 0.0f, 0.0f};
// Smaller meshes draw from client memory: their arrays are small, and a drawing of many of them
// (hatches, solids, letters) would otherwise hold a buffer object for each.
constexpr int32_t kBuffersFrom = 4096;

// The silhouette's own pulls towards the eye.
constexpr float kSilhouettePullFromEye = 800.0f; // m x d / (800 x zoom)
constexpr float kSilhouettePullAlong = 500.0f;   // m x d / (500 x zoom)

ZelPoint Plus(const ZelCartesianTriplette& p, const ZelCartesianTriplette& v) {
    return ZelPoint(p.x + v.x, p.y + v.y, p.z + v.z);
}

// p moved by (to - p) x scale.
ZelPoint PulledBy(const ZelCartesianTriplette& p, const ZelCartesianTriplette& to, float scale) {
    return ZelPoint(p.x + (to.x - p.x) * scale, p.y + (to.y - p.y) * scale,
                    p.z + (to.z - p.z) * scale);
}

// p moved by (to - p) / divisor.
ZelPoint PulledOver(const ZelCartesianTriplette& p, const ZelCartesianTriplette& to,
                    float divisor) {
    return ZelPoint(p.x + (to.x - p.x) / divisor, p.y + (to.y - p.y) / divisor,
                    p.z + (to.z - p.z) / divisor);
}

void Vertex(const ZelCartesianTriplette& p) {
    glVertex3f(p.x, p.y, p.z);
}

void Vertex(const ZelVertex& p) {
    glVertex3f(p.x, p.y, p.z);
}

} // namespace

int32_t ZelTriMesh::buffersFrom = kBuffersFrom;

bool ZelTriMesh::IsSilhouetteEdge(const ZelTriangle* t, int16_t edge,
                                  const ZelTransform& transform) const {
    if (t == nullptr || edge < 0 || edge > 2) {
        return false;
    }
    return ZelSilhouetteJudge(*this, vertexArray, transform).IsSilhouette(*t, edge);
}

void ZelTriMesh::DrawSimple(const ZelTransform& t) {
    const ZelShadeMode saved = shadeMode;
    shadeMode = simpleShadeMode;
    Draw(t, zelDrawSimple, zelPassOpaque);
    shadeMode = saved;
}

void ZelTriMesh::Draw(const ZelTransform& t, int requestedType, int pass) {
    if (surfaceVisible == 0 || triangleCount == 0 || triangleList.IsEmpty()) {
        return;
    }
    const ZelDrawRequest request = ZelSplitDrawType(requestedType);
    const int drawType = request.type;
    if (pass == zelPassOptions) {
        if (UsesLightForm(shadeMode)) {
            DrawLightVertices(t, drawType);
        } else {
            DrawVertices(t, drawType);
        }
        return;
    }
    const bool transparent = transparency < kTransparentBelow;
    const bool drawsNow = transparent == (pass == zelPassTransparent);
    const ZelShadeMode saved = shadeMode;
    ZelShadeMode mode = shadeMode;
    switch (drawType) {
    case zelDrawSimple:
        mode = simpleShadeMode;
        break;
    case zelDrawSectionOutline:
        mode = ZelCrossSectionOutline;
        break;
    case zelDrawSelectionHighlight:
        mode = ZelSelectedHighlight;
        break;
    default:
        break;
    }
    if (stripsValid == 0) {
        // A large mesh builds its strips on a thread of their own and draws without them until
        // they are built; a small one builds them first.
        if (m_stripJob) {
            TakeStripsWhenBuilt();
        } else if (triangleCount >= kStripsBesideDrawingFrom) {
            StartStripBuild();
        } else {
            BuildStrips();
        }
    }
    // After the strips' start, which smooths the normals the form's build reads.
    PrepareLightForm();
    if (!drawsNow) {
        return;
    }
    shadeMode = mode;
    const bool clipping = sectionOn != 0 && sectionPlaneSwitch != 0;
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    if (clipping) {
        ZelEnableClipPlane(plane);
    }
    const bool blended = pass == zelPassTransparent;
    if (UsesLightForm(shadeMode)) {
        DrawLight(t, blended, clipping, plane);
        shadeMode = saved;
        return;
    }
    drawnTriangles += triangleCount;

    switch (shadeMode) {
    case ZelFlatShading: {
        float front[3], back[3];
        LitSurfaceColors(front, back);
        const ZelLitSurfaceScope surface(front, back, transparency, blended);
        DrawFlat();
        break;
    }
    case ZelSmoothShading:
    case ZelSmoothShadingWithEdges: {
        if (normalsValid == 0) {
            ComputeSmoothNormals();
        }
        {
            float front[3], back[3];
            LitSurfaceColors(front, back);
            const ZelLitSurfaceScope surface(front, back, transparency, blended);
            DrawStrips();
        }
        if (shadeMode == ZelSmoothShadingWithEdges) {
            float line[3];
            if (contrastingEdges) {
                ZelContrastingEdgeColor(externalColor, line);
            } else {
                ZelBrightenedEdgeColor(externalColor, line);
            }
            glColor3f(line[0], line[1], line[2]);
            DrawEdgeLines(t, shadeMode);
        }
        break;
    }
    case ZelWireFrame:
    case ZelTriangleMesh:
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        DrawEdgeLines(t, shadeMode);
        break;
    case ZelHiddenLines:
        // The surface in the background colour hides, through the depth buffer, what lies
        // behind it; the edges are pulled in front of it.
        glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor3f(backgroundColor[0], backgroundColor[1], backgroundColor[2]);
        DrawStrips();
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        DrawEdgeLines(t, shadeMode);
        break;
    case ZelPointsOnly: {
        const int32_t count =
            std::min<int32_t>(vertexCount, static_cast<int32_t>(vertexArray.size()));
        const int32_t step = count <= kPointsModeLimit ? 1 : count / kPointsModeLimit;
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        glPointSize(kPointsModeSize);
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < count; i += step) {
            Vertex(vertexArray[static_cast<size_t>(i)]);
        }
        glEnd();
        break;
    }
    case ZelCrossSectionOutline:
        if (sectionOn != 0) {
            glDisable(GL_CLIP_PLANE0);
            glColor3f(externalColor[0], externalColor[1], externalColor[2]);
            glBegin(GL_LINES);
            SendSectionCuts(plane);
            glEnd();
        }
        break;
    case ZelSelectedHighlight:
        glColor3fv(kRed);
        glLineWidth(kOutlineWidth);
        glLineStipple(1, kDashed);
        glDisable(GL_DEPTH_TEST);
        DrawEdgeLines(t, shadeMode);
        glEnable(GL_DEPTH_TEST);
        glLineStipple(1, kSolid);
        glLineWidth(1.0f);
        break;
    default:
        break;
    }

    // The cap follows the mesh's own shade mode, so the fast frame and the cross-section view
    // fill the cut exactly where the full frame does; the cross-section view shows the cut
    // whether or not the plane clips the other views.
    const bool capsItsLook = saved == ZelFlatShading || saved == ZelSmoothShading ||
                             saved == ZelSmoothShadingWithEdges || saved == ZelHiddenLines;
    const bool cutShown = drawType == zelDrawSectionOutline ? sectionOn != 0 : clipping;
    if (request.capped && cutShown && capsItsLook) {
        DrawSectionCap(plane, saved, blended);
    }
    if (optionsShadeMode == 1) {
        glColor3f(borderColor[0], borderColor[1], borderColor[2]);
        glBegin(GL_LINES);
        ForEachWalkedEdge([this](const WalkedEdge& w) {
            if (w.kind == EdgeKind::Border) {
                Vertex(CornerOf(w.triangle, w.edge));
                Vertex(CornerOf(w.triangle, (w.edge + 1) % 3));
            }
        });
        glEnd();
    }
    if (clipping && shadeMode != ZelCrossSectionOutline) {
        glDisable(GL_CLIP_PLANE0);
        glColor3fv(kRed);
        glLineWidth(kOutlineWidth);
        glBegin(GL_LINES);
        SendSectionCuts(plane);
        glEnd();
        glLineWidth(1.0f);
    }
    if (vertexVisible != 0) {
        DrawVertices(t, drawType);
    }
    shadeMode = saved;
}

void ZelTriMesh::DrawFlat() {
    DrawCache& draw = Drawing();
    const uint32_t group = BufferGroup();
    const ZelGlBuffers::Set* set = draw.flatBuffers.Find(group);
    // Per triangle three times its face normal and a corner, written to `out`.
    auto write = [this](float* out) {
        ForEachTriangle([this, &out](const ZelTriangle* t) {
            const ZelUnitNormal& n = t->faceNormal;
            for (int c = 0; c < 3; ++c) {
                const ZelPoint p = CornerOf(t, c);
                const float entry[6] = {n.x, n.y, n.z, p.x, p.y, p.z};
                std::copy(entry, entry + 6, out);
                out += 6;
            }
        });
    };
    draw.flatEntries = 3 * TrianglesInOrder().size();
    if (draw.flatEntries == 0) {
        return;
    }
    if (set == nullptr && group != 0 && draw.flat.empty()) {
        // Written straight into the buffer's memory: no client copy exists even while uploading.
        set = draw.flatBuffers.Upload(
            group, draw.flatEntries * 6 * sizeof(float), 0,
            [&write](void* out, void*) { write(static_cast<float*>(out)); });
    }
    if (set == nullptr && draw.flat.empty()) {
        draw.flat.resize(draw.flatEntries * 6);
        write(draw.flat.data());
    }
    const auto count = static_cast<GLsizei>(draw.flatEntries);
    auto send = [count] { glDrawArrays(GL_TRIANGLES, 0, count); };
    if (set == nullptr && group != 0) {
        set = draw.flatBuffers.Upload(group, draw.flat.data(), draw.flat.size() * sizeof(float),
                                      nullptr, 0);
    }
    if (set == nullptr) {
        ZelWithNormalVertexArray(draw.flat.data(), send);
        return;
    }
    std::vector<float>().swap(draw.flat);
    const ZelGlBufferBinding bound(*set);
    ZelWithNormalVertexBuffer(send);
}

// The edges of the line modes, with the pulls of shade modes 4 and 6, sent as one block of
// lines in the order of the edge walk. The caller has set the colour; shade mode 2 colours each
// edge by its kind.
void ZelTriMesh::DrawEdgeLines(const ZelTransform& t, ZelShadeMode mode) {
    const ZelSilhouetteJudge judge(*this, vertexArray, t);
    const ZelPoint& eye = judge.Eye();
    const ZelPoint& target = judge.Target();
    const float distance = eye.Distance(target);
    const bool fromEye = viewingType == ZelViewFromEye;
    const bool along = viewingType == ZelViewAlongDirection;
    const float zoom = zoomFactor;
    // The one pull of viewing type 1 for border and feature edges alike.
    const ZelVector alongPull((eye.x - target.x) / (kAlongViewPull * zoom),
                              (eye.y - target.y) / (kAlongViewPull * zoom),
                              (eye.z - target.z) / (kAlongViewPull * zoom));
    const bool colored = mode == ZelWireFrame;

    std::vector<float>& lines = Drawing().lines;
    std::vector<float>& colors = Drawing().lineColors;
    lines.clear();
    colors.clear();
    const float* lastColor = externalColor;
    auto add = [&](const ZelPoint& a, const ZelPoint& b, const float* color) {
        lines.insert(lines.end(), {a.x, a.y, a.z, b.x, b.y, b.z});
        if (colored) {
            colors.insert(colors.end(),
                          {color[0], color[1], color[2], color[0], color[1], color[2]});
            lastColor = color;
        }
    };
    auto silhouettePull = [&](const ZelTriangle& tri, int j) {
        const ZelUnitVector m(tri.faceNormal + tri.Neighbour(j)->faceNormal);
        const float divisor = (fromEye ? kSilhouettePullFromEye : kSilhouettePullAlong) * zoom;
        return ZelVector(m.x * distance / divisor, m.y * distance / divisor,
                         m.z * distance / divisor);
    };

    ForEachWalkedEdge([&](const WalkedEdge& w) {
        const ZelTriangle& tri = *w.triangle;
        const int j = w.edge;
        const ZelPoint a = CornerOf(&tri, j);
        const ZelPoint b = CornerOf(&tri, (j + 1) % 3);
        switch (mode) {
        case ZelWireFrame:
            if (w.kind == EdgeKind::Border) {
                add(a, b, borderColor);
            } else if (w.kind == EdgeKind::Feature) {
                add(a, b, edgeColor);
            } else if (judge.IsSilhouette(tri, j)) {
                add(a, b, externalColor);
            }
            break;
        case ZelTriangleMesh:
            add(a, b, externalColor);
            break;
        case ZelSelectedHighlight:
            if (w.kind != EdgeKind::Smooth || judge.IsSilhouette(tri, j)) {
                add(a, b, externalColor);
            }
            break;
        case ZelSmoothShadingWithEdges:
            if (w.kind == EdgeKind::Border) {
                add(PulledBy(a, eye, kBorderPull), PulledBy(b, eye, kBorderPull), externalColor);
            } else if (w.kind == EdgeKind::Feature) {
                add(PulledOver(a, eye, kFeaturePull * zoom),
                    PulledOver(b, eye, kFeaturePull * zoom), externalColor);
            }
            break;
        case ZelHiddenLines:
            if (w.kind == EdgeKind::Border) {
                if (fromEye) {
                    add(PulledBy(a, eye, kBorderPull), PulledBy(b, eye, kBorderPull),
                        externalColor);
                } else if (along) {
                    add(Plus(a, alongPull), Plus(b, alongPull), externalColor);
                } else {
                    add(a, b, externalColor);
                }
            } else if (judge.IsSilhouette(tri, j)) {
                const ZelVector pull = silhouettePull(tri, j);
                add(Plus(a, pull), Plus(b, pull), externalColor);
            } else if (w.kind == EdgeKind::Feature) {
                if (fromEye) {
                    add(PulledOver(a, eye, kFeaturePull * zoom),
                        PulledOver(b, eye, kFeaturePull * zoom), externalColor);
                } else if (along) {
                    add(Plus(a, alongPull), Plus(b, alongPull), externalColor);
                } else {
                    add(a, b, externalColor);
                }
            }
            break;
        default:
            break;
        }
    });
    // The colour the edges were drawn in last stays current, as after one glColor3f each.
    ZelSendLineArray(lines, colored, colors, lastColor);
}

void ZelTriMesh::SendSectionCuts(const ZelSectionPlane& plane) {
    ForEachTriangle([this, &plane](const ZelTriangle* t) {
        ZelPoint x1, x2;
        if (ZelSectionCut(plane, CornerOf(t, 0), CornerOf(t, 1), CornerOf(t, 2), x1, x2)) {
            Vertex(x1);
            Vertex(x2);
        }
    });
}

void ZelTriMesh::DrawVertices(const ZelTransform& t, int drawType) {
    const ZelShadeMode saved = shadeMode;
    if (drawType == zelDrawSectionOutline) {
        shadeMode = ZelCrossSectionOutline;
    }
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    if (sectionOn != 0 && sectionPlaneSwitch != 0) {
        ZelEnableClipPlane(plane);
    }
    if (vertexVisible != 0) {
        glColor3f(1.0f, 1.0f, 0.0f);
    } else {
        glColor3fv(kRed);
    }
    glPointSize(kMarkerSize);
    glBegin(GL_POINTS);
    switch (shadeMode) {
    case ZelFlatShading:
    case ZelSmoothShading:
    case ZelTriangleMesh:
    case ZelSmoothShadingWithEdges: {
        const size_t count = std::min({static_cast<size_t>(std::max(vertexCount, 0)),
                                       vertexArray.size(), vertexTriangles.size()});
        for (size_t i = 0; i < count; ++i) {
            if (!vertexTriangles[i].IsEmpty()) {
                Vertex(vertexArray[i]);
            }
        }
        break;
    }
    case ZelWireFrame:
    case ZelHiddenLines: {
        const ZelSilhouetteJudge judge(*this, vertexArray, t);
        ForEachWalkedEdge([this, &judge](const WalkedEdge& w) {
            const ZelTriangle& tri = *w.triangle;
            if (w.kind != EdgeKind::Smooth || judge.IsSilhouette(tri, w.edge)) {
                Vertex(CornerOf(&tri, w.edge));
                Vertex(CornerOf(&tri, (w.edge + 1) % 3));
            }
        });
        break;
    }
    default:
        break;
    }
    glEnd();
    if (sectionOn != 0 && (transparentSection != 0 || sectionPlaneSwitch != 0)) {
        glDisable(GL_CLIP_PLANE0);
        if (sectionPlaneSwitch == 0) {
            glDisable(GL_DEPTH_TEST); // the points show through the surface
        }
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(kMarkerSize);
        glBegin(GL_POINTS);
        SendSectionCuts(plane);
        glEnd();
    }
    glEnable(GL_DEPTH_TEST);
    shadeMode = saved;
}
