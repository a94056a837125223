// The part's volume: columns along z on a regular grid in x and y over the box of its meshes.
// For every slice line y = ys (one per grid row, through the middle of the row) each triangle
// that the line crosses adds, to every x cell between its two crossings, the height of its plane
// above the cell's centre times the cell area; each cell's column then sums the lengths between
// successive surface crossings, paired as entering and leaving.
#include "scenegraph/nodes/ZelPart.h"

#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/nodes/SliceGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr size_t kGridCapacity = 6;
constexpr size_t kGridStep = 2;
constexpr double kSameCrossing = 1e-10;
constexpr double kCachedAbove = 1e-8;
// The grid has n + 1 rows and n + 1 slices: beyond this the computation would not end in any
// useful time or memory, so a larger precision is taken as this one.
constexpr double kMaxCells = 1000000.0;

struct Grid {
    double xmin, ymin, dx, dy;
    int n;
    float area;
    float tolerance;

    // Cell number of an x, rounded up after taking 0.9 off, kept in 0..n.
    int Cell(double x) const {
        const double k = std::ceil((x - xmin) * n / dx - 0.9);
        if (!(k > 0.0)) {
            return 0;
        }
        return k > n ? n : static_cast<int>(k);
    }
    double SliceLine(int i) const { return ymin + (i + 0.5) * dy / n; }
};

struct Corner {
    double x, y;
    float fx, fy, fz;
};

// What one triangle adds to the grid at slice i.
void AddTriangle(const Grid& g, const ZelTriMesh& mesh, const ZelTriangle& t, int i,
                 SliceGrid& grid) {
    const ZelUnitNormal& N = t.faceNormal;
    if (!(std::fabs(N.z) > g.tolerance)) {
        return;
    }
    Corner P[3];
    for (int c = 0; c < 3; ++c) {
        const ZelVertex& p = mesh.vertexArray[static_cast<size_t>(t.v[c])];
        P[c] = {p.x, p.y, p.x, p.y, p.z};
    }
    // Highest and lowest corner; a later corner replaces only when strictly beyond.
    int h = 0, l = 0;
    for (int c = 1; c < 3; ++c) {
        if (P[c].fy > P[h].fy) {
            h = c;
        }
        if (P[c].fy < P[l].fy) {
            l = c;
        }
    }
    if (h == l) {
        return; // all three at one y: the plane holds the line or misses it
    }
    const double ys = g.SliceLine(i);
    if (!(P[h].y >= ys && P[l].y <= ys)) {
        return;
    }
    // The two edges that cross the line give the ends of the triangle's run of cells. Each
    // crossing is computed from its edge's ends taken lower first, so the two triangles that
    // share an edge find the same x to the bit and their runs of cells meet without a gap or
    // an overlap, however small the triangles are against the cells.
    double crossings[2];
    int found = 0;
    for (int e = 0; e < 3 && found < 2; ++e) {
        const Corner* p = &P[e];
        const Corner* q = &P[(e + 1) % 3];
        if (p->y > q->y || (p->y == q->y && p->x > q->x)) {
            std::swap(p, q);
        }
        if (!(q->y > ys && p->y <= ys)) {
            continue;
        }
        crossings[found++] = p->x + (ys - p->y) * (q->x - p->x) / (q->y - p->y);
    }
    if (found < 2) {
        return; // the line only touches this triangle at a corner
    }
    int a = g.Cell(crossings[0]);
    int b = g.Cell(crossings[1]);
    if (a > b) {
        std::swap(a, b);
    }
    const float D = -(N.x * P[0].fx + N.y * P[0].fy + N.z * P[0].fz);
    for (int k = a; k < b; ++k) {
        const double xc = g.xmin + (k + 0.5) * g.dx / g.n;
        const double z = -(N.x * xc + N.y * ys + D) / N.z;
        grid.Add(static_cast<size_t>(k), 1, z * g.area);
    }
}

// Sorts each row's heights, drops near repeats and adds the paired lengths to V.
void SumRows(const Grid& g, SliceGrid& grid, double& V) {
    for (int k = 0; k < g.n; ++k) {
        std::vector<double>& values = grid.Get(static_cast<size_t>(k), 1);
        if (values.empty()) {
            continue;
        }
        std::sort(values.begin(), values.end());
        size_t kept = 1;
        for (size_t j = 1; j < values.size(); ++j) {
            if (std::fabs(values[j] - values[kept - 1]) > kSameCrossing) {
                values[kept++] = values[j];
            }
        }
        if (kept % 2 == 0) {
            for (size_t j = 0; j < kept; j += 2) {
                V += values[j + 1] - values[j];
            }
        }
        grid.Empty(static_cast<size_t>(k), 1);
    }
}

} // namespace

