// Small helpers that the mesh's files share.
#pragma once

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/elements/ZelTriangle.h"
#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "platform/base/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

// One piece of building scratch kept between meshes: a scene of many small meshes builds them
// one after another, and each takes the memory the one before it let go instead of fresh
// memory. Taken by one build at a time whatever its thread (a second build meanwhile makes its
// own); a process-wide object rather than one per thread, whose destructor at thread exit
// would keep the library from being unloaded.
template <class T> class ZelSpare {
public:
    ZelSpare() = default;
    ZelSpare(const ZelSpare&) = delete;
    ZelSpare& operator=(const ZelSpare&) = delete;
    ~ZelSpare() { delete m_kept.exchange(nullptr); }
    // The kept object, or null when none is kept.
    std::unique_ptr<T> Take() { return std::unique_ptr<T>(m_kept.exchange(nullptr)); }
    // Keeps p unless another is kept already.
    void Give(std::unique_ptr<T> p) {
        T* none = nullptr;
        if (m_kept.compare_exchange_strong(none, p.get())) {
            p.release();
        }
    }

private:
    std::atomic<T*> m_kept{nullptr};
};

namespace ZelTriMeshDetail {

inline ZelVector Minus(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return ZelVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline void Put3(const ZelCartesianTriplette& p, float out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// The picked point of a pick's answer.
inline void PutPicked(const ZelCartesianTriplette& p, ZelPickResult& out) {
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}

// The triangle array a build finished with, empty, for the next build to take instead of
// growing a fresh one.

// Meshes from this many triangles share the passes over every triangle out among threads.
constexpr size_t kSlicesFrom = 65536;
constexpr unsigned kMostSlices = 8;

// f(from, to) over slices of [0, n), on threads of their own for a large n; a slice whose thread
// cannot start runs on the calling thread.
template <class F> void InSlices(size_t n, F&& f) {
    const unsigned slices = n < kSlicesFrom ? 1u : std::clamp(kx::UsableCores(), 1u, kMostSlices);
    const size_t step = (n + slices - 1) / slices;
    std::vector<std::thread> threads;
    for (unsigned k = 1; k < slices; ++k) {
        const size_t from = std::min(n, k * step), to = std::min(n, from + step);
        try {
            threads.emplace_back([&f, from, to] { f(from, to); });
        } catch (const std::system_error&) {
            f(from, to);
        }
    }
    f(0, std::min(n, step));
    for (std::thread& t : threads) {
        t.join();
    }
}

inline void ClearFlags(ZelTriangleSpan triangles, uint8_t bits) {
    for (ZelTriangle* t : triangles) {
        t->ClearFlag(bits);
    }
}

// The pick candidate nearest to the eye so far: the first one taken, a later one only when
// strictly nearer.
class Nearest {
public:
    explicit Nearest(const ZelPoint& eye) : m_eye(eye) {}
    bool Offer(const ZelPoint& p) {
        const float d = p.Distance(m_eye);
        if (!ZelBasicElement::IsNearerHit(d, m_best)) {
            return false;
        }
        m_best = d;
        m_point = p;
        return true;
    }
    // The same for candidates met out of their list order: `order` is the candidate's place in
    // that order, and a tie goes to the earlier place, as taking them in order would give.
    bool Offer(const ZelPoint& p, uint64_t order) {
        const float d = p.Distance(m_eye);
        if (!(ZelBasicElement::IsNearerHit(d, m_best) || (d == m_best && order < m_order))) {
            return false;
        }
        m_best = d;
        m_point = p;
        m_order = order;
        return true;
    }
    bool Hit() const { return m_best >= 0.0f; }
    float Best() const { return m_best; }
    const ZelPoint& Point() const { return m_point; }
    void Write(ZelPickResult& out) const {
        out.x = m_point.x;
        out.y = m_point.y;
        out.z = m_point.z;
    }

private:
    ZelPoint m_eye;
    ZelPoint m_point;
    float m_best = ZelBasicElement::kNoHit;
    uint64_t m_order = 0;
};

} // namespace ZelTriMeshDetail
