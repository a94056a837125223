// What the model view asks of the window around it, and the view's one way out to it: the status
// bar's panes, the floating Measurement Output and End Dimensioning windows, the note dialog,
// popup menus and the routing of their commands, the Model Explorer's rows. The main frame
// (app/) installs its implementation while it exists; tests install a scripted one. Without one
// (the batch run, an embedding host) nothing shows. Message boxes go through kx::MessageBox,
// which tests hook on their own.
//
// The colour and font pickers, the scale and translation dialogs and the link opener of the
// note, part and dimension commands belong here too.
#pragma once

#include "viewer/core/ColorBytes.h"
#include "interfaces/ISceneGraph.h"
#include "viewer/view/popups/PopupMenus.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class FKalvexDimension;
class QPrinter;
struct CmdUI;

// The three dialogs over the names of the document's stored views.
enum class StoredViewDialog {
    kSave,   // "Save View": a name typed or taken from the list, "" included
    kRecall, // "Recall View": the row chosen
    kDelete, // "Delete View": the row chosen
};

// The Set Cross-Section Plane dialog's six numbers.
struct CrossSectionPlaneEntry {
    double normal[3];
    double point[3];
};

// The Set Translation dialog's three numbers, x, y, z in the units shown.
struct TranslationEntry {
    float value[3];
};

// What the note dialog gives back (Windows-1252, as the scene graph's notes hold it).
struct NoteEntry {
    std::string title;
    std::string text;
    std::string hyperlink;
};

// A note's look: its font record and its text colour (a Windows RGB value, red in the low byte).
struct NoteStyle {
    tagZELLOGFONT font{};
    unsigned long color = 0;
};

class ViewHost {
public:
    virtual ~ViewHost() = default;

