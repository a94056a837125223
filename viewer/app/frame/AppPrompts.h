// The questions and file dialogs of the application's commands, behind one interface so that
// tests can answer them. The program uses DialogPrompts (message boxes and file dialogs).
#pragma once

#include <optional>
#include <string>

class QWidget;

class AppPrompts {
public:
    virtual ~AppPrompts() = default;
    // "Save changes to X?" with Yes, No and Cancel (kx::IDYES, IDNO or IDCANCEL), before a
    // document with unsaved changes is replaced or closed.
    virtual int AskSaveChanges(const std::string& title) = 0;
    // "Do you really want to exit?" with Yes and No.
    virtual bool AskExit() = 0;
    // A save dialog; nothing on Cancel. Paths are UTF-8 file system paths.
    virtual std::optional<std::string> AskSavePath(const std::string& caption,
                                                   const std::string& filter,
                                                   const std::string& defaultSuffix,
                                                   const std::string& initialFolder) = 0;
    // An open dialog titled `caption`.
    virtual std::optional<std::string> AskOpenPath(const std::string& caption,
                                                   const std::string& filter,
                                                   const std::string& initialFolder) = 0;
};

class DialogPrompts : public AppPrompts {
public:
    explicit DialogPrompts(QWidget* parent) : m_parent(parent) {}
    int AskSaveChanges(const std::string& title) override;
    bool AskExit() override;
    std::optional<std::string> AskSavePath(const std::string& caption, const std::string& filter,
                                           const std::string& defaultSuffix,
                                           const std::string& initialFolder) override;
    std::optional<std::string> AskOpenPath(const std::string& caption, const std::string& filter,
                                           const std::string& initialFolder) override;

private:
    QWidget* m_parent;
};
