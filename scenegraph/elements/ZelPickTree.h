// A tree of boxes over the items of an element (triangles, vertices), built once per geometry
// change, that lets a pick look only at the items near the cursor instead of at every one.
//
// The tests that prune it only ever rule a box out when no item inside it can be a candidate
// of the pick, with room to spare for the rounding of the pick's own float arithmetic. A pick
// therefore meets exactly the candidates the plain scan would accept, and takes them in item
// order, so the nearest hit and the winner of a tie are the same.
#pragma once

#include "scenegraph/elements/ZelPick.h"
#include "scenegraph/elements/ZelSectionAndSilhouette.h"
#include "scenegraph/geometry/ZelTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

struct ZelItemBox {
    float lo[3];
    float hi[3];
};

class ZelPickTree {
public:
    // Item i of the tree is boxes[i].
    void Build(const std::vector<ZelItemBox>& boxes);
    bool Empty() const { return m_nodes.empty(); }

    // The slots of the items whose boxes the test cannot rule out, in `slots` (cleared first),
    // in ascending item order. test(lo, hi) answers false only when nothing inside the box can
    // be a candidate; a test that also takes the node's number, test(lo, hi, node), can look
    // up what Summarise made for it. Slots number the items in the tree's own order, in which
    // the items of one leaf lie side by side: data kept by slot is read in few cache lines.
    template <class Test> void Find(const Test& test, std::vector<uint32_t>& slots) const;
    // The slots of the items the test cannot rule out, leaf by leaf, nearest first: f(slot) for
    // each item of a leaf, the leaves in ascending order of distance(lo, hi), a lower bound of
    // the distance of everything in the box. Stops before a leaf whose bound exceeds bound(),
    // the distance of the best hit so far (negative while there is none).
    template <class Test, class Distance, class Bound, class F>
    void FindNearestFirst(const Test& test, const Distance& distance, const Bound& bound,
                          F&& f) const;
    // A value for every node, by node number, made from the leaves up: leaf(first slot, end
    // slot) for a leaf, merge(first child's, second child's) for the others.
    template <class T, class Leaf, class Merge>
    std::vector<T> Summarise(const Leaf& leaf, const Merge& merge) const;
    // The item in a slot; the item of every slot in slot order.
    uint32_t ItemAt(uint32_t slot) const { return m_items[slot]; }
    const std::vector<uint32_t>& Items() const { return m_items; }

private:
    struct Node {
        float lo[3];
        float hi[3];
        uint32_t first; // leaf: its first entry of m_items; inner: its first child (the second
                        // follows it)
        uint32_t count; // leaf: its item count; inner: 0
    };
    static constexpr uint32_t kLeafItems = 4;

    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_items;
};

template <class Test> void ZelPickTree::Find(const Test& test, std::vector<uint32_t>& slots) const {
    slots.clear();
    if (m_nodes.empty()) {
        return;
    }
    // The tree is balanced, so its depth stays far below this for any item count that fits.
    uint32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const uint32_t at = stack[--top];
        const Node& node = m_nodes[at];
        if constexpr (std::is_invocable_v<const Test&, const float*, const float*, uint32_t>) {
            if (!test(node.lo, node.hi, at)) {
                continue;
            }
        } else if (!test(node.lo, node.hi)) {
            continue;
        }
        if (node.count > 0) {
            for (uint32_t k = node.first; k < node.first + node.count; ++k) {
                slots.push_back(k);
            }
            continue;
        }
        stack[top++] = node.first + 1;
        stack[top++] = node.first;
    }
    std::sort(slots.begin(), slots.end(),
              [this](uint32_t a, uint32_t b) { return m_items[a] < m_items[b]; });
}

