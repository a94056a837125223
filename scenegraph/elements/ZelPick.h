// What a pick asks and what it answers, passed unchanged from the root down to the elements.
#pragma once

#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "scenegraph/geometry/ZelTransform.h"

#include <deque>

// The points of an arc run, copies in element coordinates, in chain order from the run's
// backward end to its forward end.
using ZelArcRun = std::deque<ZelPoint>;

struct ZelPickRequest {
    ZelPoint eye;               // the eye point
    ZelVector direction;        // the view direction (unused by the point pick)
    ZelTransform worldToScreen; // projection x model-view, with its perspective column
    float cursorX = 0.0f;       // -1..1 screen coordinates
    float cursorY = 0.0f;
    float diagonal = 1.0f; // the view diagonal: tolerance is 9 / diagonal per axis
};

// Outputs: a node writes them only when it reports a hit, except where a kind says otherwise.
struct ZelPickResult {
    float x = 0.0f, y = 0.0f, z = 0.0f; // the picked point, world coordinates
    int32_t nodeId = 0;                 // the part instance that was hit
    float start[3] = {0, 0, 0};         // segment picks: the run's two ends
    float end[3] = {0, 0, 0};
    float center[3] = {0, 0, 0}; // arc picks: the centre
    float* arcPoints = nullptr;  // arc picks: count block in task memory, caller frees
};

enum class ZelPickKind {
    Point,
    Edge,
    PartInstance,
    CrossSectionPoint,
    CrossSectionEdge,
    Segment,
    Arc
};

// The nearest-hit rule of every level: each candidate is asked in turn, the hit nearest to the
// eye is kept (ZelBasicElement::IsNearerHit, as within every element), and the arc lists of
// hits that do not win are freed.
class ZelNearestHit {
public:
    ZelNearestHit(const ZelPickRequest& req, const ZelPickResult& start);
    ~ZelNearestHit();
    ZelNearestHit(const ZelNearestHit&) = delete;
    ZelNearestHit& operator=(const ZelNearestHit&) = delete;

    // `pick` fills the result it is given and answers 1 on a hit.
    template <class F> void Offer(F pick) {
        ZelPickResult r = m_start;
        if (pick(r) == 1) {
            Consider(r);
        } else {
            Discard(r);
        }
    }
    // Writes the kept hit into `out` (ownership of its arc list goes with it); answers 1 or 0.
    int Finish(ZelPickResult& out);

private:
    void Consider(ZelPickResult& r);
    static void Discard(ZelPickResult& r);

    ZelPoint m_eye;
    ZelPickResult m_start;
    ZelPickResult m_kept;
    float m_best;
    bool m_hit = false;
};
