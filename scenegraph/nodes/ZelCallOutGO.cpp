#include "scenegraph/nodes/ZelCallOutGO.h"
#include "scenegraph/geometry/ZelReadableColor.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <locale.h>

IMPLEMENT_SERIAL(ZelCallOutGO, CObject, 0)

namespace {

constexpr size_t kFaceNameSize = sizeof(tagZELLOGFONT::lfFaceName);

// A face name may fill all 32 characters without a terminator; it never reads past them.
size_t FaceNameLength(const tagZELLOGFONT& f) {
    return strnlen(f.lfFaceName, kFaceNameSize);
}

float Dot(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A window coordinate as the integer the label test counts in; false when it is not a number
// or lies beyond what an int holds (a point far behind the eye), which then hits nothing.
bool TruncateToInt(double v, int64_t& out) {
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0)) {
        return false;
    }
    out = static_cast<int64_t>(v);
    return true;
}

} // namespace

ZelCallOutGO::ZelCallOutGO() : lastModified(static_cast<int64_t>(std::time(nullptr))) {
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 10;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
}

void ZelCallOutGO::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << message << text << url;
        ar << arrow.x << arrow.y << arrow.z;
        ar << textPosition.x << textPosition.y << textPosition.z;
        ar << textColor << visibility << sectionFlag;
        ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation
           << font.lfWeight;
        ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet
           << font.lfOutPrecision << font.lfClipPrecision << font.lfQuality
           << font.lfPitchAndFamily;
        ar << std::string(font.lfFaceName, FaceNameLength(font));
        ar << userName;
        ar.WriteTime(lastModified);
        ar << noteId;
        return;
    }
    std::string faceName;
    ar >> message >> text >> url;
    ar >> arrow.x >> arrow.y >> arrow.z;
    ar >> textPosition.x >> textPosition.y >> textPosition.z;
    ar >> textColor >> visibility >> sectionFlag;
    ar >> font.lfHeight >> font.lfWidth >> font.lfEscapement >> font.lfOrientation >> font.lfWeight;
    ar >> font.lfItalic >> font.lfUnderline >> font.lfStrikeOut >> font.lfCharSet >>
        font.lfOutPrecision >> font.lfClipPrecision >> font.lfQuality >> font.lfPitchAndFamily;
    ar >> faceName;
    ar >> userName;
    lastModified = ar.ReadTime();
    ar >> noteId;
    // The face name keeps room for its terminator: longer names are cut to 31 characters.
    std::memset(font.lfFaceName, 0, kFaceNameSize);
    std::memcpy(font.lfFaceName, faceName.data(), std::min(faceName.size(), kFaceNameSize - 1));
    // Neither the label size nor the plane is stored.
    labelWidth = 0;
    labelHeight = 0;
    planePoint.Set(0.0f, 0.0f, 0.0f);
    planeNormal.Set(0.0f, 0.0f, 0.0f);
}

void ZelCallOutGO::SetLastModifiedToNow() {
    lastModified = static_cast<int64_t>(std::time(nullptr));
}

std::string ZelCallOutGO::GetDateText() const {
    const auto t = static_cast<std::time_t>(lastModified);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return {};
    }
    // Month names are English whatever the user's locale.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c == static_cast<locale_t>(0)) {
        return {};
    }
    char buffer[64];
    const size_t n = strftime_l(buffer, sizeof buffer, "%B %d, %Y - %H:%M:%S", &local, c);
    freelocale(c);
    return std::string(buffer, n);
}

void ZelCallOutGO::SetPlane(const ZelPoint& point, const ZelUnitVector& normal) {
    planePoint.Set(point.x, point.y, point.z);
    // Set, not assignment: assigning a unit vector normalises again, and (0, 0, 0) must stay.
    planeNormal.Set(normal.x, normal.y, normal.z);
}

int ZelCallOutGO::IsClipped() const {
    if (sectionFlag == 0) {
        return 0;
    }
    const float d = -Dot(planeNormal, planePoint);
    const bool arrowKept = Dot(planeNormal, arrow) + d > 0.0f;
    const bool textKept = Dot(planeNormal, textPosition) + d > 0.0f;
    return arrowKept && textKept ? 0 : 1;
}

