/*
 * Provides the base behaviour of scene elements: default settings that Clear restores, drawing,
 * export and pick hooks that do nothing or find nothing, and a fixed binary header that
 * WriteGeometry and ReadGeometry lay out field by field. Beside these sit the geometric helpers
 * used for picking and clipping: projection to the screen, the screen tolerance, the section
 * plane's kept side, ray-plane and closest-point constructions, circle centres and ray-box tests.
 * Message boxes raised while a ZelDeferredMessages scope is open are queued and shown when the
 * outermost scope ends.
 */
#include "scenegraph/elements/ZelBasicElement.h"

#include "scenegraph/geometry/ZelGlobals.h"
#include "platform/text/Encoding.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL(ZelBasicElement, CObject, 0)

namespace {
// Number of ZelDeferredMessages scopes now open; messages are queued while it is above zero.
int deferDepth = 0;
// Distinct message texts queued during deferral, in the order first raised.
std::vector<std::string> deferred;
} // namespace

void ZelShowMessage(const std::string& cp1252Text) {
    if (deferDepth > 0) {
        // A text already queued is dropped, so a repeated warning appears once per deferral.
        if (std::find(deferred.begin(), deferred.end(), cp1252Text) == deferred.end()) {
            deferred.push_back(cp1252Text);
        }
        return;
    }
    kx::MessageBox(kx::Cp1252ToUtf8(cp1252Text), "Nodara", kx::MB_OK);
}

ZelDeferredMessages::ZelDeferredMessages() {
    ++deferDepth;
}

ZelDeferredMessages::~ZelDeferredMessages() {
    // Only the outermost scope flushes; inner scopes just decrement.
    if (--deferDepth > 0) {
        return;
    }
    std::vector<std::string> texts;
    // Swapping empties the shared queue before any box is shown, so a scope opened from a message
    // hook starts empty and the loop's vector is not changed under it.
    texts.swap(deferred);
    for (const std::string& text : texts) {
        // With deferDepth now zero each call shows its box at once; a throw is swallowed so the
        // destructor never throws and the remaining messages still show.
        try {
            ZelShowMessage(text);
        } catch (...) {
            // A hook that fails loses its message, never the caller's drawing.
        }
    }
}

// Only the angle and tolerance are taken from the globals here; ResetSettings sets them from the
// same globals.
ZelBasicElement::ZelBasicElement()
    : thresholdAngle(zelThresholdAngle), pointTolerance(zelPointTolerance) {}

ZelBasicElement::~ZelBasicElement() {
    // Qualified, so the base version runs even where a subclass overrides Clear.
    ZelBasicElement::Clear();
}

void ZelBasicElement::Serialize(CArchive&) {}

void ZelBasicElement::SetSimpleShadeMode(ZelShadeMode) {}
int ZelBasicElement::IsWire() {
    return 0;
}
// Drawing, export and transform hooks do nothing in the base.
void ZelBasicElement::Draw(const ZelTransform&, int, int) {}
void ZelBasicElement::DrawSimple(const ZelTransform&) {}
void ZelBasicElement::WritePoVRay(const ZelTransform&, std::FILE*) {}
void ZelBasicElement::Transform(const ZelTransform&) {}
void ZelBasicElement::SetThresholdAngle(float degrees) {
    thresholdAngle = degrees;
}
void ZelBasicElement::SetPointTolerance(float tolerance) {
    pointTolerance = tolerance;
}

// The transform is ignored; the stored box is returned marked valid even when ResetSettings left
// it all zeros.
ZelBoundBox ZelBasicElement::GetBoundBox(const ZelTransform&) {
    ZelBoundBox box;
    box.xmin = boxMin.x;
    box.ymin = boxMin.y;
    box.zmin = boxMin.z;
    box.xmax = boxMax.x;
    box.ymax = boxMax.y;
    box.zmax = boxMax.z;
    box.valid = 1;
    return box;
}

void ZelBasicElement::SwitchWireFrameVisibility(int) {}
void ZelBasicElement::SwitchTriMeshVisibility(int) {}

