// The results of the measuring steps (distance, coordinate, angle, radius) and the creation of
// a dimension at its label click.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/ViewHost.h"

#include <cmath>
#include <numbers>
#include <string>

// Declared outside the anonymous namespace, because CheckDimensionPoints in the release file also
// shows these messages.
const char kAngleTooClose[] =
    "Impossible to compute the angle\nAt least two points are too close\n or the same";
const char kRadiusTooClose[] =
    "Impossible to compute the radius\nAt least two points are too close\n or the same";

namespace {

// AngleResult names which pair is too close, testing the first two points before the last two.
const char kFirstTwoTooClose[] =
    "Impossible to compute the angle\nThe first two points are too close\nor the same";
const char kLastTwoTooClose[] =
    "Impossible to compute the angle\nThe second and third points are too\nclose or the same";

// The tolerance is a box, not a sphere. (0,0,0) and (0.0009,0.0009,0.0009) coincide even though
// they lie about 0.00156 apart.
bool Coincide(const float a[3], const float b[3]) {
    return std::fabs(a[0] - b[0]) < 0.001f && std::fabs(a[1] - b[1]) < 0.001f &&
           std::fabs(a[2] - b[2]) < 0.001f;
}

void Midpoint(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = (a[i] + b[i]) / 2;
}

} // namespace

bool ThreePointsCoincide(const float a[3], const float b[3], const float c[3]) {
    return Coincide(a, b) || Coincide(a, c) || Coincide(b, c);
}

// Relies on CircleThrough3Points returning a negative radius when no circle exists. The centre is
// discarded.
bool OnOneLine(const float a[3], const float b[3], const float c[3]) {
    float centre[3];
    return CircleThrough3Points(a, b, c, &centre[0], &centre[1], &centre[2]) < 0;
}

// Unit 1 shows the length converted by LengthInDisplayUnit with an "in" suffix. Any other unit
// shows the raw value in mm.
void InteractionController::DistanceResult() {
    const float dx = g_PickedPoint2[0] - g_PickedPoint1[0];
    const float dy = g_PickedPoint2[1] - g_PickedPoint1[1];
    const float dz = g_PickedPoint2[2] - g_PickedPoint1[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const std::string text =
        g_nUnitOfMeasure == 1
            ? FormatC(WithDigits(" Distance = %.1f in").c_str(), LengthInDisplayUnit(d))
            : FormatC(WithDigits(" Distance = %.1f mm").c_str(), d);
    GetViewHost().SetMeasurementText(text);
}

// p is the vertex just picked, which a step with point 0 never stores in a global.
void InteractionController::CoordinateResult(const float p[3]) {
    float v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = g_nUnitOfMeasure == 1 ? LengthInDisplayUnit(p[i]) : p[i];
    GetViewHost().SetMeasurementText(
        FormatC(WithDigits(" Vertex coordinate = ( %.1f, %.1f, %.1f )").c_str(), v[0], v[1], v[2]));
}

// Measures the angle at P2 between the legs to P1 and P3. For example, (1,0,0), (0,0,0) and
// (0,1,0) give a dot product of 0, shown as 90.0000 degrees. On refusal the job returns to
// MODE_ANGLE_FIRST without the picking argument.
void InteractionController::AngleResult() {
    const char* refusal = nullptr;
    if (PointDistance(g_PickedPoint1, g_PickedPoint2) < 0.0001f)
        refusal = kFirstTwoTooClose;
    else if (PointDistance(g_PickedPoint2, g_PickedPoint3) < 0.0001f)
        refusal = kLastTwoTooClose;
    if (refusal) {
        kx::MessageBox(refusal, "Kalvex", kx::MB_OK);
        Prompt("");
        EnterStep(MODE_ANGLE_FIRST);
        return;
    }
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = static_cast<double>(g_PickedPoint1[i]) - g_PickedPoint2[i];
        v[i] = static_cast<double>(g_PickedPoint3[i]) - g_PickedPoint2[i];
    }
    NormalizeVector(&u[0], &u[1], &u[2]);
    NormalizeVector(&v[0], &v[1], &v[2]);
    // Nearly parallel legs can make the rounded dot product leave -1..1.
    const double angle =
        ClampedAcos(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) * 180.0 / std::numbers::pi;
    GetViewHost().SetMeasurementText(FormatC(" Angle between points = %.4f degrees", angle));
    EnterStep(MODE_ANGLE_FIRST, Picking::kOn);
    Prompt(RestartPromptOfMode(MODE_ANGLE_FIRST));
}

