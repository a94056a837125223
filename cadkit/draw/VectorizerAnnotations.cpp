// Annotations and frames: leaders and multileaders, multilines, meshes, image and wipeout
// frames, construction lines cut to the drawing, tolerances; and the kinds left undrawn.
#include "cadkit/draw/Vectorizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadkit {

namespace {

// The default dimension text heights of metric and imperial drawings.
constexpr double kMetricTextHeight = 2.5;
constexpr double kImperialTextHeight = 0.18;
// Points beyond this are taken for a writer's "none" (1e20 and the like).
constexpr double kLargestExtent = 1e15;
// How far construction lines reach beyond the drawing, as a share of its largest side; and
// either side of their points where the drawing holds nothing else to measure them by.
constexpr double kInfiniteLineReach = 0.1;
constexpr double kLoneInfiniteLineReach = 50.0;

bool Usable(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
           std::fabs(p.x) <= kLargestExtent && std::fabs(p.y) <= kLargestExtent &&
           std::fabs(p.z) <= kLargestExtent;
}

} // namespace

void Vectorizer::noteUndrawn(const Entity& e) {
    if (e.typeIndex >= db_.typeNames().size()) {
        return;
    }
    const std::string& type = db_.typeNames()[e.typeIndex];
    if (type == "ATTDEF" || !undrawn_.insert(&e).second) {
        return;
    }
    ++omissions_.undrawnKinds[type];
}

void Vectorizer::drawLeader(const Entity& e, const Transform& xf) {
    std::vector<std::vector<Point3>> lines(1);
    for (const Vertex& v : e.vertices) {
        lines[0].push_back(v.p);
    }
    const double arrow = e.extra ? e.extra->textHeight : 0.0;
    drawLeaderLines(lines, arrow, (e.flags & 1) != 0, xf);
}

void Vectorizer::drawLeaderLines(const std::vector<std::vector<Point3>>& lines, double arrowSize,
                                 bool arrows, const Transform& xf) {
    for (const std::vector<Point3>& line : lines) {
        points_ = line;
        emitPolyline(points_, false, xf);
        if (!arrows || line.size() < 2) {
            continue;
        }
        const Point3 tip = line[0];
        const Point3 along = line[1] - tip;
        const double run = length(along);
        if (!(run > 0.0)) {
            continue;
        }
        const double size = arrowSize > 0.0 ? std::min(arrowSize, run) : run / 5.0;
        const Point3 d = along * (1.0 / run);
        // Across the line within the plane the leader lies in (world z when it is flat).
        Point3 side = cross(kWorldZ, d);
        if (!(length(side) > 1e-12)) {
            side = cross(Point3{1.0, 0.0, 0.0}, d);
        }
        side = normalized(side) * (size / 6.0);
        const Point3 back = tip + d * size;
        Point3 corners[3] = {tip, back + side, back - side};
        emitFace(corners, 3, true, xf);
    }
}

void Vectorizer::drawMLeader(const Entity& e, int layer, int color, const Context& ctx) {
    if (!e.extra) {
        return;
    }
    const EntityExtra& x = *e.extra;
    points_.clear();
    drawLeaderLines(x.leaderLines, x.arrowSize, true, ctx.xf);
    if (x.blockContent) {
        if (x.block < 0) {
            return;
        }
        Entity insert;
        insert.kind = EntityKind::Insert;
        insert.p[0] = e.p[2];
        EntityExtra& ix = insert.ensureExtra();
        ix.block = x.block;
        std::copy(std::begin(x.scale), std::end(x.scale), std::begin(ix.scale));
        ix.rotation = x.rotation;
        drawInsert(insert, layer, color, ctx);
        depth_ = ctx.depth;
        return;
    }
    if (x.text.empty()) {
        return;
    }
    Entity text;
    text.kind = EntityKind::MText;
    text.p[0] = e.p[0];
    text.p[1] = e.p[1];
    EntityExtra& tx = text.ensureExtra();
    tx.text = x.text;
    tx.textHeight = x.textHeight;
    tx.hAlign = x.hAlign >= 1 && x.hAlign <= 9 ? x.hAlign : 1;
    tx.boxWidth = x.boxWidth;
    tx.secondPointGiven = x.secondPointGiven;
    tx.style = x.style;
    entityColor_ = color;
    drawMText(text, ctx.xf);
}

