// The note font record and Qt fonts.
#include "viewer/view/feedback/NoteFont.h"
#include "viewer/core/Cp1252Text.h"

#include "platform/text/Encoding.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDefaultPixelHeight = 13;
// A new note's record asks for a 10-pixel cell in "MS Sans Serif", a face this system does not
// have: its stand-in at that size is about 8 pixels, too small to read beside the dimension
// labels' 13. That record draws at the dimension labels' size; a size the user chose draws as
// chosen.
constexpr int kNewNoteCell = 10;
constexpr char kNewNoteFace[] = "MS Sans Serif";
// A document's record may ask for any height; labels are drawn no larger than this.
constexpr int kMaximumPixelHeight = 2048;
constexpr double kRecordPixelsPerInch = 96.0;
constexpr int kFaceNameLength = sizeof(tagZELLOGFONT::lfFaceName) - 1;

QString FaceName(const tagZELLOGFONT& lf) {
    const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
    return FromCp1252(face);
}

// The pixel size whose cell (ascent + descent) is `cell` pixels high in this face.
int PixelSizeOfCell(const QString& face, int cell) {
    constexpr int kProbe = 100;
    QFont probe(face);
    probe.setPixelSize(kProbe);
    const QFontMetricsF metrics(probe);
    const double probeCell = metrics.ascent() + metrics.descent();
    if (!(probeCell > 0))
        return cell;
    return static_cast<int>(std::lround(std::min(cell, kMaximumPixelHeight) * kProbe / probeCell));
}

void SetFaceName(tagZELLOGFONT* lf, const QString& family) {
    std::string face = ToCp1252(family);
    face.resize(std::min<size_t>(face.size(), kFaceNameLength));
    std::memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
    std::memcpy(lf->lfFaceName, face.data(), face.size());
}

} // namespace

bool IsNewNoteFont(const tagZELLOGFONT& lf) {
    return lf.lfHeight == kNewNoteCell &&
           strncmp(lf.lfFaceName, kNewNoteFace, sizeof lf.lfFaceName) == 0;
}

int FontPixelHeight(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    if (font.pointSizeF() > 0)
        return static_cast<int>(std::lround(font.pointSizeF() * kRecordPixelsPerInch / 72.0));
    return kDefaultPixelHeight;
}

QFont FontFromLogFont(const tagZELLOGFONT& lf) {
    const QString face = FaceName(lf);
    QFont font(face);
    int pixels = kDefaultPixelHeight;
    if (IsNewNoteFont(lf))
        pixels = kReadableNotePixelHeight;
    else if (lf.lfHeight < 0 && lf.lfHeight != INT32_MIN)
        pixels = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        pixels = PixelSizeOfCell(face, lf.lfHeight);
    font.setPixelSize(std::clamp(pixels, 1, kMaximumPixelHeight));
    if (lf.lfWeight > 0 && lf.lfWeight <= 1000)
        font.setWeight(static_cast<QFont::Weight>(lf.lfWeight));
    else
        font.setWeight(QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

tagZELLOGFONT LogFontFromFont(const QFont& font) {
    tagZELLOGFONT lf{};
    lf.lfHeight = -FontPixelHeight(font);
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    SetFaceName(&lf, font.family());
    return lf;
}

tagZELLOGFONT LogFontFromFont(const QFont& font, const tagZELLOGFONT& base) {
    tagZELLOGFONT lf = base;
    const QFont was = FontFromLogFont(base);
    const int pixels = FontPixelHeight(font);
    if (pixels != FontPixelHeight(was))
        lf.lfHeight = -pixels;
    if (font.weight() != was.weight())
        lf.lfWeight = font.weight();
    if (font.italic() != was.italic())
        lf.lfItalic = font.italic() ? 1 : 0;
    if (font.underline() != was.underline())
        lf.lfUnderline = font.underline() ? 1 : 0;
    if (font.strikeOut() != was.strikeOut())
        lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    if (font.family() != was.family())
        SetFaceName(&lf, font.family());
    return lf;
}