double ZelColumnVolume(const std::vector<ZelBasicElement*>& elements, float precision,
                       float tolerance, bool everySlice) {
    // The box of the solid elements: the first one's, widened by every further valid one.
    ZelBoundBox box;
    bool started = false;
    std::vector<const ZelTriMesh*> meshes;
    for (ZelBasicElement* e : elements) {
        if (e->IsWire() != 0) {
            continue;
        }
        const ZelBoundBox b = e->GetBoundBox(ZelTransform());
        if (!started) {
            box.Copy(b);
            started = true;
        } else if (b.valid != 0) {
            box.Merge(b);
        }
        if (const auto* mesh = dynamic_cast<const ZelTriMesh*>(e)) {
            meshes.push_back(mesh);
        }
    }
    // No precision (0 or below) is no grid; a box without width or depth holds no volume.
    const float dx = box.xmax - box.xmin, dy = box.ymax - box.ymin;
    if (!started || !(precision > 0.0f) || !(dx > 0.0f) || !(dy > 0.0f) || !std::isfinite(dx) ||
        !std::isfinite(dy)) {
        return 0.0;
    }
    Grid g;
    g.n =
        static_cast<int>(std::min(std::ceil(static_cast<double>(precision * 1000.0f)), kMaxCells));
    g.xmin = box.xmin;
    g.ymin = box.ymin;
    g.dx = dx;
    g.dy = dy;
    const float wx = dx / static_cast<float>(g.n), wy = dy / static_cast<float>(g.n);
    g.area = wx * wy;
    g.tolerance = tolerance;

    const size_t slices = static_cast<size_t>(g.n) + 1;
    SliceGrid grid;
    grid.Build(slices, 3, kGridCapacity, kGridStep);

    // Each triangle is listed under the slices its y range can reach (one slice of margin on
    // each side); the exact test stays in AddTriangle, so the result is that of testing every
    // triangle against every slice.
    struct Ref {
        const ZelTriMesh* mesh;
        const ZelTriangle* triangle;
    };
    std::vector<Ref> refs;
    std::vector<uint32_t> first(slices + 1, 0);
    std::vector<uint32_t> bucket;
    auto range = [&](const Ref& r, int& lo, int& hi) {
        float ylo = 0, yhi = 0;
        for (int c = 0; c < 3; ++c) {
            const float y = r.mesh->vertexArray[static_cast<size_t>(r.triangle->v[c])].y;
            ylo = c == 0 ? y : std::min(ylo, y);
            yhi = c == 0 ? y : std::max(yhi, y);
        }
        const double l = std::floor((ylo - g.ymin) * g.n / g.dy - 0.5) - 1;
        const double h = std::ceil((yhi - g.ymin) * g.n / g.dy - 0.5) + 1;
        if (std::isnan(l) || std::isnan(h)) { // every slice, as the exact test would have it
            lo = 0;
            hi = g.n;
            return;
        }
        lo = l < 0 ? 0 : (l > g.n ? g.n + 1 : static_cast<int>(l));
        hi = h > g.n ? g.n : (h < 0 ? -1 : static_cast<int>(h));
    };
    for (const ZelTriMesh* mesh : meshes) {
        mesh->ForEachTriangle([&](ZelTriangle* t) { refs.push_back({mesh, t}); });
    }
    if (!everySlice) {
        for (const Ref& r : refs) {
            int lo, hi;
            range(r, lo, hi);
            for (int i = lo; i <= hi; ++i) {
                ++first[static_cast<size_t>(i) + 1];
            }
        }
        for (size_t i = 1; i <= slices; ++i) {
            first[i] += first[i - 1];
        }
        bucket.resize(first[slices]);
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t k = 0; k < refs.size(); ++k) {
            int lo, hi;
            range(refs[k], lo, hi);
            for (int i = lo; i <= hi; ++i) {
                bucket[fill[static_cast<size_t>(i)]++] = k;
            }
        }
    }

    double V = 0.0;
    for (int i = 0; i <= g.n; ++i) {
        if (everySlice) {
            for (const Ref& r : refs) {
                AddTriangle(g, *r.mesh, *r.triangle, i, grid);
            }
        } else {
            for (uint32_t j = first[static_cast<size_t>(i)]; j < first[static_cast<size_t>(i) + 1];
                 ++j) {
                const Ref& r = refs[bucket[j]];
                AddTriangle(g, *r.mesh, *r.triangle, i, grid);
            }
        }
        SumRows(g, grid, V);
    }
    return V;
}

double ZelPart::GetVolume() {
    if (cachedVolume > kCachedAbove) {
        return cachedVolume;
    }
    std::vector<ZelBasicElement*> elements;
    for (POSITION pos = Elements().GetHeadPosition(); pos != nullptr;) {
        elements.push_back(static_cast<ZelBasicElement*>(Elements().GetNext(pos)));
    }
    cachedVolume = ZelColumnVolume(elements, volumePrecision, pointTolerance);
    return cachedVolume;
}
