#include "viewer/app/explorer/ExplorerImages.h"

#include <QPainter>
#include <QPainterPath>

#include <map>
#include <utility>

namespace {

QPixmap Blank() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return p;
}

void Cube(QPainter& g, QColor face) {
    const QPointF top[] = {{8, 1}, {15, 4.5}, {8, 8}, {1, 4.5}};
    const QPointF left[] = {{1, 4.5}, {8, 8}, {8, 15}, {1, 11.5}};
    const QPointF right[] = {{8, 8}, {15, 4.5}, {15, 11.5}, {8, 15}};
    g.setPen(QPen(Qt::black, 0.8));
    g.setBrush(face.lighter(140));
    g.drawPolygon(top, 4);
    g.setBrush(face);
    g.drawPolygon(left, 4);
    g.setBrush(face.darker(140));
    g.drawPolygon(right, 4);
}

void Sheet(QPainter& g, QColor fill) {
    g.setPen(QPen(Qt::black, 0.8));
    g.setBrush(fill);
    g.drawRect(QRectF(2.5, 1.5, 11, 13));
}

void DimensionMark(QPainter& g, QColor colour) {
    g.setPen(QPen(colour, 1.2));
    g.drawLine(QPointF(2, 11), QPointF(14, 11));
    g.drawLine(QPointF(2, 7), QPointF(2, 14));
    g.drawLine(QPointF(14, 7), QPointF(14, 14));
    g.setBrush(colour);
    const QPointF a[] = {{2, 11}, {5, 9.5}, {5, 12.5}};
    const QPointF b[] = {{14, 11}, {11, 9.5}, {11, 12.5}};
    g.drawPolygon(a, 3);
    g.drawPolygon(b, 3);
}

void Book(QPainter& g, bool open) {
    g.setPen(QPen(Qt::black, 0.8));
    g.setBrush(QColor(70, 110, 190));
    if (open) {
        const QPointF l[] = {{1, 4}, {8, 5}, {8, 14}, {1, 13}};
        const QPointF r[] = {{8, 5}, {15, 4}, {15, 13}, {8, 14}};
        g.setBrush(Qt::white);
        g.drawPolygon(l, 4);
        g.drawPolygon(r, 4);
    } else {
        g.drawRect(QRectF(3.5, 2.5, 9, 12));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(11, 3.5, 1.5, 10));
    }
}

// A small camera; the standard views carry a letter of their direction.
void Camera(QPainter& g, QColor body, const char* letter) {
    g.setPen(QPen(Qt::black, 0.8));
    g.setBrush(body);
    g.drawRect(QRectF(1.5, 5.5, 10, 8));
    const QPointF lens[] = {{11.5, 8}, {15, 6}, {15, 13}, {11.5, 11}};
    g.drawPolygon(lens, 4);
    if (letter && *letter) {
        QFont f = g.font();
        f.setPixelSize(7);
        f.setBold(true);
        g.setFont(f);
        g.setPen(Qt::white);
        g.drawText(QRectF(1.5, 5.5, 10, 8), Qt::AlignCenter, QString::fromLatin1(letter));
    }
}

} // namespace

QPixmap ModelRowPixmap(int image) {
    QPixmap p = Blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case 0: // assembly: a yellow box
        Cube(g, QColor(220, 180, 40));
        break;
    case 1: // part instance: a blue box
        Cube(g, QColor(70, 130, 210));
        break;
    case 2: // Notes heading: a stack of notes
        g.setPen(QPen(Qt::black, 0.8));
        g.setBrush(QColor(250, 240, 150));
        g.drawRect(QRectF(4.5, 1.5, 10, 10));
        g.drawRect(QRectF(1.5, 4.5, 10, 10));
        break;
    case 3: // Dimensions heading: a ruler with a dimension line
        Sheet(g, QColor(235, 235, 235));
        DimensionMark(g, QColor(30, 30, 160));
        break;
    case 4: // note: one yellow note with lines
        Sheet(g, QColor(250, 240, 150));
        g.setPen(QPen(QColor(90, 90, 90), 0.8));
        for (int y = 5; y <= 11; y += 3)
            g.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    default: // dimension
        DimensionMark(g, QColor(160, 30, 30));
        break;
    }
    return p;
}

QPixmap StatePixmap(int state) {
    QPixmap p = Blank();
    if (state == 0)
        return p;
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawRect(QRect(2, 2, 11, 11));
    if (state == 2) {
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(220, 0, 0), 2));
        g.drawLine(QPointF(4, 4), QPointF(11.5, 11.5));
        g.drawLine(QPointF(11.5, 4), QPointF(4, 11.5));
    }
    return p;
}

const QIcon& ModelRowIcon(int image, int state) {
    static std::map<std::pair<int, int>, QIcon> icons;
    auto [it, added] = icons.try_emplace({image, state});
    if (added) {
        QPixmap both(32, 16);
        both.fill(Qt::transparent);
        QPainter g(&both);
        g.drawPixmap(0, 0, StatePixmap(state));
        g.drawPixmap(16, 0, ModelRowPixmap(image));
        g.end();
        it->second = QIcon(both);
    }
    return it->second;
}

const QIcon& ViewsRowIcon(int image) {
    static std::map<int, QIcon> icons;
    auto [it, added] = icons.try_emplace(image);
    if (!added)
        return it->second;
    static const char* const letters[] = {"P", "I", "T", "Bo", "F", "Ba", "R", "L", "X"};
    QPixmap p = Blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (image <= 1) {
        Book(g, image == 0);
    } else {
        const bool selected = image % 2 == 1;
        const QColor body = selected ? QColor(200, 60, 60) : QColor(60, 60, 60);
        Camera(g, image >= 20 ? QColor(40, 120, 60).lighter(selected ? 140 : 100) : body,
               image >= 20 ? "" : letters[(image - 2) / 2]);
    }
    g.end();
    // Wider than 16 so that the Views page lines up with the Model page's two images.
    QPixmap wide(32, 16);
    wide.fill(Qt::transparent);
    QPainter w(&wide);
    w.drawPixmap(16, 0, p);
    w.end();
    it->second = QIcon(wide);
    return it->second;
}
