// Toolbar pictures from the theme or drawn as initials.
#include "viewer/app/commands/CommandIcons.h"

#include "viewer/app/commands/CommandTable.h"
#include "viewer/core/CommandIds.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// Two letters: the first letters of the tooltip's first two words ("Zoom Fit" -> "ZF").
QString Initials(int id) {
    const CommandText* text = FindCommandText(id);
    const char* source = text ? (text->tooltip ? text->tooltip : text->menuText) : nullptr;
    const QStringList words =
        QString::fromUtf8(source ? source : "?").remove('&').split(' ', Qt::SkipEmptyParts);
    QString initials;
    for (const QString& word : words) {
        if (initials.size() == 2)
            break;
        initials += word.front();
    }
    return initials;
}

} // namespace

QIcon CommandIcon(int id) {
    QStyle* style = QApplication::style();
    switch (id) {
    case ID_FILE_NEW:
        return style->standardIcon(QStyle::SP_FileIcon);
    case ID_FILE_OPEN:
        return style->standardIcon(QStyle::SP_DialogOpenButton);
    case ID_FILE_SAVE:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    default:
        break;
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(70, 90, 140));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Initials(id));
    return QIcon(pixmap);
}
