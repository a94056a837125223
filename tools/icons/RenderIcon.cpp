// kx-render-icon SVG SIZE OUT.png: draws SVG into a SIZE x SIZE PNG with a transparent
// background. The build makes the installed theme's fixed-size pictures with it, so the
// launcher shows a drawn picture at every size without a converter of the desktop's own.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: kx-render-icon SVG SIZE OUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "kx-render-icon: %s is no size from 1 to 1024\n", argv[2]);
        return 2;
    }
    // Never a window: the build runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qt(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "kx-render-icon: %s is no picture\n", argv[1]);
        return 1;
    }
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    if (!picture.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "kx-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
