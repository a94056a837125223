// The records of the curves a DWG file keeps as splines: SPLINE, and HELIX after it.
#include "cadkit/dwg/DwgCurveRecords.h"

#include "cadkit/dwg/DwgParser.h"
#include "cadkit/dwg/DwgSplineFit.h"

#include <string>
#include <vector>

namespace cadkit {

void readSplineRecord(Entity& e, DwgBitReader& r) {
    EntityExtra& x = e.ensureExtra();
    int scenario = r.BS();
    if (r.atLeast(DwgVersion::R2013)) {
        // The kind follows from the flags: fit data kept or control points.
        const std::int32_t flags = r.BL();
        r.BL(); // knot parameterisation
        scenario = (flags & 1) ? 2 : 1;
    }
    x.degree = r.BS();
    std::size_t knots = 0;
    std::size_t controls = 0;
    std::size_t fits = 0;
    bool weighted = false;
    Point3 startTangent;
    Point3 endTangent;
    if (scenario == 2) {
        r.BD(); // fit tolerance
        startTangent = r.threeBD();
        endTangent = r.threeBD();
        fits = checkedCount(r.BL(), r, 3 * 2, "fit points");
    } else if (scenario == 1) {
        bool rational = r.B();
        bool closed = r.B();
        bool periodic = r.B();
        e.flags =
            (closed ? kSplineClosed : 0) | (periodic ? kSplinePeriodic : 0) | (rational ? 4 : 0);
        r.BD(); // knot tolerance
        r.BD(); // control point tolerance
        knots = checkedCount(r.BL(), r, 2, "knots");
        controls = checkedCount(r.BL(), r, 3 * 2, "control points");
        weighted = r.B();
    } else {
        throw DwgError("a SPLINE has the unknown kind " + std::to_string(scenario));
    }
    x.knots.resize(knots);
    for (double& k : x.knots) {
        k = r.BD();
    }
    e.vertices.resize(controls);
    if (weighted) {
        x.weights.resize(controls);
    }
    for (std::size_t i = 0; i < controls; ++i) {
        e.vertices[i].p = r.threeBD();
        if (weighted) {
            x.weights[i] = r.BD();
        }
    }
    x.fitPoints.resize(fits);
    for (Point3& p : x.fitPoints) {
        p = r.threeBD();
    }
    // A spline kept by its fit points gets the control points a DXF of it would hold.
    std::vector<Point3> points;
    if (scenario == 2 && x.degree == 3 &&
        interpolateCubicSpline(x.fitPoints, startTangent, endTangent, x.knots, points)) {
        e.vertices.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            e.vertices[i].p = points[i];
        }
    }
}

void readHelixRecord(Entity& e, DwgBitReader& r) {
    // The curve's own spline is left aside: the helix is drawn from its definition, within the
    // drawing's chord tolerance, as a DXF HELIX is.
    readSplineRecord(e, r);
    e.vertices.clear();
    e.flags = 0;
    EntityExtra& x = e.ensureExtra();
    x.knots.clear();
    x.weights.clear();
    x.fitPoints.clear();
    r.BL(); // major release
    r.BL(); // maintenance release
    e.p[0] = r.threeBD();
    e.p[1] = r.threeBD();
    e.p[2] = r.threeBD();
    e.radius = r.BD();
    x.helixTurns = r.BD();
    x.helixTurnHeight = r.BD();
    x.helixRightHanded = r.B();
    r.RC(); // what is held when the helix is edited: turn height, turns or height
}

} // namespace cadkit
