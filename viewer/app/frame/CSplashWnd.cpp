// The splash window and the application-wide filter that closes it at a press.
#include "viewer/app/frame/CSplashWnd.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
bool g_bShowSplash = false;
CSplashWnd* g_pSplashWnd = nullptr;
} // namespace

// Sees every event of the program first and lets it through.
class CSplashWnd::PressFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            // Not at once: the event is still being delivered. Tied to this splash, so that a
            // hide still pending when it is gone never takes a later one down.
            QTimer::singleShot(0, parent(), [] { CSplashWnd::HideSplashScreen(); });
            break;
        default:
            break;
        }
        return false;
    }
};

void CSplashWnd::EnableSplashScreen(bool enable) {
    g_bShowSplash = enable;
}

CSplashWnd* CSplashWnd::Current() {
    return g_pSplashWnd;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent) {
    if (!g_bShowSplash || g_pSplashWnd)
        return;
    g_pSplashWnd = new CSplashWnd(parent);
    g_pSplashWnd->show();
    g_pSplashWnd->repaint();
}

void CSplashWnd::HideSplashScreen() {
    if (!g_pSplashWnd)
        return;
    QWidget* owner = g_pSplashWnd->parentWidget();
    delete g_pSplashWnd;
    if (owner)
        owner->repaint();
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("CSplashWnd");
    setFixedSize(kWidth, kHeight);
    // Centred over the owner (or the screen without one).
    const QRect over =
        parent && parent->isVisible() ? parent->frameGeometry() : screen()->availableGeometry();
    move(over.center() - rect().center());
    qApp->installEventFilter(new PressFilter(this));
    QTimer::singleShot(kTimeoutMs, this, [] { CSplashWnd::HideSplashScreen(); });
}

CSplashWnd::~CSplashWnd() {
    g_pSplashWnd = nullptr;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(51, 51, 115));
    sky.setColorAt(1, QColor(16, 16, 40));
    painter.fillRect(rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // A wire cube as the product's mark.
    painter.setPen(QPen(QColor(220, 220, 255), 2));
    const QPointF a(70, 120), d(40, -30);
    const QRectF front(a, QSizeF(110, 110));
    painter.drawRect(front);
    painter.drawRect(front.translated(d));
    for (const QPointF& corner :
         {front.topLeft(), front.topRight(), front.bottomLeft(), front.bottomRight()})
        painter.drawLine(corner, corner + d);
    QFont title = painter.font();
    title.setPixelSize(64);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(250, 90, 320, 90), Qt::AlignLeft | Qt::AlignVCenter, "Kalvex");
    QFont line = painter.font();
    line.setPixelSize(18);
    line.setBold(false);
    painter.setFont(line);
    painter.drawText(QRect(252, 180, 320, 40), Qt::AlignLeft | Qt::AlignVCenter, "3D model viewer");
}