void ZelBasicElement::Clear() {
    ResetSettings();
}

// The section plane, the transparent-section and vertex-visible flags survive a clear.
void ZelBasicElement::ResetSettings() {
    const float external[3] = {1.0f, 0.0f, 0.0f};
    const float internal[3] = {0.0f, 1.0f, 0.0f};
    const float background[3] = {50.0f / 255.0f, 50.0f / 255.0f, 150.0f / 255.0f};
    const float border[3] = {1.0f, 0.0f, 0.0f};
    const float edge[3] = {1.0f, 1.0f, 0.0f};
    std::memcpy(externalColor, external, sizeof externalColor);
    std::memcpy(internalColor, internal, sizeof internalColor);
    std::memcpy(backgroundColor, background, sizeof backgroundColor);
    std::memcpy(borderColor, border, sizeof borderColor);
    std::memcpy(edgeColor, edge, sizeof edgeColor);
    boxMin.Set(0, 0, 0);
    boxMax.Set(0, 0, 0);
    shadeMode = ZelSmoothShading;
    optionsShadeMode = 0;
    viewingType = ZelViewFromEye;
    thresholdAngle = zelThresholdAngle;
    pointTolerance = zelPointTolerance;
    eye.Set(10.0f, 10.0f, 10.0f);
    target.Set(0, 0, 0);
    sectionOn = 0;
    sectionPlaneSwitch = 1;
    pickTolerance = 0.05f;
    transparency = 0.99f;
    zoomFactor = 1.0f;
}

double ZelBasicElement::GetSurfaceArea() {
    return 0.0;
}
int64_t ZelBasicElement::GeometrySize() {
    // The base writes only the header, so its size is the header's.
    return kHeaderSize;
}

namespace {

// Little-endian field access inside a header image.
template <class T> void PutAt(uint8_t* image, size_t at, T value) {
    std::memcpy(image + at, &value, sizeof value);
}
template <class T> T GetAt(const uint8_t* image, size_t at) {
    T value;
    std::memcpy(&value, image + at, sizeof value);
    return value;
}
void PutTriplette(uint8_t* image, size_t at, const ZelCartesianTriplette& p) {
    PutAt(image, at, p.x);
    PutAt(image, at + 4, p.y);
    PutAt(image, at + 8, p.z);
}
void GetTriplette(const uint8_t* image, size_t at, ZelCartesianTriplette& p) {
    p.x = GetAt<float>(image, at);
    p.y = GetAt<float>(image, at + 4);
    p.z = GetAt<float>(image, at + 8);
}
void PutColor(uint8_t* image, size_t at, const float c[3]) {
    for (int i = 0; i < 3; ++i) {
        PutAt(image, at + 4 * i, c[i]);
    }
}
void GetColor(const uint8_t* image, size_t at, float c[3]) {
    for (int i = 0; i < 3; ++i) {
        c[i] = GetAt<float>(image, at + 4 * i);
    }
}

} // namespace

void ZelBasicElement::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // Layout: six triplets at 0 to 71, angle and tolerance at 72 and 76, five colours at 80 to
    // 139, pick tolerance, transparency and zoom at 140 to 151, three int32 flags at 152 to 163,
    // then shade mode, options shade mode and viewing type at 164, 166 and 168, read back as
    // 16-bit values.
    uint8_t image[kHeaderSize];
    PutTriplette(image, 0, sectionPoint);
    PutTriplette(image, 12, sectionNormal);
    PutTriplette(image, 24, boxMin);
    PutTriplette(image, 36, boxMax);
    PutTriplette(image, 48, eye);
    PutTriplette(image, 60, target);
    PutAt(image, 72, thresholdAngle);
    PutAt(image, 76, pointTolerance);
    PutColor(image, 80, externalColor);
    PutColor(image, 92, internalColor);
    PutColor(image, 104, backgroundColor);
    PutColor(image, 116, borderColor);
    PutColor(image, 128, edgeColor);
    PutAt(image, 140, pickTolerance);
    PutAt(image, 144, transparency);
    PutAt(image, 148, zoomFactor);
    PutAt(image, 152, sectionOn);
    PutAt(image, 156, sectionPlaneSwitch);
    PutAt(image, 160, transparentSection);
    PutAt(image, 164, shadeMode);
    PutAt(image, 166, optionsShadeMode);
    PutAt(image, 168, viewingType);
    buffer.Put(offset, image, sizeof image);
}

