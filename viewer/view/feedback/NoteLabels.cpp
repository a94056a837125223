// The note labels over the picture: each visible note's text in a pale box at its text point,
// the note and URL icons above it, the box size reported back for note picking, and where the
// labels lie, for a fit that keeps them inside the pane (FitLabels.cpp).
#include "viewer/view/feedback/ModelLabels.h"

#include "viewer/core/CameraMath.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "viewer/document/MarkColors.h"
#include "viewer/view/feedback/NoteFont.h"

#include <QFontMetrics>
#include <QPainter>

static NoteTextMeasure& Measure() {
    static NoteTextMeasure measure;
    return measure;
}

void SetNoteTextMeasure(NoteTextMeasure measure) {
    Measure() = std::move(measure);
}

// Width of the widest line and the height of all lines, each a line spacing high.
static void TextSize(const QFont& font, const QString& text, int* width, int* height) {
    if (Measure()) {
        Measure()(font, text, width, height);
        return;
    }
    const QFontMetrics metrics(font);
    const QStringList lines = text.split('\n');
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, metrics.horizontalAdvance(line));
    *width = w;
    *height = static_cast<int>(lines.size()) * metrics.lineSpacing();
}

static QColor FromColorRef(unsigned long c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

static QString FromBstr(BSTR text) {
    return text ? QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text))) : QString();
}

// One label; nothing when the text point does not project or lies behind the eye.
static void DrawNoteLabel(QPainter* painter, ISceneGraph* sg, const ProjectionState& projection,
                          int windowHeight, int viewType, LONG noteID, const float t[3],
                          const QString& msg, const QString& note, const QString& url,
                          unsigned long color, const tagZELLOGFONT& lf) {
    const QFont font = FontFromLogFont(lf);
    double wx, wy, wz;
    if (!ProjectPoint(projection, t[0], t[1], t[2], &wx, &wy, &wz))
        return;
    if (viewType == 0) {
        const double* P = projection.projection;
        if (t[0] * P[2] + t[1] * P[6] + t[2] * P[10] + P[14] < 0)
            return;
    }
    if (!std::isfinite(wx) || !std::isfinite(wy) || std::fabs(wx) > 1e8 || std::fabs(wy) > 1e8)
        return;
    const int sx = static_cast<int>(wx);
    const int sy = windowHeight - static_cast<int>(wy);
    int tw = 0, th = 0;
    TextSize(font, msg, &tw, &th);
    // Relative to the text point's pixel, at the screen's size: the size the scene graph picks
    // the label by.
    const QRect r(QPoint(3, -10), QSize(std::max(tw, 2), std::max(th, 2)));
    const QRect box(r.left(), r.top(), r.width() + 8, r.height() + 6);
    LONG err = 0;
    sg->SetNoteDimXDimY(noteID, box.width(), box.height(), &err);
    if (!painter)
        return;
    painter->save();
    painter->translate(sx, sy);
    const double scale = LabelScale();
    if (scale != 1)
        painter->scale(scale, scale);
    const QColor paper(255, 255, 221);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(paper);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setFont(font);
    // The note's colour, unless it would not show on the label's paper.
    painter->setPen(ReadableMarkColor(FromColorRef(color), paper));
    painter->drawText(QRect(r.left() + 4, r.top() + 2, r.width(), r.height()),
                      Qt::AlignLeft | Qt::AlignTop, msg);
    if (!note.isEmpty() || !url.isEmpty()) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(paper);
        painter->drawRect(QRect(r.left(), r.top() - 15, 31, 16).adjusted(0, 0, -1, -1));
        painter->drawLine(r.left() + 15, r.top(), r.left() + 15, r.top() - 15);
        if (!note.isEmpty()) {
            painter->setBrush(QColor(255, 0, 0));
            painter->drawEllipse(QRect(r.left() + 4, r.top() - 12, 8, 9).adjusted(0, 0, -1, -1));
        }
        if (!url.isEmpty()) {
            painter->setBrush(QColor(0, 0, 255));
            painter->drawEllipse(QRect(r.left() + 19, r.top() - 12, 8, 9).adjusted(0, 0, -1, -1));
        }
    }
    painter->restore();
}

// The label's rectangles as DrawNoteLabel makes them, relative to the text point's pixel.
static LabelSpot NoteLabelSpot(const float t[3], const QString& msg, bool icons,
                               const tagZELLOGFONT& lf) {
    int tw = 0, th = 0;
    TextSize(FontFromLogFont(lf), msg, &tw, &th);
    LabelSpot spot{{t[0], t[1], t[2]}, 3, -10, std::max(tw, 2) + 8, std::max(th, 2) + 6};
    if (icons) {
        spot.top -= 15;
        spot.height += 15;
        spot.width = std::max(spot.width, 31);
    }
    return spot;
}

// Each note whose label is shown, as DrawNoteLabels walks them: f(id, text point, message,
// note, URL, colour, font).
template <class F> static void ForEachShownNote(ISceneGraph* sg, F&& f) {
    LONG id = 0, err = 0;
    for (sg->GetFirstNoteID(&id, &err); err == 1; sg->GetNextNoteID(&id, &err)) {
        float arrow[3], text[3];
        BSTR msg = nullptr, note = nullptr, url = nullptr, user = nullptr, date = nullptr;
        ULONG color = 0;
        tagZELLOGFONT lf{};
        LONG xsect = 0, visible = 0, sectioned = 0, noteErr = 0;
        sg->GetNoteData(id, arrow, text, &msg, &note, &url, &color, &lf, &user, &date, &xsect,
                        &visible, &sectioned, &noteErr);
        if (noteErr == 1 && visible == 1 && !(xsect == 1 && sectioned == 1))
            f(id, text, FromBstr(msg), FromBstr(note), FromBstr(url), color, lf);
        for (BSTR s : {msg, note, url, user, date})
            SysFreeString(s);
    }
}

std::vector<LabelSpot> NoteLabelSpots(CMyKalvexDoc* document) {
    std::vector<LabelSpot> spots;
    ISceneGraph* sg = document ? document->GetSceneGraph() : nullptr;
    if (!sg)
        return spots;
    ForEachShownNote(sg, [&](LONG, const float* text, const QString& msg, const QString& note,
                             const QString& url, ULONG, const tagZELLOGFONT& lf) {
        spots.push_back(NoteLabelSpot(text, msg, !note.isEmpty() || !url.isEmpty(), lf));
    });
    return spots;
}

void DrawNoteLabels(QPainter* painter, CMyKalvexDoc* document, const ProjectionState& projection,
                    int windowHeight, int viewType) {
    ISceneGraph* sg = document ? document->GetSceneGraph() : nullptr;
    if (!sg)
        return;
    ForEachShownNote(sg, [&](LONG id, const float* text, const QString& msg, const QString& note,
                             const QString& url, ULONG color, const tagZELLOGFONT& lf) {
        DrawNoteLabel(painter, sg, projection, windowHeight, viewType, id, text, msg, note, url,
                      color, lf);
    });
}