// Refuses when any two points coincide or when CircleThrough3Points finds no circle. Otherwise it
// draws the circle, a line from the centre to each point, and the centre marker in every view.
void InteractionController::RadiusResult() {
    float c[3] = {0, 0, 0};
    const float* p1 = g_PickedPoint1;
    const float* p2 = g_PickedPoint2;
    const float* p3 = g_PickedPoint3;
    // Three distinct points on one line have no circle: the same refusal as coincident ones.
    const float r = ThreePointsCoincide(p1, p2, p3)
                        ? -1.0f
                        : CircleThrough3Points(p1, p2, p3, &c[0], &c[1], &c[2]);
    if (r < 0) {
        kx::MessageBox(kRadiusTooClose, "Kalvex", kx::MB_OK);
        EnterStep(MODE_RADIUS_FIRST);
        Prompt("");
        return;
    }
    double a[3], b[3], n[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = static_cast<double>(p3[i]) - p2[i];
        b[i] = static_cast<double>(p1[i]) - p2[i];
    }
    // The normal is (p3−p2)×(p1−p2), left unnormalized for DrawRadiusCircle.
    CrossProduct(a, b, &n[0], &n[1], &n[2]);
    const float normal[3] = {static_cast<float>(n[0]), static_cast<float>(n[1]),
                             static_cast<float>(n[2])};
    for (InteractionView* view : m_view.DocumentViews()) {
        view->DrawRadiusCircle(p1, c, p3, normal);
        for (const float* p : {p1, p2, p3})
            view->DrawPickLine(c[0], c[1], c[2], p[0], p[1], p[2]);
        view->DrawPickMarker(c[0], c[1], c[2]);
    }
    const bool inches = g_nUnitOfMeasure == 1;
    const char* pattern = inches ? " Radius = %.1f in, Center = (%.1f, %.1f, %.1f)"
                                 : " Radius = %.1f mm, Center = (%.1f, %.1f, %.1f)";
    // Converts each length only when inches are shown.
    auto shown = [inches](float value) { return inches ? LengthInDisplayUnit(value) : value; };
    GetViewHost().SetMeasurementText(
        FormatC(WithDigits(pattern).c_str(), shown(r), shown(c[0]), shown(c[1]), shown(c[2])));
    EnterStep(MODE_RADIUS_FIRST, Picking::kOn);
    Prompt(RestartPromptOfMode(MODE_RADIUS_FIRST));
}

// Creates the dimension that matches the label mode, once the label point is found. If LabelPoint
// fails, nothing changes and the step waits for another click. Modes without a label case return
// untouched.
void InteractionController::CreateDimension(int mode, int x, int y) {
    const float* p1 = g_PickedPoint1;
    const float* p2 = g_PickedPoint2;
    const float* p3 = g_PickedPoint3;
    float reference[3], l[3];
    FKalvexDimension* dim = nullptr;
    switch (mode) {
    case MODE_DIMDIST_LABEL:
    case MODE_DIMX_LABEL:
    case MODE_DIMY_LABEL:
    case MODE_DIMZ_LABEL: {
        Midpoint(p1, p2, reference);
        // p3 points at g_PickedPoint3, so SetGeometry below reads the label just written there.
        if (!LabelPoint(x, y, reference, true, g_PickedPoint3))
            return;
        FKalvexDistanceDim* distance = mode == MODE_DIMX_LABEL   ? new FKalvexDistanceDimX
                                       : mode == MODE_DIMY_LABEL ? new FKalvexDistanceDimY
                                       : mode == MODE_DIMZ_LABEL ? new FKalvexDistanceDimZ
                                                                 : new FKalvexDistanceDim;
        distance->SetGeometry(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2]);
        dim = distance;
        break;
    }
    case MODE_DIMVERTEX_LABEL: {
        // A vertex label uses the vertex itself as the reference.
        if (!LabelPoint(x, y, p1, true, g_PickedPoint3))
            return;
        auto* vertex = new FKalvexVertexDim;
        vertex->SetGeometry(p1[0], p1[1], p1[2], p3[0], p3[1], p3[2]);
        dim = vertex;
        break;
    }
    case MODE_DIMANGLE_LABEL:
    case MODE_DIMRADIUS_LABEL: {
        Midpoint(p2, p3, reference);
        if (!LabelPoint(x, y, reference, false, l))
            return;
        float v[3];
        ViewDirection(l, v);
        // Runs before the intersection, so a sight line lying in the points' plane is replaced by
        // the plane normal.
        SightOntoPlane(p1, p2, p3, v);
        if (mode == MODE_DIMANGLE_LABEL) {
            auto* angle = new FKalvexAngleDim;
            FKalvexAngleDim::IntersectPlane(p1, p2, p3, l, v, g_PickedPoint4);
            angle->SetGeometry(p1, p2, p3, g_PickedPoint4);
            dim = angle;
        } else {
            float c[3] = {0, 0, 0};
            // The returned radius is ignored, and c starts at zero.
            CircleThrough3Points(p1, p2, p3, &c[0], &c[1], &c[2]);
            auto* arc = new FKalvexArcDim;
            arc->IntersectPlane(p1, p2, p3, l, v, g_PickedPoint4);
            arc->SetGeometry(p1, c, p3, g_PickedPoint4, 1);
            dim = arc;
        }
        break;
    }
    default:
        return;
    }
    m_view.GetDocument()->m_graphObjList.AddHead(dim);
    m_view.MarkDocumentModified();
    GetViewHost().AddDimensionToExplorer(dim);
    // The job starts again at its first step.
    m_view.ForgetVertexMarker();
    EnterStep(FirstStepOfMode(mode)->mode, Picking::kOn);
    RedrawEveryView();
    Prompt(RestartPromptOfMode(mode));
}

// Uses the relative test |n·v| ≤ 1e-6·|n|·|v|. For example, points in the plane z=0 with v=(1,0,0)
// give n·v=0, so v becomes n. Collinear points give n=0, and 0 ≤ 0 holds, so v becomes the zero
// vector.
void SightOntoPlane(const float a[3], const float b[3], const float c[3], float v[3]) {
    double ab[3], cb[3], n[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = static_cast<double>(a[i]) - b[i];
        cb[i] = static_cast<double>(c[i]) - b[i];
    }
    CrossProduct(ab, cb, &n[0], &n[1], &n[2]);
    const double nv = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    if (std::fabs(nv) <= 1e-6 * VectorLength(n[0], n[1], n[2]) * VectorLength(v[0], v[1], v[2]))
        for (int i = 0; i < 3; ++i)
            v[i] = static_cast<float>(n[i]);
}