void ZelBasicElement::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // Files older than kCurrentFileVersion carry the shorter header.
    const bool full = fileVersion >= kCurrentFileVersion;
    uint8_t image[kHeaderSize];
    // The whole header is taken before any field changes, so a header cut short leaves the
    // element as it was.
    buffer.Get(offset, image, full ? kHeaderSize : kOldHeaderSize);
    GetTriplette(image, 0, sectionPoint);
    ZelVector normal;
    GetTriplette(image, 12, normal);
    GetTriplette(image, 24, boxMin);
    GetTriplette(image, 36, boxMax);
    GetTriplette(image, 48, eye);
    GetTriplette(image, 60, target);
    thresholdAngle = GetAt<float>(image, 72);
    pointTolerance = GetAt<float>(image, 76);
    GetColor(image, 80, externalColor);
    GetColor(image, 92, internalColor);
    GetColor(image, 104, backgroundColor);
    GetColor(image, 116, borderColor);
    GetColor(image, 128, edgeColor);
    pickTolerance = GetAt<float>(image, 140);
    // The old header lacks transparency and zoom factor, so everything after the pick tolerance
    // sits 8 bytes earlier.
    size_t at = 144;
    // Old layout: flags at 144, 148 and 152, modes at 156, 158 and 160; transparency and zoom
    // factor keep the values they had.
    if (full) {
        transparency = GetAt<float>(image, 144);
        zoomFactor = GetAt<float>(image, 148);
        at = 152;
    }
    sectionOn = GetAt<int32_t>(image, at);
    sectionPlaneSwitch = GetAt<int32_t>(image, at + 4);
    transparentSection = GetAt<int32_t>(image, at + 8);
    shadeMode = static_cast<ZelShadeMode>(GetAt<int16_t>(image, at + 12));
    optionsShadeMode = GetAt<int16_t>(image, at + 14);
    viewingType = static_cast<ZelViewingType>(GetAt<int16_t>(image, at + 16));
    // An element whose section plane was never set stored a zero normal; it stays zero rather
    // than becoming 0/0.
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // Unlike SetCrossSectionPlane, the stored normal is rescaled to unit length: (0, 3, 4) has
    // length 5 and becomes (0, 0.6, 0.8).
    if (length > 0.0f) {
        sectionNormal.Set(normal.x / length, normal.y / length, normal.z / length);
    } else {
        sectionNormal.Set(0, 0, 0);
    }
}

void ZelBasicElement::WriteVRML(std::FILE*, const ZelTransform&, int) {}
// Every pick hook in the base reports no hit by returning 0.
int ZelBasicElement::PickPoint(const ZelPickRequest&, ZelPickResult&, const ZelTransform&) {
    return 0;
}
int ZelBasicElement::PickEdge(const ZelPickRequest&, ZelPickResult&, const ZelTransform&) {
    return 0;
}
int ZelBasicElement::PickPartInstance(const ZelPickRequest&, ZelPickResult&, const ZelTransform&) {
    return 0;
}
int ZelBasicElement::PickCrossSectionPoint(const ZelPickRequest&, ZelPickResult&,
                                           const ZelTransform&) {
    return 0;
}
// Only with the section on does it look for a crossing: the request is repeated as a cross-section
// point pick with its direction replaced by +x, and that hit becomes the crossing. The base
// PickCrossSectionPoint finds nothing, so here the result is false.
bool ZelBasicElement::CrossingForPointPick(const ZelPickRequest& req, const ZelTransform& t,
                                           ZelPoint& crossing) {
    if (sectionOn == 0) {
        return false;
    }
    ZelPickRequest crossingReq = req;
    crossingReq.direction.Set(1.0f, 0.0f, 0.0f);
    ZelPickResult found;
    if (PickCrossSectionPoint(crossingReq, found, t) == 0) {
        return false;
    }
    crossing.Set(found.x, found.y, found.z);
    return true;
}
int ZelBasicElement::PickCrossSectionEdge(const ZelPickRequest&, ZelPickResult&,
                                          const ZelTransform&) {
    return 0;
}
int ZelBasicElement::PickSegment(const ZelPickRequest&, ZelPickResult&, const ZelTransform&) {
    return 0;
}
int ZelBasicElement::PickArc(const ZelPickRequest&, ZelPickResult&, const ZelTransform&) {
    return 0;
}

