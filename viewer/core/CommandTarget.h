// Command targets: what the view, the document, the frame and the application each handle.
// A target maps command ids to a handler and, where the command's state depends on something,
// an update handler that sets the state on a CmdUI. The frame's router
// (app/commands/CommandRouter.h) asks the targets in the order active view, document, frame,
// application.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

// The state an update handler sets for one command: enabled, check mark and, when set, a new
// text (UTF-8, with its '&' mnemonic). Starts enabled, unchecked, with its own text.
struct CmdUI {
    explicit CmdUI(int id) : m_nID(id) {}
    void Enable(bool enable = true) { m_bEnabled = enable; }
    // 0 no mark, 1 checked (2, indeterminate, shows as checked).
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetText(const std::string& text) { m_text = text; }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    std::optional<std::string> m_text;
};

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    virtual ~CommandTarget() = default;

    // One handler and one update handler per id; a later call replaces an earlier one.
    void OnCommand(int id, Handler handler) { m_handlers[id] = std::move(handler); }
    void OnUpdate(int id, UpdateHandler update) { m_updates[id] = std::move(update); }

    bool HasCommand(int id) const { return m_handlers.count(id) != 0; }
    bool HasUpdate(int id) const { return m_updates.count(id) != 0; }
    // Runs the handler; false when this target has none.
    bool ExecuteCommand(int id);
    // Runs the update handler; false when this target has none.
    bool UpdateCommand(CmdUI& ui);

private:
    std::unordered_map<int, Handler> m_handlers;
    std::unordered_map<int, UpdateHandler> m_updates;
};
