// Dialog titles shown whole: a dialog whose title is wider than its contents is widened, when it
// first shows, so that the window manager's title bar has room for the title beside its
// buttons. One filter on the application serves every dialog of the program.
#pragma once

#include <QObject>

class QWidget;

// Room a title bar takes beside its title: the window's icon, its buttons and margins.
constexpr int kTitleBarRoom = 140;

// The width a window needs for its title to show whole in the title bar.
int WidthForWholeTitle(const QWidget& window);

class WholeTitles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
