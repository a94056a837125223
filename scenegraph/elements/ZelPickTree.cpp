// The box tree's build and the tests that prune it.
#include "scenegraph/elements/ZelPickTree.h"

#include <cmath>
#include <utility>

namespace {

// Widening for the rounding of float points against the doubles the tests compute with: a
// float carries 24 bits, so a few parts in ten million; this allows a hundredfold of that.
constexpr double kRounding = 1e-6;

struct Range {
    uint32_t begin, end, node;
};

void Grow(float lo[3], float hi[3], const ZelItemBox& b) {
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], b.lo[k]);
        hi[k] = std::max(hi[k], b.hi[k]);
    }
}

bool Finite(double v) {
    return std::isfinite(v);
}

// The box in world coordinates as a centre and half sizes along the world axes, widened for
// the rounding of transformed points (and a segment hit a millionth beyond its end).
void WorldBox(const double* m, const float lo[3], const float hi[3], double wc[3], double wh[3]) {
    double c[3], h[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = 0.5 * (static_cast<double>(lo[k]) + hi[k]);
        h[k] = 0.5 * (static_cast<double>(hi[k]) - lo[k]);
    }
    for (int i = 0; i < 3; ++i) {
        wc[i] = m[i] * c[0] + m[4 + i] * c[1] + m[8 + i] * c[2] + m[12 + i];
        wh[i] = std::fabs(m[i]) * h[0] + std::fabs(m[4 + i]) * h[1] + std::fabs(m[8 + i]) * h[2];
        wh[i] += kRounding * (std::fabs(wc[i]) + 10.0 * wh[i]) + 1e-30;
    }
}

} // namespace

void ZelPickTree::Build(const std::vector<ZelItemBox>& boxes) {
    m_nodes.clear();
    m_items.clear();
    if (boxes.empty()) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(boxes.size());
    m_items.resize(count);
    std::vector<float> centre(3 * static_cast<size_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        m_items[i] = i;
        for (int k = 0; k < 3; ++k) {
            // Halves first: the sum of two large floats can overflow where the centre does not.
            const float c = boxes[i].lo[k] * 0.5f + boxes[i].hi[k] * 0.5f;
            centre[3 * i + k] = std::isfinite(c) ? c : 0.0f;
        }
    }
    m_nodes.reserve(2 * (count / kLeafItems) + 1);
    std::vector<Range> todo{{0, count, 0}};
    m_nodes.push_back({});
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        Node node{};
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = boxes[m_items[r.begin]].lo[k];
            node.hi[k] = boxes[m_items[r.begin]].hi[k];
        }
        float clo[3], chi[3];
        for (int k = 0; k < 3; ++k) {
            clo[k] = chi[k] = centre[3 * m_items[r.begin] + k];
        }
        for (uint32_t i = r.begin; i < r.end; ++i) {
            Grow(node.lo, node.hi, boxes[m_items[i]]);
            for (int k = 0; k < 3; ++k) {
                clo[k] = std::min(clo[k], centre[3 * m_items[i] + k]);
                chi[k] = std::max(chi[k], centre[3 * m_items[i] + k]);
            }
        }
        const uint32_t n = r.end - r.begin;
        if (n <= kLeafItems) {
            node.first = r.begin;
            node.count = n;
            m_nodes[r.node] = node;
            continue;
        }
        // Split at the median centre along the widest spread of centres.
        int axis = 0;
        for (int k = 1; k < 3; ++k) {
            if (chi[k] - clo[k] > chi[axis] - clo[axis]) {
                axis = k;
            }
        }
        const uint32_t mid = r.begin + n / 2;
        std::nth_element(m_items.begin() + r.begin, m_items.begin() + mid, m_items.begin() + r.end,
                         [&](uint32_t a, uint32_t b) {
                             const float ca = centre[3 * a + axis], cb = centre[3 * b + axis];
                             return ca < cb || (!(cb < ca) && a < b);
                         });
        // The two children side by side.
        const uint32_t firstChild = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back({});
        m_nodes.push_back({});
        node.count = 0;
        node.first = firstChild;
        m_nodes[r.node] = node;
        todo.push_back({mid, r.end, firstChild + 1});
        todo.push_back({r.begin, mid, firstChild});
    }
}

ZelScreenTest::ZelScreenTest(const ZelPickRequest& req, const ZelTransform& elementToWorld)
    : m_toWorld(elementToWorld.matrix) {
    const double* s = req.worldToScreen.matrix;
    const double tolerance =
        ZelBasicElement::ScreenTolerance(req.diagonal) * (1.0 + kRounding) + 1e-12;
    auto row = [s](int r) { return Linear{{s[r], s[4 + r], s[8 + r], s[12 + r]}}; };
    const Linear x = row(0), y = row(1);
    m_w = row(3);
    // x / w >= cx - tol, that is x - (cx - tol) w >= 0, and so on for the other three sides.
    const double sides[4][3] = {{1.0, req.cursorX - tolerance, 0.0},
                                {-1.0, req.cursorX + tolerance, 0.0},
                                {1.0, req.cursorY - tolerance, 1.0},
                                {-1.0, req.cursorY + tolerance, 1.0}};
    for (int j = 0; j < 4; ++j) {
        const Linear& along = sides[j][2] == 0.0 ? x : y;
        for (int k = 0; k < 4; ++k) {
            m_side[j].k[k] = sides[j][0] * (along.k[k] - sides[j][1] * m_w.k[k]);
        }
    }
}

