#include "viewer/app/dialogs/WholeTitles.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

int WidthForWholeTitle(const QWidget& window) {
    // Title bars use a bold face of about the application's size under most window managers.
    QFont font = QGuiApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarRoom;
}

bool WholeTitles::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Message boxes size themselves to their text and file dialogs are wide already.
        if (dialog && dialog->isWindow() && !qobject_cast<QMessageBox*>(dialog) &&
            !qobject_cast<QFileDialog*>(dialog)) {
            int wanted = WidthForWholeTitle(*dialog);
            if (const QScreen* screen = dialog->screen())
                wanted = std::min(wanted, screen->availableGeometry().width());
            if (dialog->width() < wanted) {
                dialog->setMinimumWidth(std::max(dialog->minimumWidth(), wanted));
                dialog->resize(wanted, dialog->height());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