void Vectorizer::drawMLine(const Entity& e, const Transform& xf) {
    if (!e.extra) {
        return;
    }
    const EntityExtra& x = *e.extra;
    const std::size_t n = e.vertices.size();
    const auto elements = static_cast<std::size_t>(std::max(x.elementCount, 0));
    if (n < 2 || elements == 0 || x.miters.size() != n || x.elementOffsets.size() != n * elements) {
        return;
    }
    const bool closed = (e.flags & 2) != 0;
    for (std::size_t k = 0; k < elements; ++k) {
        points_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            points_.push_back(e.vertices[i].p + x.miters[i] * x.elementOffsets[i * elements + k]);
        }
        emitPolyline(points_, closed, xf);
    }
}

void Vectorizer::drawMesh(const Entity& e, const Transform& xf) {
    if (!e.extra) {
        return;
    }
    const std::vector<std::int32_t>& list = e.extra->meshFaces;
    const auto count = static_cast<std::int64_t>(e.vertices.size());
    std::size_t at = 0;
    while (at < list.size()) {
        const std::int64_t corners = list[at++];
        if (corners < 0 || static_cast<std::size_t>(corners) > list.size() - at) {
            return; // the rest of the list cannot be faces
        }
        points_.clear();
        bool inRange = true;
        for (std::int64_t c = 0; c < corners; ++c) {
            const std::int64_t index = list[at + static_cast<std::size_t>(c)];
            if (index < 0 || index >= count) {
                inRange = false;
                break;
            }
            points_.push_back(e.vertices[static_cast<std::size_t>(index)].p);
        }
        at += static_cast<std::size_t>(corners);
        if (inRange && points_.size() >= 3) {
            emitFace(points_.data(), points_.size(), false, xf);
        }
    }
}

void Vectorizer::drawImageFrame(const Entity& e, const Transform& xf) {
    const Point3 origin = e.p[0], u = e.p[1], v = e.p[2];
    const double width = e.p[3].x, height = e.p[3].y;
    // Pixel coordinates, v counted down from the image's top, to world.
    auto world = [&](double px, double py) {
        return origin + u * (px + 0.5) + v * (height - 0.5 - py);
    };
    points_.clear();
    const std::vector<Point3>* clip = e.extra ? &e.extra->clip : nullptr;
    if (clip && e.extra->clipType == 1 && clip->size() == 2) {
        const Point3 a = (*clip)[0], b = (*clip)[1];
        points_ = {world(a.x, a.y), world(b.x, a.y), world(b.x, b.y), world(a.x, b.y)};
    } else if (clip && clip->size() >= 3) {
        for (const Point3& p : *clip) {
            points_.push_back(world(p.x, p.y));
        }
        if (points_.size() > 3 && points_.front() == points_.back()) {
            points_.pop_back();
        }
    } else if (width > 0.0 && height > 0.0) {
        points_ = {world(-0.5, height - 0.5), world(width - 0.5, height - 0.5),
                   world(width - 0.5, -0.5), world(-0.5, -0.5)};
    }
    emitPolyline(points_, true, xf);
}

