// The pane's transient feedback items.
#include "view/OverlayList.h"

#include "core/Geometry.h"
#include "core/ViewerState.h"
#include "interfaces/ISceneGraph.h"

#include <QPainter>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

bool OverlayItem::operator==(const OverlayItem& o) const {
    return kind == o.kind && points == o.points && pixels == o.pixels && normal[0] == o.normal[0] &&
           normal[1] == o.normal[1] && normal[2] == o.normal[2] && radius == o.radius &&
           node == o.node && width == o.width && size == o.size && color == o.color;
}

void OverlayList::Toggle(const OverlayItem& item) {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end())
        m_items.erase(found);
    else
        m_items.push_back(item);
}

// The circle's points in the plane square to `normal`.
static void CirclePoints(const OverlayItem& item) {
    double n[3] = {item.normal[0], item.normal[1], item.normal[2]};
    NormalizeVector(&n[0], &n[1], &n[2]);
    const double helper[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0,
                              0};
    double u[3], w[3];
    CrossProduct(n, helper, &u[0], &u[1], &u[2]);
    NormalizeVector(&u[0], &u[1], &u[2]);
    CrossProduct(n, u, &w[0], &w[1], &w[2]);
    const double* c = item.points.data();
    for (int i = 0; i < 72; ++i) {
        const double a = i * std::numbers::pi / 36;
        glVertex3d(c[0] + item.radius * (std::cos(a) * u[0] + std::sin(a) * w[0]),
                   c[1] + item.radius * (std::cos(a) * u[1] + std::sin(a) * w[1]),
                   c[2] + item.radius * (std::cos(a) * u[2] + std::sin(a) * w[2]));
    }
}

void OverlayList::DrawGl(ISceneGraph* sceneGraph) const {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    for (const OverlayItem& item : m_items) {
        if (!item.IsGl())
            continue;
        if (item.kind == OverlayItem::kNodeHighlight) {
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
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            continue;
        }
        const size_t count = item.points.size() / 3;
        if (count == 0)
            continue;
        glColor3f(static_cast<float>(item.color.redF()), static_cast<float>(item.color.greenF()),
                  static_cast<float>(item.color.blueF()));
        glLineWidth(item.width);
        switch (item.kind) {
        case OverlayItem::kMarker:
            glPointSize(item.size);
            glBegin(GL_POINTS);
            glVertex3dv(item.points.data());
            glEnd();
            glPointSize(1);
            break;
        case OverlayItem::kLine:
        case OverlayItem::kPolyline:
            glBegin(GL_LINE_STRIP);
            for (size_t i = 0; i < count; ++i)
                glVertex3dv(item.points.data() + 3 * i);
            glEnd();
            break;
        case OverlayItem::kStippledCircle:
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, 0x0F0F);
            glBegin(GL_LINE_LOOP);
            CirclePoints(item);
            glEnd();
            glLineStipple(1, 0xFFFF);
            break;
        default:
            break;
        }
        glLineWidth(1);
    }
    glEnable(GL_DEPTH_TEST);
}

void OverlayList::Draw2D(QPainter& painter) const {
    for (const OverlayItem& item : m_items) {
        if (item.IsGl() || item.pixels.empty())
            continue;
        painter.setPen(QPen(item.color, item.width));
        painter.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case OverlayItem::kRect2D:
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
            painter.drawEllipse(QPointF(item.pixels[0]), item.radius, item.radius);
            break;
        default:
            break;
        }
    }
}
