#include "scenegraph/elements/ZelPick.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "platform/com/ComRuntime.h"

ZelNearestHit::ZelNearestHit(const ZelPickRequest& req, const ZelPickResult& start)
    : m_eye(req.eye), m_start(start), m_best(ZelBasicElement::kNoHit) {
    m_start.arcPoints = nullptr;
}

ZelNearestHit::~ZelNearestHit() {
    Discard(m_kept);
}

void ZelNearestHit::Discard(ZelPickResult& r) {
    // Arc point lists live in task memory: a list that loses to a nearer hit is freed here.
    CoTaskMemFree(r.arcPoints);
    r.arcPoints = nullptr;
}

void ZelNearestHit::Consider(ZelPickResult& r) {
    const float d = m_eye.Distance(ZelPoint(r.x, r.y, r.z));
    if (ZelBasicElement::IsNearerHit(d, m_best)) {
        Discard(m_kept);
        m_kept = r;
        m_best = d;
    } else {
        Discard(r);
    }
    m_hit = true;
}

int ZelNearestHit::Finish(ZelPickResult& out) {
    if (!m_hit) {
        return 0;
    }
    out = m_kept;
    m_kept.arcPoints = nullptr;
    return 1;
}