const std::pair<Point3, Point3>& Vectorizer::drawingExtents() {
    if (extents_) {
        return *extents_;
    }
    // The points model space's finite entities are placed by, of the kinds whose places are
    // points of the drawing (the header's extents are often stale, and a reader of the same
    // drawing in another format must find the same box).
    constexpr double kBig = std::numeric_limits<double>::max();
    Point3 lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
    auto add = [&](const Point3& p) {
        if (!Usable(p)) {
            return;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    const auto& entities = db_.blockRecords()[Database::kModelSpace].entities;
    for (const Entity& e : entities) {
        switch (e.kind) {
        case EntityKind::Line:
            add(e.p[0]);
            add(e.p[1]);
            break;
        case EntityKind::Face3d:
            for (const Point3& p : e.p) {
                add(p);
            }
            break;
        case EntityKind::Circle:
        case EntityKind::Arc:
        case EntityKind::Ellipse:
        case EntityKind::Insert:
        case EntityKind::Text:
        case EntityKind::MText:
        case EntityKind::Point:
            add(e.p[0]);
            break;
        case EntityKind::LwPolyline:
        case EntityKind::Polyline:
        case EntityKind::Spline:
            for (const Vertex& v : e.vertices) {
                add(v.p);
            }
            break;
        default:
            break;
        }
    }
    // The lines reach a little beyond the drawing, so they are seen to run on, but never
    // stretch its extent; a drawing of construction lines alone is measured by their points.
    const bool alone = !(lo.x <= hi.x);
    if (alone) {
        for (const Entity& e : entities) {
            if (e.kind == EntityKind::Ray || e.kind == EntityKind::XLine) {
                add(e.p[0]);
            }
        }
    }
    if (lo.x <= hi.x) {
        const double side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        double grow = kInfiniteLineReach * side;
        if (alone || side == 0.0) {
            grow = std::max(grow, kLoneInfiniteLineReach);
        }
        lo = {lo.x - grow, lo.y - grow, lo.z - grow};
        hi = {hi.x + grow, hi.y + grow, hi.z + grow};
    }
    extents_ = std::make_pair(lo, hi);
    return *extents_;
}

void Vectorizer::drawInfiniteLine(const Entity& e, const Transform& xf) {
    const auto& [lo, hi] = drawingExtents();
    const Point3 d = e.p[1];
    if (!(length(d) > 0.0) || !(lo.x <= hi.x)) {
        return;
    }
    // The part of base + t d inside the box (slab by slab), t >= 0 for a ray.
    double t0 = e.kind == EntityKind::Ray ? 0.0 : -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    const double base[3] = {e.p[0].x, e.p[0].y, e.p[0].z};
    const double dir[3] = {d.x, d.y, d.z};
    const double low[3] = {lo.x, lo.y, lo.z};
    const double high[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        // A slab of no depth (a flat drawing) still holds the line that lies in it.
        const double slack = 1e-9 * std::max({1.0, std::fabs(low[k]), std::fabs(high[k])});
        if (std::fabs(dir[k]) < 1e-12) {
            if (base[k] < low[k] - slack || base[k] > high[k] + slack) {
                return;
            }
            continue;
        }
        double a = (low[k] - slack - base[k]) / dir[k];
        double b = (high[k] + slack - base[k]) / dir[k];
        if (a > b) {
            std::swap(a, b);
        }
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (!(t0 < t1)) {
        return;
    }
    points_ = {e.p[0] + d * t0, e.p[0] + d * t1};
    emitPolyline(points_, false, xf);
}

void Vectorizer::drawTolerance(const Entity& e, const Transform& xf) {
    if (!e.extra || e.extra->text.empty()) {
        return;
    }
    Entity text;
    text.kind = EntityKind::MText;
    text.p[0] = e.p[0];
    text.p[1] = e.p[1];
    EntityExtra& tx = text.ensureExtra();
    // Each row of frames on a line of its own.
    for (char c : e.extra->text) {
        if (c == '\n') {
            tx.text += "\\P";
        } else {
            tx.text.push_back(c);
        }
    }
    tx.textHeight = db_.measurement == 0 ? kImperialTextHeight : kMetricTextHeight;
    tx.hAlign = 4; // middle left: the frame's text runs from its insertion point
    tx.secondPointGiven = length(e.p[1]) > 0.0;
    drawMText(text, xf);
}

} // namespace cadkit
