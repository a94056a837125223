// The main frame as the model view's host: the status bar's panes, the floating windows, the
// Note dialog, the note's font dialog and the desktop's URL opener, the popups shown with exec
// and the commands routed through the application's router, the Set Grid Step, Set
// Cross-Section Plane, Set Scale Factor, Set Translation, colour and stored-view dialogs, the print
// dialog and the print preview on the application's printer.
#pragma once

#include "viewer/view/panebase/ViewHost.h"

class CMainFrame;
class CommandRouter;

class FrameViewHost : public ViewHost {
public:
    FrameViewHost(CMainFrame& frame, CommandRouter& router) : m_frame(frame), m_router(router) {}

    void SetDragName(const std::string& name) override;
    void ShowPrompt(const std::string& text) override;
    void SetMeasurementText(const std::string& text) override;
    void ShowMeasurementOutput(int show) override;
    bool IsMeasurementOutputVisible() override;
    void ShowEndDimensioning(int show) override;
    bool IsEndDimensioningVisible() override;
    std::optional<NoteEntry> AskNote() override;
    void UpdateCommand(CmdUI& ui) override;
    void RouteCommand(int id) override;
    int TrackPopupMenu(const PopupMenu& menu, int globalX, int globalY) override;
    std::optional<float> AskGridStep(float step) override;
    std::optional<ColorBytes> AskColor(ColorBytes initial) override;
    std::optional<float> AskScaleFactor(float factor) override;
    std::optional<TranslationEntry> AskTranslation(const TranslationEntry& shown) override;
    std::optional<CrossSectionPlaneEntry>
    AskCrossSectionPlane(const CrossSectionPlaneEntry& shown) override;
    void ShowCrossSectionSlider(int show) override;
    std::optional<std::string> AskExportPath(const std::string& title, const std::string& filter,
                                             const std::string& extension) override;
    int HideFloatingWindows() override;
    void ShowFloatingWindows(int shown) override;
    QPrinter* Printer() override;
    bool AskPrint(QPrinter& printer, int maxPage) override;
    void ShowPrintPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) override;
    std::optional<NoteEntry> EditNoteEntry(const NoteEntry& initial) override;
    std::optional<NoteStyle> AskNoteFont(const NoteStyle& initial) override;
    // QDesktopServices: the desktop's handler of the URL's scheme.
    bool OpenUrl(const std::string& url) override;
    std::optional<std::string> AskStoredViewName(StoredViewDialog dialog,
                                                 const std::vector<std::string>& names) override;
    bool IsEmbedded() override;
    // The Model Explorer's rows through the frame glue, which leaves them alone in an embedded
    // run.
    void AddNoteToExplorer(int noteId) override;
    void UpdateNoteInExplorer(int noteId, const std::string& label) override;
    void RemoveNoteFromExplorer(int noteId) override;
    void RemoveAllNotesFromExplorer() override;
    void AddDimensionToExplorer(FKalvexDimension* dimension) override;
    void RemoveDimensionFromExplorer(int number) override;
    void RemoveAllDimensionsFromExplorer() override;
    void SelectNodeInExplorer(int nodeId) override;

private:
    CMainFrame& m_frame;
    CommandRouter& m_router;
};
