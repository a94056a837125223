// The one way the viewer and the container show a message box: its text is plain text, always.
// Messages carry outside text (file names, drawing texts, server answers, note titles), and a
// box left to guess would render a name holding "<img src=...>" or "<b>" as markup.
// Header-only, so that every program with Qt Widgets uses it without a library of its own.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace kx {

// A message box whose text, informative text and detail never render as rich text.
inline void MakePlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

// A modal box with `buttons`, the text plain; answers the button clicked.
inline QMessageBox::StandardButton
ShowPlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    MakePlainText(box);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// A label that shows outside text.
inline void MakePlainText(QLabel& label) {
    label.setTextFormat(Qt::PlainText);
}

} // namespace kx