void ZelBasicElement::SetCrossSectionPlane(const ZelPoint& point, const ZelUnitVector& normal) {
    sectionPoint = point;
    // Stored as given: a plain copy, not a renormalising one.
    sectionNormal.Set(normal.x, normal.y, normal.z);
}

void ZelBasicElement::KeepBox(const ZelBoundBox& box) {
    // An invalid box is ignored and the previous box kept.
    if (box.valid == 0) {
        return;
    }
    boxMin.Set(box.xmin, box.ymin, box.zmin);
    boxMax.Set(box.xmax, box.ymax, box.zmax);
}

void ZelBasicElement::SetCamera(const ZelPoint& eyePoint, const ZelPoint& targetPoint) {
    eye = eyePoint;
    target = targetPoint;
}

void ZelBasicElement::ProjectToScreen(const ZelTransform& worldToScreen,
                                      const ZelCartesianTriplette& p, double& xScreen,
                                      double& yScreen) {
    // The matrix is read by columns: elements 12 to 14 translate, and 3, 7, 11 and 15 give w, by
    // which x and y are divided.
    const double* m = worldToScreen.matrix;
    const double x = p.x, y = p.y, z = p.z;
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    xScreen = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
    yScreen = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
}

double ZelBasicElement::ScreenTolerance(float diagonal) {
    // Example: a diagonal of 1800 gives a tolerance of 0.005.
    return 9.0 / diagonal;
}

bool ZelBasicElement::IsNearCursor(double xProjected, double yProjected, float xScreen,
                                   float yScreen, float diagonal) {
    const double tol = ScreenTolerance(diagonal);
    // A square window around the cursor, not a circle: each axis is checked apart.
    return std::fabs(xProjected - xScreen) < tol && std::fabs(yProjected - yScreen) < tol;
}

namespace {

// The section plane of an element as n . p + k, positive on the kept side.
struct KeptSide {
    // k puts the section point on the plane, so Of(sectionPoint) is 0. The struct holds a
    // reference to the element's normal and must not outlive the element.
    explicit KeptSide(const ZelBasicElement& e)
        : n(e.sectionNormal),
          k(-(n.x * e.sectionPoint.x + n.y * e.sectionPoint.y + n.z * e.sectionPoint.z)) {}
    float Of(const ZelCartesianTriplette& p) const { return n.x * p.x + n.y * p.y + n.z * p.z + k; }
    ZelPoint Crossing(const ZelPoint& from, const ZelPoint& to) const {
        int inFront = 0;
        return ZelBasicElement::IntersectRayPlane(
            from, ZelVector(to.x - from.x, to.y - from.y, to.z - from.z), n, k, inFront);
    }
    const ZelUnitVector& n;
    float k;
};

} // namespace

bool ZelBasicElement::IsOnKeptSide(const ZelCartesianTriplette& p) const {
    // With the section off or its plane switched off everything is kept; otherwise a point exactly
    // on the plane is not kept.
    if (sectionOn == 0 || sectionPlaneSwitch == 0) {
        return true;
    }
    return KeptSide(*this).Of(p) > 0.0f;
}

