// Pictures drawn with QPainter: no picture files to install or to lose.
#include "viewer/app/dialogs/AppPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

QPixmap ProgramPicture() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF top(32, 6), left(8, 19), right(56, 19), centre(32, 32);
    const QPointF bottomLeft(8, 45), bottomRight(56, 45), bottom(32, 58);
    p.setPen(QPen(QColor(20, 30, 70), 1.5));
    p.setBrush(QColor(150, 180, 235)); // lit top
    p.drawPolygon(QPolygonF({top, right, centre, left}));
    p.setBrush(QColor(60, 90, 170)); // left face
    p.drawPolygon(QPolygonF({left, centre, bottom, bottomLeft}));
    p.setBrush(QColor(35, 55, 120)); // right face in shadow
    p.drawPolygon(QPolygonF({centre, right, bottomRight, bottom}));
    // The red frame of the active pane, as a corner mark.
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(44, 52), QPointF(60, 52));
    p.drawLine(QPointF(60, 52), QPointF(60, 36));
    return picture;
}

QPixmap MeshPicture() {
    QPixmap picture(96, 48);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A 6 x 3 grid of a wave, each quad split in two triangles, shaded by its height.
    constexpr int columns = 6, rows = 3;
    auto point = [](int i, int j) {
        const double x = 6 + i * 14.0 + j * 4.0;
        const double y = 38 - j * 10.0 - 6.0 * std::sin(i * 0.9);
        return QPointF(x, y);
    };
    p.setPen(QPen(QColor(30, 40, 60), 0.8));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int shade = 120 + 20 * j + static_cast<int>(30 * std::cos(i * 0.9));
            p.setBrush(QColor(shade / 2, shade, shade / 2 + 20));
            p.drawPolygon(QPolygonF({point(i, j), point(i + 1, j), point(i + 1, j + 1)}));
            p.setBrush(QColor(shade / 2 - 10, shade - 20, shade / 2));
            p.drawPolygon(QPolygonF({point(i, j), point(i + 1, j + 1), point(i, j + 1)}));
        }
    return picture;
}

QPixmap TipPicture() {
    QPixmap picture(32, 48);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(14, 14), 16);
    glow.setColorAt(0, QColor(255, 255, 220));
    glow.setColorAt(1, QColor(245, 200, 40));
    QPainterPath bulb;
    bulb.addEllipse(QRectF(4, 2, 24, 24));
    QPainterPath neck;
    neck.addRect(QRectF(10, 20, 12, 10));
    p.setPen(QPen(QColor(120, 90, 10), 1.2));
    p.setBrush(glow);
    p.drawPath(bulb.united(neck));
    // The screw base.
    p.setBrush(QColor(150, 150, 160));
    p.setPen(QPen(QColor(70, 70, 80), 1));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(9, 30 + i * 4.5, 14, 4), 1.5, 1.5);
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QRectF(13, 43, 6, 4));
    return picture;
}
