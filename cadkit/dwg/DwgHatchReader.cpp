// A HATCH's own data in a DWG file (R13 to R2000): elevation, extrusion, pattern name, the
// solid fill flag, the boundary loops, the pattern lines and the seed points.
#include "cadkit/dwg/DwgParser.h"

namespace cadkit {

namespace {

void readEdge(HatchEdge& edge, DwgBitReader& r) {
    switch (edge.type) {
    case HatchEdge::Type::Line:
        edge.a = r.twoRD();
        edge.b = r.twoRD();
        return;
    case HatchEdge::Type::Arc:
    case HatchEdge::Type::EllipticArc:
        edge.a = r.twoRD();
        if (edge.type == HatchEdge::Type::EllipticArc) {
            edge.b = r.twoRD();
        }
        edge.radius = r.BD();
        edge.startAngle = r.BD();
        edge.endAngle = r.BD();
        edge.counterClockwise = r.B();
        return;
    case HatchEdge::Type::Spline: {
        edge.degree = r.BL();
        const bool rational = r.B();
        r.B(); // periodic: the knots say so
        const std::size_t knots = checkedCount(r.BL(), r, 2, "knots");
        const std::size_t controls = checkedCount(r.BL(), r, 2 * 64, "control points");
        edge.knots.resize(knots);
        for (double& k : edge.knots) {
            k = r.BD();
        }
        edge.control.resize(controls);
        for (Point3& p : edge.control) {
            p = r.twoRD();
            if (rational) {
                edge.weights.push_back(r.BD());
            }
        }
        return;
    }
    }
}

} // namespace

void DwgParser::readHatch(Entity& e, DwgBitReader& r) {
    Hatch& hatch = e.ensureExtra().hatch;
    if (r.atLeast(DwgVersion::R2004)) {
        // The gradient fill comes first; the drawing keeps none of it.
        r.BL(); // is a gradient
        r.BL();
        r.BD(); // angle
        r.BD(); // shift
        r.BL(); // single colour
        r.BD(); // tint
        const std::size_t colors = checkedCount(r.BL(), r, 2 + 2 + 32 + 8, "gradient colours");
        for (std::size_t i = 0; i < colors; ++i) {
            r.BD();
            r.CMC();
        }
        r.T(); // gradient name
    }
    e.elevation = r.BD();
    e.extrusion = r.threeBD();
    hatch.patternName = text(r.T());
    hatch.solidFill = r.B();
    r.B(); // associative
    bool derived = false;
    const std::size_t loops = checkedCount(r.BL(), r, 2 + 2 + 2, "hatch loops");
    hatch.loops.resize(loops);
    for (HatchLoop& loop : hatch.loops) {
        loop.flags = r.BL();
        derived = derived || (loop.flags & 4) != 0;
        if (loop.flags & kHatchLoopPolyline) {
            const bool bulges = r.B();
            r.B(); // closed: a boundary always is
            const std::size_t n = checkedCount(r.BL(), r, 2 * 64, "loop vertices");
            loop.vertices.resize(n);
            if (bulges) {
                loop.bulges.resize(n);
            }
            for (std::size_t i = 0; i < n; ++i) {
                loop.vertices[i] = r.twoRD();
                if (bulges) {
                    loop.bulges[i] = r.BD();
                }
            }
        } else {
            const std::size_t n = checkedCount(r.BL(), r, 8 + 2 * 64, "loop edges");
            loop.edges.resize(n);
            for (HatchEdge& edge : loop.edges) {
                const int type = r.RC();
                if (type < 1 || type > 4) {
                    throw DwgError("a HATCH edge has the unknown kind " + std::to_string(type));
                }
                edge.type = static_cast<HatchEdge::Type>(type);
                readEdge(edge, r);
            }
        }
        r.BL(); // the source objects it was made from, among the references
    }
    r.BS(); // style
    r.BS(); // pattern type
    if (!hatch.solidFill) {
        r.BD(); // the hatch's angle and scale, already in the pattern lines
        r.BD();
        r.B(); // double
        const std::size_t lines = checkedCount(r.BS(), r, 2 * 5 + 2, "pattern lines");
        hatch.pattern.resize(lines);
        for (HatchPatternLine& line : hatch.pattern) {
            line.angle = r.BD();
            line.base.x = r.BD();
            line.base.y = r.BD();
            line.offset.x = r.BD();
            line.offset.y = r.BD();
            const std::size_t dashes = checkedCount(r.BS(), r, 2, "dashes");
            line.dashes.resize(dashes);
            for (double& dash : line.dashes) {
                dash = r.BD();
            }
        }
    }
    if (derived) {
        r.BD(); // pixel size
    }
    // The seed points follow; nothing of them is drawn.
}

} // namespace cadkit
