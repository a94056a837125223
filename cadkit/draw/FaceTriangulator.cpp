// GLU tessellation of a face into triangles, collected first and passed on only when the
// tessellator finished without an error.
#include "cadkit/draw/FaceTriangulator.h"

#include <GL/glu.h>

#include <deque>
#include <vector>

namespace cadkit {

namespace {

struct TessVertex {
    double xyz[3];
};

struct TessState {
    std::deque<TessVertex> made; // points the tessellator adds where edges cross
    std::vector<const TessVertex*> corners;
    bool failed = false;
};

void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {} // its presence keeps the output to triangles
void GLAPIENTRY onVertex(void* vertex, void* state) {
    static_cast<TessState*>(state)->corners.push_back(static_cast<const TessVertex*>(vertex));
}
void GLAPIENTRY onEnd(void*) {}
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* state) {
    auto* s = static_cast<TessState*>(state);
    s->made.push_back({{coords[0], coords[1], coords[2]}});
    *out = &s->made.back();
}
void GLAPIENTRY onError(GLenum, void* state) {
    static_cast<TessState*>(state)->failed = true;
}

template <typename F> _GLUfuncptr glu(F f) {
    return reinterpret_cast<_GLUfuncptr>(f);
}

} // namespace

Point3 newellNormal(const Point3* points, const int* indices, std::size_t count) {
    Point3 n;
    for (std::size_t i = 0; i < count; ++i) {
        const Point3& a = points[indices[i]];
        const Point3& b = points[indices[(i + 1) % count]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

bool triangulateFace(const Point3* points, std::size_t pointCount, const int* indexList,
                     std::size_t indexCount, Point3 normal, TriangleCallback callback, void* user) {
    // Check the whole list before the tessellator sees any of it.
    struct Loop {
        std::size_t first;
        std::size_t count;
    };
    std::vector<Loop> loops;
    for (std::size_t at = 0; at < indexCount;) {
        int count = indexList[at];
        if (count < 1 || static_cast<std::size_t>(count) > indexCount - at - 1) {
            return false;
        }
        for (int k = 1; k <= count; ++k) {
            int index = indexList[at + k];
            if (index < 0 || static_cast<std::size_t>(index) >= pointCount) {
                return false;
            }
        }
        loops.push_back({at + 1, static_cast<std::size_t>(count)});
        at += 1 + static_cast<std::size_t>(count);
    }
    if (loops.empty() || !points) {
        return false;
    }
    Point3 n = newellNormal(points, indexList + loops[0].first, loops[0].count);
    if (length(n) == 0.0) {
        n = normal;
    }

    std::vector<TessVertex> input;
    input.reserve(indexCount);
    TessState state;
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        return false;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, glu(onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, glu(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, glu(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, glu(onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, glu(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, glu(onError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, n.x, n.y, n.z);
    gluTessBeginPolygon(tess, &state);
    for (const Loop& loop : loops) {
        gluTessBeginContour(tess);
        for (std::size_t k = 0; k < loop.count; ++k) {
            const Point3& p = points[indexList[loop.first + k]];
            input.push_back({{p.x, p.y, p.z}});
            gluTessVertex(tess, input.back().xyz, &input.back());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed || state.corners.size() % 3 != 0) {
        return false;
    }
    int number = 0;
    for (std::size_t t = 0; t < state.corners.size(); t += 3) {
        Point3 corners[3];
        for (int k = 0; k < 3; ++k) {
            const double* c = state.corners[t + k]->xyz;
            corners[k] = {c[0], c[1], c[2]};
        }
        // The sweep may join three points on one line; such a triangle covers nothing.
        if (cross(corners[1] - corners[0], corners[2] - corners[0]) == Point3{}) {
            continue;
        }
        callback(corners, number++, user);
    }
    return true;
}

} // namespace cadkit
