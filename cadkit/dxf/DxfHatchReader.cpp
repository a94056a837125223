// The groups of a HATCH: its head, the boundary loops (polyline loops and edge loops), the
// pattern lines and the seed points, read in the order the file gives them, since the same
// group codes (10, 72, 73, 40 ...) mean different things in each part.
#include "cadkit/dxf/DxfParser.h"
#include "cadkit/db/Geometry.h"

#include <numbers>

namespace cadkit {

namespace {

// The groups of one record with a cursor; a group the reader does not expect where it stands
// is passed over by the loop that meets it.
class Groups {
public:
    Groups(const std::vector<DxfTag>& tags, const DxfTokenizer& tokens)
        : tags_(tags), tokens_(tokens) {}
    bool atEnd() const { return at_ >= tags_.size(); }
    int code() const { return tags_[at_].code; }
    const DxfTag& tag() const { return tags_[at_]; }
    void step() { ++at_; }
    // The value of the current group when it has this code (the cursor moves past it).
    bool take(int wanted, double& value) {
        if (atEnd() || code() != wanted) {
            return false;
        }
        value = tokens_.real(tags_[at_++]);
        return true;
    }
    bool take(int wanted, std::int64_t& value) {
        if (atEnd() || code() != wanted) {
            return false;
        }
        value = tokens_.integer(tags_[at_++]);
        return true;
    }
    double real(int wanted, double fallback = 0.0) {
        double v = fallback;
        take(wanted, v);
        return v;
    }
    std::int64_t integer(int wanted, std::int64_t fallback = 0) {
        std::int64_t v = fallback;
        take(wanted, v);
        return v;
    }
    Point3 point(int xCode) {
        Point3 p;
        p.x = real(xCode);
        p.y = real(xCode + 10);
        return p;
    }
    // A count, bounded by the groups left: each item takes at least one group.
    std::size_t count(int wanted) {
        const std::int64_t n = integer(wanted);
        const std::size_t left = tags_.size() - at_;
        return n < 0 ? 0 : static_cast<std::size_t>(n) > left ? left : static_cast<std::size_t>(n);
    }

private:
    const std::vector<DxfTag>& tags_;
    const DxfTokenizer& tokens_;
    std::size_t at_ = 0;
};

void readEdge(Groups& g, HatchEdge& edge) {
    switch (edge.type) {
    case HatchEdge::Type::Line:
        edge.a = g.point(10);
        edge.b = g.point(11);
        return;
    case HatchEdge::Type::Arc:
    case HatchEdge::Type::EllipticArc:
        edge.a = g.point(10);
        if (edge.type == HatchEdge::Type::EllipticArc) {
            edge.b = g.point(11);
        }
        edge.radius = g.real(40);
        edge.startAngle = g.real(50) * kDegree;
        edge.endAngle = g.real(51) * kDegree;
        edge.counterClockwise = g.integer(73, 1) != 0;
        return;
    case HatchEdge::Type::Spline: {
        edge.degree = static_cast<int>(g.integer(94));
        const bool rational = g.integer(73) != 0;
        g.integer(74); // periodic: the knots say so
        const std::size_t knots = g.count(95);
        const std::size_t controls = g.count(96);
        for (std::size_t i = 0; i < knots && !g.atEnd() && g.code() == 40; ++i) {
            edge.knots.push_back(g.real(40));
        }
        for (std::size_t i = 0; i < controls && !g.atEnd() && g.code() == 10; ++i) {
            edge.control.push_back(g.point(10));
            double w = 1.0;
            if (g.take(42, w) || rational) {
                edge.weights.push_back(w);
            }
        }
        if (edge.weights.size() != edge.control.size()) {
            edge.weights.clear();
        }
        const std::size_t fits = g.count(97);
        for (std::size_t i = 0; i < fits && !g.atEnd() && g.code() == 11; ++i) {
            edge.fitPoints.push_back(g.point(11));
        }
        g.point(12); // tangents
        g.point(13);
        return;
    }
    }
}

void readLoop(Groups& g, HatchLoop& loop) {
    loop.flags = static_cast<int>(g.integer(92));
    if (loop.flags & kHatchLoopPolyline) {
        const bool bulges = g.integer(72) != 0;
        g.integer(73); // closed: a boundary always is
        const std::size_t n = g.count(93);
        for (std::size_t i = 0; i < n && !g.atEnd() && g.code() == 10; ++i) {
            loop.vertices.push_back(g.point(10));
            double bulge = 0.0;
            if (g.take(42, bulge) || bulges) {
                loop.bulges.resize(loop.vertices.size(), 0.0);
                loop.bulges.back() = bulge;
            }
        }
        if (!loop.bulges.empty()) {
            loop.bulges.resize(loop.vertices.size(), 0.0);
        }
    } else {
        const std::size_t n = g.count(93);
        for (std::size_t i = 0; i < n && !g.atEnd() && g.code() == 72; ++i) {
            const std::int64_t type = g.integer(72);
            if (type < 1 || type > 4) {
                break; // not an edge: what follows cannot be told apart
            }
            HatchEdge& edge = loop.edges.emplace_back();
            edge.type = static_cast<HatchEdge::Type>(type);
            readEdge(g, edge);
        }
    }
    // The source objects the loop was made from.
    const std::size_t sources = g.count(97);
    for (std::size_t i = 0; i < sources && !g.atEnd() && g.code() == 330; ++i) {
        g.step();
    }
}

void readPatternLine(Groups& g, HatchPatternLine& line) {
    line.angle = g.real(53) * kDegree;
    line.base.x = g.real(43);
    line.base.y = g.real(44);
    line.offset.x = g.real(45);
    line.offset.y = g.real(46);
    const std::size_t n = g.count(79);
    for (std::size_t i = 0; i < n && !g.atEnd() && g.code() == 49; ++i) {
        line.dashes.push_back(g.real(49));
    }
}

} // namespace

void DxfParser::readHatchGroups(Entity& e) {
    std::vector<DxfTag> tags;
    while (nextInRecord()) {
        if (tag_.code < 1000 && !readCommonGroup(e)) {
            tags.push_back(tag_);
        }
    }
    Hatch& hatch = e.ensureExtra().hatch;
    Groups g(tags, tokens_);
    while (!g.atEnd()) {
        switch (g.code()) {
        case 30:
            e.elevation = g.real(30);
            continue;
        case 2:
            hatch.patternName = decoder_.decode(DxfTokenizer::trimmed(tokens_.text(g.tag())));
            break;
        case 70:
            hatch.solidFill = g.integer(70) != 0;
            continue;
        case 91: {
            const std::size_t n = g.count(91);
            for (std::size_t i = 0; i < n && !g.atEnd() && g.code() == 92; ++i) {
                readLoop(g, hatch.loops.emplace_back());
            }
            continue;
        }
        case 78: {
            const std::size_t n = g.count(78);
            for (std::size_t i = 0; i < n && !g.atEnd() && g.code() == 53; ++i) {
                readPatternLine(g, hatch.pattern.emplace_back());
            }
            continue;
        }
        default:
            break;
        }
        g.step();
    }
}

} // namespace cadkit
