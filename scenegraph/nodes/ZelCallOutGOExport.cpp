// The note's fragment of the VRML file: a grey leader from the arrow point to the text
// position, a cone as the arrow head, and the message as text in the note's colour.
#include "scenegraph/nodes/ZelCallOutGO.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The message as a VRML string's contents: a quote or a backslash would end or bend it.
std::string Escaped(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// An angle that has no value (the arrow point on the text position) is written as 0.
double Finite(double angle) {
    return std::isfinite(angle) ? angle : 0.0;
}

} // namespace

void ZelCallOutGO::WriteVRML(std::FILE* out) {
    const double dx = static_cast<double>(textPosition.x) - arrow.x;
    const double dy = static_cast<double>(textPosition.y) - arrow.y;
    const double dz = static_cast<double>(textPosition.z) - arrow.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double h = 0.05 * length;
    const float grey = 0.8f;

    std::fputs("\r\n\tSeparator {\r\n", out);
    std::fprintf(out, "\r\n\t\tMaterial {\r\n\t\t\temissiveColor %f %f %f\r\n\t\t}\r\n", grey, grey,
                 grey);
    std::fputs("\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n", out);
    std::fprintf(out, "\t\t\t%f %f %f,\r\n", arrow.x, arrow.y, arrow.z);
    std::fprintf(out, "\t\t\t%f %f %f,\r\n", textPosition.x, textPosition.y, textPosition.z);
    std::fputs("\t\t\t]\r\n\t\t}\r\n", out);
    std::fputs("\r\n\tSeparator {\r\n\r\n\t\tIndexedLineSet {\r\n\t\t\tcoordIndex [\r\n", out);
    std::fputs("\t\t\t\t\t0,\r\n\t\t\t\t\t1,\r\n\t\t\t\t\t -1 ]\r\n\t\t\t}\r\n\t\t}\r\n", out);

    std::fputs("\r\n\tSeparator {\r\n", out);
    std::fprintf(out,
                 "\t\t\tTranslation {\r\n\t\t\t\t\t\ttranslation  %f %f %f\r\n\t\t\t\t\t }\r\n",
                 arrow.x, arrow.y, arrow.z);
    std::fprintf(out, "\t\t\tRotation {\r\n\t\t\t\t\t\trotation  0 0 1  %f\r\n\t\t\t\t\t }\r\n",
                 Finite(std::atan2(dy, dx) + std::numbers::pi / 2));
    std::fprintf(out, "\t\t\tRotation {\r\n\t\t\t\t\t\trotation 1 0 0  %f\r\n\t\t\t\t\t }\r\n",
                 Finite(-std::asin(dz / length)));
    std::fprintf(out, "\t\t\tTranslation {\r\n\t\t\t\t\t\ttranslation  0 %f 0\r\n\t\t\t\t\t }\r\n",
                 0.01 - h / 3);
    std::fprintf(out, "\t\t\tScale {\r\n\t\t\t\t\t\tscaleFactor  %f %f %f\r\n\t\t\t\t  }\r\n",
                 h / 9, h / 3, h / 9);
    // VRML field names are case-sensitive: the cone's field is "parts".
    std::fputs("\r\n\t\tCone {\r\n\t\t\t\tparts\tALL\r\n\t\t\t\tbottomRadius\t1\r\n"
               "\t\t\t\theight\t\t\t2\r\n\t\t\t}\r\n",
               out);
    std::fputs("\t\t}\r\n", out);

    const double red = (textColor & 0xFF) / 255.0;
    const double green = ((textColor >> 8) & 0xFF) / 255.0;
    const double blue = ((textColor >> 16) & 0xFF) / 255.0;
    std::fprintf(out, "\r\n\t\tMaterial {\r\n\t\t    \temissiveColor %f %f %f\r\n\t\t}\r\n", red,
                 green, blue);
    std::fprintf(out,
                 "      Transform {\r\n        rotation  1 0 0  1.570796325\r\n"
                 "        translation  %f %f %f\r\n      }\r\n",
                 textPosition.x, textPosition.y, textPosition.z);
    std::fprintf(out,
                 "      FontStyle {\r\n        size     %f\r\n        family   SANS\r\n"
                 "        style    NONE\r\n      }\r\n",
                 h);
    std::fprintf(
        out,
        "      AsciiText {\r\n        string         \"%s\"\r\n        spacing        1\r\n"
        "        justification  LEFT\r\n        width          10\r\n      }\r\n",
        Escaped(message).c_str());
    std::fputs("\t}\r\n", out);
}