template <class Test, class Distance, class Bound, class F>
void ZelPickTree::FindNearestFirst(const Test& test, const Distance& distance, const Bound& bound,
                                   F&& f) const {
    struct Entry {
        double distance;
        uint32_t node;
        bool operator<(const Entry& o) const { return distance > o.distance; } // nearest on top
    };
    std::vector<Entry> heap;
    auto push = [&](uint32_t at) {
        const Node& node = m_nodes[at];
        if (test(node.lo, node.hi)) {
            const double d = distance(node.lo, node.hi);
            heap.push_back({d == d ? d : -INFINITY, at}); // not a number: never passed over
            std::push_heap(heap.begin(), heap.end());
        }
    };
    if (!m_nodes.empty()) {
        push(0);
    }
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end());
        const Entry e = heap.back();
        heap.pop_back();
        const double best = bound();
        if (best >= 0.0 && e.distance > best) {
            return; // every box left is at least as far
        }
        const Node& node = m_nodes[e.node];
        if (node.count > 0) {
            for (uint32_t k = node.first; k < node.first + node.count; ++k) {
                f(k);
            }
        } else {
            push(node.first);
            push(node.first + 1);
        }
    }
}

template <class T, class Leaf, class Merge>
std::vector<T> ZelPickTree::Summarise(const Leaf& leaf, const Merge& merge) const {
    std::vector<T> values(m_nodes.size());
    // Children always come after their parent, so going backwards meets them first.
    for (size_t k = m_nodes.size(); k-- > 0;) {
        const Node& node = m_nodes[k];
        values[k] = node.count > 0 ? leaf(node.first, node.first + node.count)
                                   : merge(values[node.first], values[node.first + 1]);
    }
    return values;
}

// Rules out boxes whose points cannot come within the cursor's pick window on screen: the
// box is carried to world coordinates with the node transform, widened by far more than a
// float rounding of a transformed point, and projected; a box reaching behind the eye is never
// ruled out.
class ZelScreenTest {
public:
    ZelScreenTest(const ZelPickRequest& req, const ZelTransform& elementToWorld);
    bool operator()(const float lo[3], const float hi[3]) const;

private:
    // Linear functions of a world point: w, and x - c w for the four sides of the window,
    // whose signs over a box in front of the eye tell on which side of each the box lies.
    struct Linear {
        double k[4]; // coefficients of x, y, z and the constant
    };
    const double* m_toWorld;
    Linear m_w;
    Linear m_side[4]; // left, right, below, above: negative outside, over the whole box
};

// The least distance from the eye (world coordinates) that a point of a box (element
// coordinates) can have once carried to world coordinates and measured in floats: a little
// less than the exact least distance, for the roundings on the way.
class ZelEyeDistance {
public:
    ZelEyeDistance(const ZelPoint& eye, const ZelTransform& elementToWorld)
        : m_eye(eye), m_toWorld(elementToWorld.matrix) {}
    double operator()(const float lo[3], const float hi[3]) const;

private:
    ZelPoint m_eye;
    const double* m_toWorld;
};

// Rules out boxes (element coordinates) lying wholly on the side of the element's section plane
// that its clipping removes (world coordinates); rules out nothing while the plane does not
// clip.
class ZelKeptSideTest {
public:
    ZelKeptSideTest(const ZelBasicElement& element, const ZelTransform& elementToWorld);
    bool operator()(const float lo[3], const float hi[3]) const;

private:
    bool m_clips;
    double m_normal[3];
    double m_offset;
    const double* m_toWorld;
};

// Rules out boxes lying wholly on one side of the section plane (element coordinates), so that
// no triangle inside can be cut by it.
class ZelPlaneTest {
public:
    explicit ZelPlaneTest(const ZelSectionPlane& plane) : m_plane(plane) {}
    bool operator()(const float lo[3], const float hi[3]) const;

private:
    ZelSectionPlane m_plane;
};

// Rules out boxes that the view line (element coordinates, both ways) misses by more than the
// margin and the rounding of a point computed on it.
class ZelLineTest {
public:
    ZelLineTest(const ZelPoint& eye, const ZelVector& direction, float margin)
        : m_eye(eye), m_direction(direction), m_margin(margin) {}
    bool operator()(const float lo[3], const float hi[3]) const;

private:
    ZelPoint m_eye;
    ZelVector m_direction;
    float m_margin;
};

// Both tests at once.
template <class A, class B> class ZelBothTests {
public:
    ZelBothTests(const A& a, const B& b) : m_a(a), m_b(b) {}
    bool operator()(const float lo[3], const float hi[3]) const {
        return m_a(lo, hi) && m_b(lo, hi);
    }

private:
    const A& m_a;
    const B& m_b;
};
