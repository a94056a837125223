// The picture of a window's pane out of the program: BMP and JPEG files drawn again off screen at
// the pane's client size on the user's background, the clipboard from what the screen shows, and
// printing (File > Print and Print Preview on the printer the host keeps), the page drawn off
// screen at twice the pane's size on white and fitted to the printable area. Every file is
// written beside its target and renamed over it once whole, so a failed export or print leaves
// an existing file as it was. It works on the pane's frame (PaneDrawing), its command map and its
// window (the context the pictures share lists with, the screen, the framebuffer).
#pragma once

#include "viewer/view/panebase/PaneDrawing.h"

#include <QImage>

#include <string>

class CommandTarget;
class QOpenGLWidget;
class QPainter;
class QPrinter;
class QRect;
struct CmdUI;

// The warning of a picture that could not be drawn (on the screen, off screen or printed).
extern const char kPaintErrorText[];

class PaneOutput {
public:
    PaneOutput(PaneDrawing& pane, CommandTarget& commands, QOpenGLWidget& window)
        : m_pane(pane), m_commands(commands), m_window(window) {}
    PaneOutput(const PaneOutput&) = delete;
    PaneOutput& operator=(const PaneOutput&) = delete;

    // The export, copy and print commands and their update handlers on the command map.
    void BindCommands();

    void ExportBmp();
    void ExportJpeg();
    // What the pane shows, its frame and labels included, on the clipboard.
    void CopyPicture();
    // One page; unless previewing, the print dialog, and false when the user cancels it.
    bool PreparePrinting(QPrinter* printer, bool preview);
    // File > Print: the dialog, then the page on the printer the host keeps.
    void Print();
    // File > Print Preview: the page as printed, in the host's preview until it is closed.
    void PrintPreview();
    // The page on `printer`: a PDF printed to a file is written beside the file and renamed over
    // it once whole.
    void PrintPage(QPrinter* printer);
    // Print, the preview and the picture exports are greyed while the scene is empty.
    void UpdatePictureCommand(CmdUI& ui);

    // The frame and its labels off screen at width x height on `clearColor`; a null picture
    // after telling the user why. A picture export draws the annotations in their screen
    // colours (g_bRenderingForExport); a print or an embedded picture in black for paper
    // (g_bRenderingOffscreen). The labels are drawn at the picture's scale to the pane, so a
    // picture larger than the pane shows them as the screen does; with `labelsLeft` they are
    // left out and the projection to draw them with goes there instead.
    QImage RenderOffscreen(int width, int height, const float clearColor[3], bool forExport = false,
                           ProjectionState* labelsLeft = nullptr);

private:
    // One file export: the dialog, the off-screen picture, the encoding and the file.
    struct PictureKind {
        const char* title;
        const char* filter;
        const char* extension;
        const char* prompt;
        const char* writeError;
        // The file's bytes, or empty with the reason.
        std::string (*encode)(const QImage& picture, int screenBits, std::string* why);
    };
    void ExportPicture(const PictureKind& kind);
    // The labels of a picture of width x height that `painter` has drawn at `place`, drawn over
    // it at the page's `dpi` with their capitals g_fPrintLabelHeightMm high on the paper.
    void DrawPageLabels(QPainter& painter, const QRect& place, int width, int height,
                        const ProjectionState& projection, int dpi);

    PaneDrawing& m_pane;
    CommandTarget& m_commands;
    QOpenGLWidget& m_window;
};