bool ZelBasicElement::CutToKeptSide(ZelPoint& a, ZelPoint& b) const {
    if (sectionOn == 0 || sectionPlaneSwitch == 0) {
        return true;
    }
    const KeptSide side(*this);
    const float sa = side.Of(a);
    const float sb = side.Of(b);
    // One endpoint strictly on each side: the outer one moves to the crossing. A segment with an
    // endpoint exactly on the plane returns false, as does one wholly outside.
    if (sa > 0.0f && sb < 0.0f) {
        b = side.Crossing(a, b);
        return true;
    }
    if (sa < 0.0f && sb > 0.0f) {
        a = side.Crossing(a, b);
        return true;
    }
    return sa > 0.0f && sb > 0.0f;
}

bool ZelBasicElement::KeepRunOnKeptSide(const std::vector<ZelPoint>& run,
                                        std::vector<ZelPoint>& kept, ZelPoint* entry) const {
    kept.clear();
    if (sectionOn == 0 || sectionPlaneSwitch == 0) {
        kept = run;
        return false;
    }
    const KeptSide side(*this);
    bool crossed = false;
    // Example: side values +, -, + give p0, the crossing p0-p1, the crossing p1-p2 and p2, and
    // entry receives the second crossing, the last one entering the kept side.
    for (size_t i = 0; i < run.size(); ++i) {
        const float sv = side.Of(run[i]);
        if (sv > 0.0f) {
            kept.push_back(run[i]);
        }
        if (i + 1 == run.size()) {
            break;
        }
        const float sw = side.Of(run[i + 1]);
        // Strict signs on both ends: a vertex lying on the plane adds no crossing and is itself
        // dropped.
        if ((sv > 0.0f && sw < 0.0f) || (sv < 0.0f && sw > 0.0f)) {
            kept.push_back(side.Crossing(run[i], run[i + 1]));
            crossed = true;
            if (sv < 0.0f && entry != nullptr) {
                *entry = kept.back();
            }
        }
    }
    return crossed;
}

bool ZelBasicElement::ScreenSegmentHit(const ZelCartesianTriplette& a,
                                       const ZelCartesianTriplette& b,
                                       const ZelTransform& worldToScreen, float xScreen,
                                       float yScreen, float diagonal, float& x, float& y,
                                       float& z) {
    // Projects both ends, finds the cursor's distance e from the projected line and its position s
    // along it (0 at a, 1 at b), and accepts within the tolerance and a small slack past the ends.
    const double t = ScreenTolerance(diagonal);
    double ax, ay, bx, by;
    ProjectToScreen(worldToScreen, a, ax, ay);
    ProjectToScreen(worldToScreen, b, bx, by);
    const double ux = bx - ax, uy = by - ay;
    const double sx = xScreen, sy = yScreen;
    double s, e;
    // Near-vertical and near-horizontal screen segments avoid the slope; otherwise the foot of the
    // perpendicular on y = kx + c gives both e and s.
    if (std::fabs(ux) < 1e-6) {
        s = (sy - ay) / uy;
        e = std::fabs(sx - ax);
    } else if (std::fabs(uy) < 1e-6) {
        s = (sx - ax) / ux;
        e = std::fabs(sy - ay);
    } else {
        const double k = uy / ux;
        const double c = ay - k * ax;
        const double fx = (sx + k * (sy - c)) / (1.0 + k * k);
        const double fy = (c + k * sx + k * k * sy) / (1.0 + k * k);
        e = std::sqrt((sx - fx) * (sx - fx) + (sy - fy) * (sy - fy));
        s = (fx - ax) / ux;
    }
    // Written so that non-finite values (a segment seen end-on) fail.
    if (!(e < t && s >= -1e-6 && s <= 1.000001)) {
        return false;
    }
    // Example: a at (0, 0), b at (1, 0), cursor (0.5, 0.003) and diagonal 1800 give s 0.5 and e
    // 0.003 under 0.005, so the hit is the midpoint of a and b in world space.
    x = static_cast<float>(a.x + s * (b.x - a.x));
    y = static_cast<float>(a.y + s * (b.y - a.y));
    z = static_cast<float>(a.z + s * (b.z - a.z));
    return true;
}

