// The installed view host and the stand-in used without one.
#include "view/ViewHost.h"

#include "core/CommandTarget.h"
#include "document/ActiveViewGlue.h"

namespace {

class StandInHost : public ViewHost {
public:
    void SetDragName(const std::string&) override {}
    void ShowPrompt(const std::string& text) override { ShowStatusText(text); }
    void SetMeasurementText(const std::string&) override {}
    void ShowMeasurementOutput(int) override {}
    bool IsMeasurementOutputVisible() override { return false; }
    void ShowEndDimensioning(int) override {}
    bool IsEndDimensioningVisible() override { return false; }
    std::optional<NoteEntry> AskNote() override { return std::nullopt; }
    void UpdateCommand(CmdUI& ui) override { ui.Enable(false); }
    void RouteCommand(int) override {}
    int TrackPopupMenu(const PopupMenu&, int, int) override { return 0; }
};

ViewHost*& Installed() {
    static ViewHost* host = nullptr;
    return host;
}

} // namespace

void InstallViewHost(ViewHost* host) {
    Installed() = host;
}

ViewHost& GetViewHost() {
    static StandInHost standIn;
    return Installed() ? *Installed() : standIn;
}

bool HasViewHost() {
    return Installed() != nullptr;
}