bool ZelScreenTest::operator()(const float lo[3], const float hi[3]) const {
    double wc[3], wh[3];
    WorldBox(m_toWorld, lo, hi, wc, wh);
    // The least value of a linear function over the box.
    auto least = [&](const Linear& f) {
        return f.k[0] * wc[0] + f.k[1] * wc[1] + f.k[2] * wc[2] + f.k[3] -
               (std::fabs(f.k[0]) * wh[0] + std::fabs(f.k[1]) * wh[1] + std::fabs(f.k[2]) * wh[2]);
    };
    // A box reaching behind the eye (or not a number) is never ruled out: its projection is
    // not bounded by its corners.
    if (!(least(m_w) > 0.0)) {
        return true;
    }
    for (const Linear& side : m_side) {
        // Wholly outside this side of the window; a comparison with a NaN rules nothing out.
        if (-least(Linear{{-side.k[0], -side.k[1], -side.k[2], -side.k[3]}}) < 0.0) {
            return false;
        }
    }
    return true;
}

double ZelEyeDistance::operator()(const float lo[3], const float hi[3]) const {
    double wc[3], wh[3];
    WorldBox(m_toWorld, lo, hi, wc, wh);
    const double eye[3] = {m_eye.x, m_eye.y, m_eye.z};
    double gap = 0.0, size = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double g = std::fabs(eye[k] - wc[k]) - wh[k];
        gap += g > 0.0 ? g * g : 0.0;
        size += std::fabs(eye[k]) + std::fabs(wc[k]) + wh[k];
    }
    // The float distance of a point rounds its three differences and its sum and root.
    const double least = std::sqrt(gap) - 4.0 * kRounding * size;
    return Finite(least) ? least : -INFINITY;
}

ZelKeptSideTest::ZelKeptSideTest(const ZelBasicElement& element, const ZelTransform& elementToWorld)
    : m_clips(element.sectionOn != 0 && element.sectionPlaneSwitch != 0),
      m_normal{element.sectionNormal.x, element.sectionNormal.y, element.sectionNormal.z},
      m_toWorld(elementToWorld.matrix) {
    // The offset as the float test computes it.
    const ZelUnitVector& n = element.sectionNormal;
    const ZelPoint& p = element.sectionPoint;
    m_offset = -(n.x * p.x + n.y * p.y + n.z * p.z);
}

bool ZelKeptSideTest::operator()(const float lo[3], const float hi[3]) const {
    if (!m_clips) {
        return true;
    }
    double wc[3], wh[3];
    WorldBox(m_toWorld, lo, hi, wc, wh);
    double centre = m_offset, spread = 0.0, size = std::fabs(m_offset);
    for (int k = 0; k < 3; ++k) {
        centre += m_normal[k] * wc[k];
        spread += std::fabs(m_normal[k]) * wh[k];
        size += std::fabs(m_normal[k]) * (std::fabs(wc[k]) + wh[k]);
    }
    // A point is kept when its float side value is above 0.
    return !(centre + spread < -10.0 * kRounding * size - 1e-30);
}

bool ZelPlaneTest::operator()(const float lo[3], const float hi[3]) const {
    const double n[3] = {m_plane.normal.x, m_plane.normal.y, m_plane.normal.z};
    double centre = m_plane.d, spread = 0.0, size = std::fabs(static_cast<double>(m_plane.d));
    for (int k = 0; k < 3; ++k) {
        const double c = 0.5 * (static_cast<double>(lo[k]) + hi[k]);
        const double h = 0.5 * (static_cast<double>(hi[k]) - lo[k]);
        centre += n[k] * c;
        spread += std::fabs(n[k]) * h;
        size += std::fabs(n[k]) * (std::fabs(c) + h);
    }
    const double margin = kRounding * size + 1e-30;
    if (!Finite(centre) || !Finite(spread) || !Finite(margin)) {
        return true;
    }
    return !(centre - spread > margin || centre + spread < -margin);
}

bool ZelLineTest::operator()(const float lo[3], const float hi[3]) const {
    const double e[3] = {m_eye.x, m_eye.y, m_eye.z};
    const double d[3] = {m_direction.x, m_direction.y, m_direction.z};
    for (int k = 0; k < 3; ++k) {
        if (!Finite(e[k]) || !Finite(d[k])) {
            return true;
        }
    }
    double reach = 0.0, far = 0.0;
    for (int k = 0; k < 3; ++k) {
        reach = std::max(reach, std::fabs(e[k]));
        far = std::max(
            {far, std::fabs(static_cast<double>(lo[k])), std::fabs(static_cast<double>(hi[k]))});
    }
    // A point computed on the line strays from it by a rounding of its distance from the eye.
    const double widen = m_margin + kRounding * (3.0 * reach + 2.0 * (far + m_margin)) + 1e-30;
    double enter = -INFINITY, leave = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const double a = lo[k] - widen, b = hi[k] + widen;
        if (d[k] == 0.0) {
            if (e[k] < a || e[k] > b) {
                return false;
            }
            continue;
        }
        double t0 = (a - e[k]) / d[k], t1 = (b - e[k]) / d[k];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return !Finite(widen) || enter <= leave;
}