ZelPoint ZelBasicElement::IntersectRayPlane(const ZelCartesianTriplette& o,
                                            const ZelCartesianTriplette& d,
                                            const ZelCartesianTriplette& n, float k, int& inFront) {
    // The plane is n . p + k = 0 and the point is o + s d with s = -(n . o + k) / (n . d); inFront
    // tells whether s is not negative. Example: o (0, 0, 5), d (0, 0, -1), n (0, 0, 1) and k 0
    // give s 5, the origin, inFront 1.
    const float m = (n.x * o.x + n.y * o.y + n.z * o.z + k) / (n.x * d.x + n.y * d.y + n.z * d.z);
    const float s = -m;
    inFront = s >= 0.0f ? 1 : 0;
    return ZelPoint(o.x + s * d.x, o.y + s * d.y, o.z + s * d.z);
}

void ZelBasicElement::ClosestPointToLine(const ZelCartesianTriplette& p,
                                         const ZelCartesianTriplette& u,
                                         const ZelCartesianTriplette& o,
                                         const ZelCartesianTriplette& v, int& inFront, float& x,
                                         float& y, float& z) {
    // The line runs through p along u, the ray from o along v; w is perpendicular to both, and n =
    // w x u is normal to the plane holding the line and w, so the ray meets that plane at its
    // point closest to the line.
    const ZelUnitVector w = UnitCross(u, v);
    const ZelUnitVector n = UnitCross(w, u);
    const float k = -(n.x * p.x + n.y * p.y + n.z * p.z);
    const ZelPoint hit = IntersectRayPlane(o, v, n, k, inFront);
    x = hit.x;
    y = hit.y;
    z = hit.z;
}

ZelPoint ZelBasicElement::CircleCenter(const ZelCartesianTriplette& p1,
                                       const ZelCartesianTriplette& p2,
                                       const ZelCartesianTriplette& p3) {
    // The centre lies on the bisector of p1-p2 inside the points' plane, a ray from m1 along w =
    // d1 x n, and on the bisecting plane of p2-p3 with normal d2 through m2. Example: (1, 0, 0),
    // (0, 1, 0) and (-1, 0, 0) give the origin.
    const ZelUnitVector d1(ZelVector(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z));
    const ZelUnitVector d2(ZelVector(p3.x - p2.x, p3.y - p2.y, p3.z - p2.z));
    const ZelPoint m1((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
    const ZelPoint m2((p2.x + p3.x) / 2, (p2.y + p3.y) / 2, (p2.z + p3.z) / 2);
    const ZelUnitVector n = UnitCross(d1, d2);
    const ZelUnitVector w = UnitCross(d1, n);
    int inFront = 0;
    return IntersectRayPlane(m1, w, d2, -(d2.x * m2.x + d2.y * m2.y + d2.z * m2.z), inFront);
}

bool ZelBasicElement::RayHitsBox(const ZelCartesianTriplette& o, const ZelCartesianTriplette& d,
                                 const ZelBoundBox& box) {
    // Each face's plane is met by the whole line, s of either sign, so a box behind o also counts;
    // the hit must lie within the face widened by eps.
    const double eps = 0.0001;
    const double ox = o.x, oy = o.y, oz = o.z;
    const double dx = d.x, dy = d.y, dz = d.z;
    auto within = [eps](double v, float lo, float hi) { return v >= lo - eps && v <= hi + eps; };
    for (const float zFace : {box.zmin, box.zmax}) {
        // A zero direction component gives an infinite or NaN s, whose hit fails within, leaving
        // the other faces to decide.
        const double s = (zFace - oz) / dz;
        if (within(ox + s * dx, box.xmin, box.xmax) && within(oy + s * dy, box.ymin, box.ymax)) {
            return true;
        }
    }
    for (const float xFace : {box.xmin, box.xmax}) {
        const double s = (xFace - ox) / dx;
        if (within(oz + s * dz, box.zmin, box.zmax) && within(oy + s * dy, box.ymin, box.ymax)) {
            return true;
        }
    }
    for (const float yFace : {box.ymax, box.ymin}) {
        const double s = (yFace - oy) / dy;
        if (within(oz + s * dz, box.zmin, box.zmax) && within(ox + s * dx, box.xmin, box.xmax)) {
            return true;
        }
    }
    return false;
}