    // Status-bar pane 1: the name of the camera drag under way ("" clears it).
    virtual void SetDragName(const std::string& name) = 0;
    // Status-bar pane 2: the prompt of the step in progress, shown at once ("" clears it).
    virtual void ShowPrompt(const std::string& text) = 0;
    virtual void SetMeasurementText(const std::string& text) = 0;
    virtual void ShowMeasurementOutput(int show) = 0;
    virtual bool IsMeasurementOutputVisible() = 0;
    virtual void ShowEndDimensioning(int show) = 0;
    virtual bool IsEndDimensioningVisible() = 0;
    // The note dialog, with title, text and hyperlink empty; nothing on Cancel.
    virtual std::optional<NoteEntry> AskNote() = 0;
    // The command's state as the menus show it (its update handler, or enabled exactly when some
    // target handles it).
    virtual void UpdateCommand(CmdUI& ui) = 0;
    // Runs the command through the routing (active view first).
    virtual void RouteCommand(int id) = 0;
    // Shows the popup at the global point and returns the chosen command (0 for none); the
    // caller routes it.
    virtual int TrackPopupMenu(const PopupMenu& menu, int globalX, int globalY) = 0;
    // The Set Grid Step dialog showing `step`: the step typed, or nothing on Cancel.
    virtual std::optional<float> AskGridStep(float) { return std::nullopt; }
    // The colour dialog starting at `initial`: the colour chosen, or nothing on Cancel.
    virtual std::optional<ColorBytes> AskColor(ColorBytes) { return std::nullopt; }
    // The Set Scale Factor dialog showing `factor`: the factor typed, or nothing on Cancel.
    virtual std::optional<float> AskScaleFactor(float) { return std::nullopt; }
    // The Set Translation dialog showing x, y, z: the three typed, or nothing on Cancel.
    virtual std::optional<TranslationEntry> AskTranslation(const TranslationEntry&) {
        return std::nullopt;
    }
    // The Set Cross-Section Plane dialog showing `shown`: the numbers typed, or nothing on
    // Cancel.
    virtual std::optional<CrossSectionPlaneEntry>
    AskCrossSectionPlane(const CrossSectionPlaneEntry&) {
        return std::nullopt;
    }
    // The Translate Cross-Section window shown (1) or hidden (0), its slider put at the slider
    // value either way.
    virtual void ShowCrossSectionSlider(int) {}
    // The save dialog of a picture export (overwrite prompt, read-only hidden): the path chosen,
    // or nothing on Cancel. `filter` is Qt's ("BMP Files (*.bmp)").
    virtual std::optional<std::string> AskExportPath(const std::string&, const std::string&,
                                                     const std::string&) {
        return std::nullopt;
    }
    // Hides the floating windows that show (Translate Cross-Section, Measurement Output, End
    // Dimensioning, Set Transparency) and says which they were; ShowFloatingWindows shows those
    // again.
    virtual int HideFloatingWindows() { return 0; }
    virtual void ShowFloatingWindows(int) {}
    // The printer the print commands use, kept by the application from one print to the next
    // (the printer chosen, the page set up); null when there is none.
    virtual QPrinter* Printer() { return nullptr; }
    // The print dialog on `printer` offering the pages 1 to `maxPage`: true when the user prints.
    virtual bool AskPrint(QPrinter&, int) { return false; }
    // The print preview of `printer` until the user closes it; `paint` draws the pages on the
    // printer it is given (the preview's, or the real one when the user prints from it).
    virtual void ShowPrintPreview(QPrinter&, const std::function<void(QPrinter*)>&) {}
    // The note dialog filled with `initial`: what it holds on OK, nothing on Cancel.
    virtual std::optional<NoteEntry> EditNoteEntry(const NoteEntry&) { return std::nullopt; }
    // The font dialog with the note's font and colour: the choice on OK, nothing on Cancel.
    virtual std::optional<NoteStyle> AskNoteFont(const NoteStyle&) { return std::nullopt; }
    // The desktop's opener of a URL (encoded, an http, https or file URL already checked):
    // false when it could not open it.
    virtual bool OpenUrl(const std::string&) { return false; }
    // A stored-view dialog listing `names` (Windows-1252, the dialog sorts them): the name, or
    // nothing on Cancel.
    virtual std::optional<std::string> AskStoredViewName(StoredViewDialog,
                                                         const std::vector<std::string>&) {
        return std::nullopt;
    }
    // The program was started by a container to embed its document.
    virtual bool IsEmbedded() { return false; }
    // Some pane shows one of the six axis views (every pane of the program, unless a test
    // scripts the answer).
    virtual bool IsAnyViewAxisAligned();

    // The Model Explorer's rows, kept current as the view's commands change the document.
    virtual void AddNoteToExplorer(int) {}
    virtual void UpdateNoteInExplorer(int, const std::string&) {}
    virtual void RemoveNoteFromExplorer(int) {}
    virtual void RemoveAllNotesFromExplorer() {}
    virtual void AddDimensionToExplorer(FKalvexDimension*) {}
    virtual void RemoveDimensionFromExplorer(int) {}
    virtual void RemoveAllDimensionsFromExplorer() {}
    virtual void SelectNodeInExplorer(int) {}
};

// The host without a window: commands are disabled, the rest does nothing. Tests derive their
// scripted hosts from it.
class StandInViewHost : public ViewHost {
public:
    void SetDragName(const std::string&) override {}
    void ShowPrompt(const std::string&) override {}
    void SetMeasurementText(const std::string&) override {}
    void ShowMeasurementOutput(int) override {}
    bool IsMeasurementOutputVisible() override { return false; }
    void ShowEndDimensioning(int) override {}
    bool IsEndDimensioningVisible() override { return false; }
    std::optional<NoteEntry> AskNote() override { return std::nullopt; }
    void UpdateCommand(CmdUI& ui) override;
    void RouteCommand(int) override {}
    int TrackPopupMenu(const PopupMenu&, int, int) override { return 0; }
};

// The host installs itself at creation and removes itself (null) before it goes.
void InstallViewHost(ViewHost* host);
// The installed host, or the stand-in described above; never null.
ViewHost& GetViewHost();
// Whether a host is installed (the drag name shows only in a main window's status bar).
bool HasViewHost();