void ZelCallOutGO::Draw(float size, const float background[3]) {
    if (visibility == 0 || IsClipped()) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    static const float green[3] = {0.0f, 1.0f, 0.0f};
    float color[3];
    ZelReadableLineColor(green, background, color);
    glColor3fv(color);
    glBegin(GL_LINES);
    glVertex3f(arrow.x, arrow.y, arrow.z);
    glVertex3f(textPosition.x, textPosition.y, textPosition.z);
    glEnd();
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3f(textPosition.x, textPosition.y, textPosition.z);
    glEnd();
    glPointSize(1.0f);
    DrawArrowHead(size);
    // On afterwards whatever it was before: the frame's drawing expects it on.
    glEnable(GL_DEPTH_TEST);
}

void ZelCallOutGO::DrawArrowHead(float size) {
    const float dx = textPosition.x - arrow.x;
    const float dy = textPosition.y - arrow.y;
    const float dz = textPosition.z - arrow.z;
    const float e = size / 7.0f;
    // Three steps along the leader, each thicker than the last: a thickening, not a cone.
    const float steps[4] = {0.0f, 0.03f * e, 0.06f * e, 0.09f * e};
    for (int i = 0; i < 3; ++i) {
        glLineWidth(static_cast<float>(i + 2));
        glBegin(GL_LINES);
        glVertex3f(arrow.x + steps[i] * dx, arrow.y + steps[i] * dy, arrow.z + steps[i] * dz);
        glVertex3f(arrow.x + steps[i + 1] * dx, arrow.y + steps[i + 1] * dy,
                   arrow.z + steps[i + 1] * dz);
        glEnd();
    }
    glLineWidth(1.0f);
}

int ZelCallOutGO::Pick(const ZelTransform& worldToScreen, float xScreen, float yScreen,
                       float diagonal, int32_t resY, int32_t intXScreen, int32_t intYScreen) const {
    if (visibility == 0 || IsClipped()) {
        return -1;
    }
    const double* m = worldToScreen.matrix;
    const double ax = arrow.x, ay = arrow.y, az = arrow.z;
    const double w = m[3] * ax + m[7] * ay + m[11] * az + m[15];
    const double xp = (m[0] * ax + m[4] * ay + m[8] * az + m[12]) / w;
    const double yp = (m[1] * ax + m[5] * ay + m[9] * az + m[13]) / w;
    const double tolerance = 9.0 / diagonal;
    if (std::fabs(xScreen - xp) < tolerance && std::fabs(yScreen - yp) < tolerance) {
        return 0;
    }

    GLdouble modelView[16] = {};
    GLdouble projection[16] = {};
    GLint viewport[4] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    // A text position that cannot be projected has no place on the screen, so no label there.
    if (gluProject(textPosition.x, textPosition.y, textPosition.z, modelView, projection, viewport,
                   &wx, &wy, &wz) != GL_TRUE) {
        return -1;
    }
    int64_t tx = 0, wyInt = 0;
    if (!TruncateToInt(wx, tx) || !TruncateToInt(wy, wyInt)) {
        return -1;
    }
    // Counted in 64 bits: the sums below must not overflow for any reported size or cursor.
    const int64_t ty = static_cast<int64_t>(resY) - wyInt;
    const int64_t top = ty - 20;
    const int64_t cx = intXScreen, cy = intYScreen;
    const bool inBand = top <= cy && cy <= top + 15;
    if (!text.empty() && tx + 3 <= cx && cx <= tx + 18 && inBand) {
        return 1;
    }
    if (!url.empty() && tx + 19 <= cx && cx <= tx + 33 && inBand) {
        return 2;
    }
    if (tx + 3 <= cx && cx <= tx + 3 + labelWidth && top <= cy && cy <= ty - 4 + labelHeight) {
        return 3;
    }
    return -1;
}
