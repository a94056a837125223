// The pane's transient feedback items.
#include "viewer/view/feedback/OverlayList.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/MarkColors.h"
#include "interfaces/ISceneGraph.h"

#include <QPainter>

#include <GL/gl.h>

#include <algorithm>

// Every field takes part, colour, width, size and overPicture included. Toggle, Contains and
// Remove therefore match only an item built with exactly the same values: a 5-pixel marker never
// matches a 3-pixel one at the same point.
bool OverlayItem::operator==(const OverlayItem& o) const {
    return kind == o.kind && points == o.points && pixels == o.pixels && radius == o.radius &&
           node == o.node && width == o.width && size == o.size && stipple == o.stipple &&
           color == o.color && overPicture == o.overPicture;
}

void OverlayList::Toggle(const OverlayItem& item) {
    // Only the first match is erased. If Add put two identical items in, one Toggle leaves one of
    // them in the list.
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end())
        m_items.erase(found);
    else
        m_items.push_back(item);
}

bool OverlayList::Contains(const OverlayItem& item) const {
    // The search is linear over the list, in insertion order.
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void OverlayList::Remove(const OverlayItem& item) {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end())
        m_items.erase(found);
}

// The colour `item` is drawn in over `background`.
static QColor DrawnColor(const OverlayItem& item, const QColor& background) {
    // An item drawn over another item keeps its colour as set. Any other item has its colour
    // passed through ReadableMarkColor with the background it lands on.
    return item.overPicture ? ReadableMarkColor(item.color, background) : item.color;
}

void OverlayList::DrawGl(ISceneGraph* sceneGraph) const {
    // The depth test is off so every item shows over the kept picture whatever its depth. It is
    // turned back on once the loop ends.
    glDisable(GL_DEPTH_TEST);
    float clear[3];
    // GL items are read against the picture's background from PictureBackground. Draw2D uses
    // g_BackgroundColor instead.
    PictureBackground(clear);
    const QColor background = QColor::fromRgbF(clear[0], clear[1], clear[2]);
    glDisable(GL_LIGHTING);
    for (const OverlayItem& item : m_items) {
        if (!item.IsGl())
            continue;
        if (item.kind == OverlayItem::kNodeHighlight) {
            // With a null scene graph a highlight draws nothing. A negative node goes straight to
            // Draw with node 0. Any other node is selected only around its own Draw and then set
            // back to unselected.
            if (sceneGraph && item.node < 0) {
                LONG err = 0;
                sceneGraph->Draw(0, 3, &err);
            } else if (sceneGraph) {
                LONG err = 0;
                sceneGraph->SetSelected(item.node, 1, &err);
                sceneGraph->SetBackgroundColor(0, g_BackgroundColor[0], g_BackgroundColor[1],
                                               g_BackgroundColor[2], &err);
                sceneGraph->Draw(item.node, 3, &err);
                sceneGraph->SetSelected(item.node, 0, &err);
            }
            // Depth test and lighting are turned off again, in case the scene graph's drawing
            // turned them on, before the next item.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            continue;
        }
        // points holds x, y, z triples and any incomplete trailing triple is ignored: 7 doubles
        // give 2 points, and fewer than 3 skip the item.
        const size_t count = item.points.size() / 3;
        if (count == 0)
            continue;
        const QColor color = DrawnColor(item, background);
        glColor3f(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                  static_cast<float>(color.blueF()));
        // The width holds for this item only: it is set back to 1 after every item, so later items
        // and later drawing start from the default.
        glLineWidth(item.width);
        switch (item.kind) {
        case OverlayItem::kMarker:
            glPointSize(item.size);
            glBegin(GL_POINTS);
            // A marker draws only its first point, however many points it holds.
            glVertex3dv(item.points.data());
            glEnd();
            glPointSize(1);
            break;
        case OverlayItem::kLine:
        case OverlayItem::kPolyline:
            // 0xFFFF is a solid pattern, so stippling is enabled only for other patterns. The
            // pattern and the enable are both reset after the strip either way.
            if (item.stipple != 0xFFFF) {
                glEnable(GL_LINE_STIPPLE);
                glLineStipple(1, item.stipple);
            }
            // A two-point line is a one-segment strip, and a strip of a single point draws nothing
            // in GL.
            glBegin(GL_LINE_STRIP);
            for (size_t i = 0; i < count; ++i)
                glVertex3dv(item.points.data() + 3 * i);
            glEnd();
            glLineStipple(1, 0xFFFF);
            glDisable(GL_LINE_STIPPLE);
            break;
        default:
            break;
        }
        glLineWidth(1);
    }
    glEnable(GL_DEPTH_TEST);
}

void OverlayList::Draw2D(QPainter& painter) const {
    // The 2D items are the screen's, over the user's background.
    const QColor background =
        QColor::fromRgbF(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2]);
    for (const OverlayItem& item : m_items) {
        // GL items are left to DrawGl. Skipping empty pixel lists here is also what makes
        // pixels[0] readable for a circle below.
        if (item.IsGl() || item.pixels.empty())
            continue;
        // The pen width is item.width in device pixels. With no brush, rectangles and circles are
        // outlines only.
        painter.setPen(QPen(DrawnColor(item, background), item.width));
        painter.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case OverlayItem::kRect2D:
            // A rectangle or a 2D line with fewer than two pixels draws nothing.
            if (item.pixels.size() >= 2)
                painter.drawRect(QRect(item.pixels[0], item.pixels[1]));
            break;
        case OverlayItem::kLine2D:
            if (item.pixels.size() >= 2)
                painter.drawLine(item.pixels[0], item.pixels[1]);
            break;
        case OverlayItem::kPolyline2D:
            painter.drawPolyline(item.pixels.data(), static_cast<int>(item.pixels.size()));
            break;
        case OverlayItem::kCircle2D:
            // The radius serves as both the x and the y radius, so the ellipse is a circle around
            // the first pixel.
            painter.drawEllipse(QPointF(item.pixels[0]), item.radius, item.radius);
            break;
        default:
            break;
        }
    }
}
