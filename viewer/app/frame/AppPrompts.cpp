// The program's prompts: Qt message boxes and file dialogs.
#include "viewer/app/frame/AppPrompts.h"

#include "platform/ui/MessageBox.h"
#include "viewer/core/PlainMessageBox.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

namespace {

// Maps the box's button to the kx codes. Any other result, such as closing the box with Esc or its
// title bar, falls to IDCANCEL.
int YesNoCancel(QWidget* parent, const QString& text) {
    switch (kx::ShowPlainMessageBox(parent, QMessageBox::Question, "Kalvex", text,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return kx::IDYES;
    case QMessageBox::No:
        return kx::IDNO;
    default:
        return kx::IDCANCEL;
    }
}

// Wide and tall enough for the names, sizes, kinds and dates of a folder of drawings.
constexpr QSize kFileDialogSize(960, 600);

// The file dialogs list in detail at that size (less on a smaller screen).
void ShowDetails(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    // The fixed size is capped at nine tenths of the screen's available area in each dimension. On
    // a 1000x600 area the cap is 900x540, so the dialog opens at 900x540; a larger screen keeps
    // 960x600. With no screen, the fixed size is used.
    QSize size = kFileDialogSize;
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
}

// An empty path is treated like a cancel, so callers get either nullopt or a non-empty path.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

int DialogPrompts::AskSaveChanges(const std::string& title) {
    // The document's title fills the %1 of the question.
    return YesNoCancel(m_parent, QString("Save changes to %1?").arg(QString::fromStdString(title)));
}

bool DialogPrompts::AskExit() {
    return kx::ShowPlainMessageBox(m_parent, QMessageBox::Question, "Kalvex",
                                   "Do you really want to exit?",
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> DialogPrompts::AskSavePath(const std::string& caption,
                                                      const std::string& filter,
                                                      const std::string& defaultSuffix,
                                                      const std::string& initialFolder) {
    QFileDialog dialog(m_parent, QString::fromStdString(caption),
                       QString::fromStdString(initialFolder), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    // Clearing this option keeps the dialog's question before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    ShowDetails(dialog);
    // Cancel gives nullopt, and so does an accepted dialog with no selected file. Only the first
    // selected file counts.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Chosen(dialog.selectedFiles().first());
}

std::optional<std::string> DialogPrompts::AskOpenPath(const std::string& caption,
                                                      const std::string& filter,
                                                      const std::string& initialFolder) {
    QFileDialog dialog(m_parent, QString::fromStdString(caption),
                       QString::fromStdString(initialFolder), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only one file, and only one that already exists, can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    ShowDetails(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Chosen(dialog.selectedFiles().first());
}
