// The message-box hook the program installs for library code.
#include "viewer/app/frame/LibraryMessageBox.h"

#include "platform/ui/MessageBox.h"
#include "viewer/core/PlainMessageBox.h"

#include <QMessageBox>

#include <vector>

int ShowLibraryMessageBox(const std::string& text, const std::string& caption, UINT type) {
    QMessageBox box;
    kx::MakePlainText(box);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & 0xF0) {
    case kx::MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case kx::MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case kx::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case kx::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (type & 0xF) {
    case kx::MB_OKCANCEL:
        choices = {{QMessageBox::Ok, kx::IDOK}, {QMessageBox::Cancel, kx::IDCANCEL}};
        break;
    case kx::MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, kx::IDYES},
                   {QMessageBox::No, kx::IDNO},
                   {QMessageBox::Cancel, kx::IDCANCEL}};
        break;
    case kx::MB_YESNO:
        choices = {{QMessageBox::Yes, kx::IDYES}, {QMessageBox::No, kx::IDNO}};
        break;
    case kx::MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, kx::IDRETRY}, {QMessageBox::Cancel, kx::IDCANCEL}};
        break;
    default:
        choices = {{QMessageBox::Ok, kx::IDOK}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    const int clicked = box.exec();
    for (const Choice& c : choices)
        if (c.button == clicked)
            return c.answer;
    return choices.back().answer;
}
