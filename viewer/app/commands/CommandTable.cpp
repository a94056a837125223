// The command table's data: texts and tooltips as the program shows them.
#include "viewer/app/commands/CommandTable.h"

#include "viewer/app/commands/RenderModeCommands.h"
#include "viewer/core/CommandIds.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/picking/SelectionCommands.h"

#include <algorithm>

namespace {

MenuEntry Cmd(int id) {
    return {MenuEntry::kCommand, id, nullptr, {}};
}
MenuEntry Sep() {
    return {MenuEntry::kSeparator, 0, nullptr, {}};
}
MenuEntry Sub(const char* text, std::vector<MenuEntry> children) {
    return {MenuEntry::kSubmenu, 0, text, std::move(children)};
}
MenuEntry Recent() {
    return {MenuEntry::kRecentFiles, ID_FILE_MRU_FILE1, nullptr, {}};
}

} // namespace

const std::vector<CommandText>& CommandTexts() {
    static const std::vector<CommandText> texts = {
        // File
        {ID_FILE_NEW, "&New\tCtrl+N", "New", "Ctrl+N"},
        {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open", "Ctrl+O"},
        {ID_FILE_SAVE, "&Save\tCtrl+S", "Save", "Ctrl+S"},
        {ID_FILE_SAVE_AS, "Save &As...", nullptr, "Ctrl+Shift+S"},
        {ID_FILE_IMPORT, "&Import...\tCtrl+I", nullptr, "Ctrl+I"},
        {ID_EXPORT_VRML, "VR&ML 1.0...", nullptr, nullptr},
        {ID_EXPORT_BMP, "&BMP...", nullptr, nullptr, "Export the current view as a BMP file"},
        {ID_EXPORT_JPEG, "&Jpeg...", nullptr, nullptr, "Export the current view as a Jpeg file"},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print", "Ctrl+P", "Print the active document"},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Print Preview", nullptr, "Display full pages"},
        {ID_FILE_PRINT_SETUP, "P&rint Setup...", nullptr, nullptr,
         "Change the printer and printing options"},
        {ID_FILE_SEND_MAIL, "Sen&d", nullptr, nullptr},
        {ID_APP_EXIT, "E&xit", nullptr, "Ctrl+Q"},
        // Edit
        {ID_EDIT_COPY_IMAGE, "&Copy\tCtrl+C", "Copy The Current Image Onto The Clipboard", "Ctrl+C",
         "Copy the current image onto the clipboard"},
        // View
        {ID_VIEW_ZOOM_FIT, "Zoom &Fit", nullptr, "F"},
        {ID_VIEW_ZOOM_WINDOW, "Zoom &Window", "Zoom Window", nullptr},
        {ID_VIEW_RECENTER, "Re-Cen&ter", nullptr, nullptr},
        {ID_VIEW_PREVIOUS, "Pr&evious View", "Previous View", nullptr},
        {ID_VIEW_DYNAMIC_SHADING, "Dyna&mic Shading", nullptr, nullptr},
        {ID_VIEW_TOGGLE_4_VIEWS, "Toggle &4 Views", "Toggle 4 Views", nullptr},
        {ID_VIEW_TOGGLE_2_VIEWS, "Toggle &2 Views", "Toggle 2 Views", nullptr},
        {ID_VIEW_DISPLAY_AXIS, "&Display Axis", nullptr, nullptr},
        {ID_VIEW_DISPLAY_GRID, "Display G&rid", nullptr, nullptr},
        {ID_VIEW_SET_GRID_STEP, "Set Grid &Step", nullptr, nullptr},
        {ID_VIEW_PERSPECTIVE, "&Perspective", nullptr, "Ctrl+8"},
        {ID_VIEW_ISO, "&Iso", nullptr, "Ctrl+7"},
        {ID_VIEW_TOP, "&Top", nullptr, "Ctrl+5"},
        {ID_VIEW_BOTTOM, "&Bottom", nullptr, "Ctrl+6"},
        {ID_VIEW_FRONT, "&Front", nullptr, "Ctrl+1"},
        {ID_VIEW_BACK, "Bac&k", nullptr, "Ctrl+2"},
        {ID_VIEW_RIGHT, "&Right", nullptr, "Ctrl+4"},
        {ID_VIEW_LEFT, "&Left", nullptr, "Ctrl+3"},
        {ID_VIEW_CROSS_SECTION, "Cross-&Section", nullptr, nullptr},
        // The pane takes the key itself, as it takes the arrows: in the Model Explorer's trees
        // Home still goes to the first item.
        {ID_VIEW_HOME, "&Home", "Home View (Home)", nullptr,
         "Show every pane as the model was first shown in it, fitted to the model"},
        // In no menu of the program's own: the in-place menu's View > Stored Views popup.
        {ID_VIEW_SAVE_VIEW, "&Save View...", "Save View", nullptr, "Save the current view"},
        {ID_VIEW_RECALL_VIEW, "&Recall View...", "Recall View", nullptr, "Recall a stored view"},
        {ID_VIEW_DELETE_VIEW, "&Delete View...", "Delete View", nullptr, "Delete a stored view"},
        {ID_VIEW_MODEL_EXPLORER, "Model E&xplorer", "Toggle Model Explorer", nullptr},
        {ID_VIEW_MESSAGES, "Messa&ges...", nullptr, nullptr,
         "Show the messages of this session: what imports left out, settings switched off"},
        {ID_VIEW_CUSTOMIZE, "&Customize...", nullptr, nullptr},
        {ID_VIEW_OPTIONS, "&Options...", "Kalvex settings parameters", nullptr},
        // The whole model's render mode (View > Render Mode and its toolbar)
        {ID_MODEL_RENDER_WIRE_FRAME, "&Wire Frame", "Render Model As Wire Frame", nullptr},
        {ID_MODEL_RENDER_TRIANGLE_MESH, "&Triangle Mesh", "Render Model As Triangle Mesh", nullptr},
        {ID_MODEL_RENDER_FLAT, "&Flat Shading", "Render Model With Flat Shading", nullptr},
        {ID_MODEL_RENDER_SMOOTH, "&Smooth Shading", "Render Model With Smooth Shading", nullptr},
        {ID_MODEL_RENDER_SMOOTH_EDGES, "Smooth Shading w/ &Edges",
         "Render Model With Smooth Shading And Edges", nullptr},
        {ID_MODEL_RENDER_HIDDEN_LINES, "&Hidden Lines", "Render Model With Hidden Lines Removed",
         nullptr},
        // View Modes toolbar
        {ID_TB_ZOOM_FIT, nullptr, "Zoom Fit", nullptr},
        {ID_TB_DYNAMIC_SHADING, nullptr, "Toggle Dynamic Shading", nullptr},
        {ID_TB_AXIS, nullptr, "Toggle Axis", nullptr},
        {ID_TB_GRID, nullptr, "Toggle Grid", nullptr},
        {ID_TB_GRID_STEP, nullptr, "Set Grid Step", nullptr},
        {ID_TOGGLE_SPINNING, nullptr, "Toggle Spinning", nullptr},
        // Cross-Section
        {ID_XSECT_ACTIVE, "&Active", "Toggle Cross-Section Plane", nullptr,
         "Turn cross-section plane on/off"},
        {ID_XSECT_FROM_2_POINTS, "From &2 Points", "Set Cross-Section Plane From 2 Points", nullptr,
         "Interactively set the cross-section plane"},
        {ID_XSECT_FROM_3_VERTICES, "From &3 Vertices",
         "Set Cross-Section Plane Tthrough 3 Vertices", nullptr,
         "Interactively set the cross-section plane through 3 vertices"},
        {ID_XSECT_YZ, "Cross-Section &YZ", "Set YZ Cross-Section Plane From 1 Point", nullptr,
         "Interactively set YZ Cross-Section Plane From 1 Point"},
        {ID_XSECT_XZ, "Cross-Section &XZ", "Set XZ Cross-Section Plane From 1 Point", nullptr,
         "Interactively set XZ Cross-Section Plane From 1 Point"},
        {ID_XSECT_XY, "Cross-Section &XY", "Set XY Cross-Section Plane From 1 Point", nullptr,
         "Interactively set XY Cross-Section Plane From 1 Point"},
        {ID_XSECT_SET_PLANE, "Set &Plane", "Set Cross-Section Plane", nullptr,
         "Set cross-section plane parameters"},
        {ID_XSECT_TRANSPARENT, "&Transparent", "Turn On Transparent Plane", nullptr,
         "Turn on transparent plane cross sectioning"},
        {ID_XSECT_FLIP, "&Flip", "Flip Cross-Section", nullptr, "Flip cross-section"},
        {ID_XSECT_REFERENCE_FRAME, "Show &Reference Frame", "Toggle Cross-Section Reference Frame",
         nullptr, "Switch cross-section refernce frame on/off"},
        {ID_TB_XSECT_TOGGLE, nullptr, "Toggle Cross-Section", nullptr,
         "Turn cross sectioning on/off"},
        {ID_TB_XSECT_FROM_2_POINTS, nullptr, "Set Cross-Section Plane From 2 Points", nullptr,
         "Interactively set the cross-section plane"},
        {ID_TB_XSECT_SET_PLANE, nullptr, "Set Cross-Section Plane", nullptr,
         "Set cross-section plane parameters"},
        {ID_TB_XSECT_FLIP, nullptr, "Flip Cross-Section", nullptr, "Flip cross-section"},
        {ID_TB_XSECT_REFERENCE_FRAME, nullptr, "Toggle Cross-Section Reference Frame", nullptr,
         "Switch cross-section refernce frame on/off"},
        // Markup
        {ID_MARKUP_VISIBLE, "&Markups Visible", "Toggle Markups Visibility", nullptr},
        {ID_MARKUP_DELETE_ALL, "&Delete All Notes", "Delete All Notes", nullptr},
        {ID_NOTE_TO_VERTEX, "Insert Note To &Vertex", "Insert Note Pointing to a Vertex", nullptr},
        {ID_NOTE_TO_EDGE, "Insert Note To &Edge", "Insert Note Pointing to an Edge", nullptr},
        {ID_NOTE_FREEHAND, "Insert Note &Freehand", "Insert Freehand Note", nullptr},
        // The note popup (in no menu bar or toolbar)
        {ID_NOTE_MOVE_ARROW_FREEHAND, "Freehand", nullptr, nullptr},
        {ID_NOTE_MOVE_ARROW, "Move Arrow", nullptr, nullptr},
        {ID_NOTE_MOVE_ARROW_TO_VERTEX, "To Vertex", nullptr, nullptr},
        {ID_NOTE_MOVE_ARROW_TO_EDGE, "To Edge", nullptr, nullptr},
        {ID_NOTE_MOVE, "Move Note", nullptr, nullptr},
        {ID_NOTE_CROSS_SECTION, "Disable Cross-Section", nullptr, nullptr},
        {ID_NOTE_EDIT, "Edit...", nullptr, nullptr},
        {ID_NOTE_FONT, "Font...", nullptr, nullptr},
        // The chosen note's, dimension's or part's commands: Focus and Delete in the popups,
        // the object's colour, scale and translation in no menu or toolbar
        {ID_SELECTION_FOCUS, "Focus", nullptr, nullptr},
        {ID_NOTE_DELETE, "Delete", nullptr, nullptr},
        {32948, "Delete", nullptr, nullptr},
        {32952, "Delete", nullptr, nullptr},
        {32956, "Delete", nullptr, nullptr},
        {32962, "Delete", nullptr, nullptr},
        {32788, nullptr, nullptr, nullptr, "Set object color"},
        {32790, nullptr, nullptr, nullptr, "Set object color"},
        {32816, nullptr, nullptr, nullptr, "Set text color"},
        {32885, nullptr, nullptr, nullptr, "Set object color"},
        {32774, nullptr, nullptr, nullptr, "Set scale factor"},
        {32796, nullptr, nullptr, nullptr, "Set scale factor"},
        {32817, nullptr, nullptr, nullptr, "Set scale factor"},
        {32834, nullptr, nullptr, nullptr, "Set scale factor"},
        {ID_OBJECT_TRANSLATION, nullptr, nullptr, nullptr, "Set Translation in (x, y, z)"},
        // Measure
        {ID_MEASURE_2_POINTS, "2 &Points Distance", "Distance Between Two Points", nullptr},
        {ID_MEASURE_VERTEX, "&Vertex Coordinate", "Vertex Coordinate", nullptr},
        {ID_MEASURE_STRAIGHT_EDGE, "&Straight Edge", "Edge Length", nullptr},
        {ID_MEASURE_2_VERTICES, "2 Vertices &Distance", "Distance Between Two Vertices", nullptr},
        {ID_MEASURE_ANGLE, "&Angle Between 3 Vertices", "Angle Between 3 Vertices", nullptr},
        {ID_MEASURE_ARC_EDGE, "Ar&c Edge", "Arc Edge Radius And Center", nullptr},
        {ID_MEASURE_3_VERTICES_RADIUS, "3 Vertices &Radius", "3 Vertices Radius And Center",
         nullptr},
        {ID_MEASURE_SCENE_EXTENT, "Scene E&xtent", "Scene Extent", nullptr},
        {ID_PICK_ARC, "Pick &Arc", "Pick arc", nullptr}, // in no menu or toolbar
        // Dimensions
        {ID_DIM_VISIBLE, "Dimensions V&isible", "Toggle Dimensions Visibility", nullptr},
        {ID_DIM_DELETE_ALL, "De&lete All Dimensions", "Delete All Dimensions", nullptr},
        {ID_DIM_VERTEX, "Insert &Vertex Dimension", "Insert Vertex Dimension", nullptr},
        {ID_DIM_STRAIGHT_EDGE, "Insert &Straight Edge Dimension", "Insert Straight Edge Dimension",
         nullptr},
        {ID_DIM_DISTANCE, "Insert &Distance Dimension", "Insert Distance Dimension", nullptr},
        {ID_DIM_DISTANCE_X, "Insert Distance Dimension Along &X",
         "Insert Distance Dimension Along X Axis", nullptr},
        {ID_DIM_DISTANCE_Y, "Insert Distance Dimension Along &Y",
         "Insert Distance Dimension Along Y Axis", nullptr},
        {ID_DIM_DISTANCE_Z, "Insert Distance Dimension Along &Z",
         "Insert Distance Dimension Along Z Axis", nullptr},
        {ID_DIM_ANGLE, "Insert &Angle Dimension", "Insert Angle Dimension", nullptr},
        {ID_DIM_ARC_EDGE, "Insert Ar&c Edge Dimension", "Insert Arc Edge Dimension", nullptr},
        {ID_DIM_3_VERTICES_RADIUS, "Insert 3 Vertices &Radius",
         "Insert 3 Vertices Radius Dimension", nullptr},
        // A dimension's popup (in no menu bar or toolbar)
        {ID_DIM_MOVE_DISTANCE, "Move Dimension", nullptr, nullptr},
        {ID_DIM_MOVE_VERTEX, "Move Dimension", nullptr, nullptr},
        {ID_DIM_MOVE_ANGLE, "Move Dimension", nullptr, nullptr},
        {ID_DIM_MOVE_ARC, "Move Dimension", nullptr, nullptr},
        {ID_DIM_FLIP_ARC, "Flip", nullptr, nullptr},
        // Camera Position
        {ID_CAMERA_ROTATE_UP_RIGHT, nullptr, "Rotate About View Up (Right Arrow)", nullptr},
        {ID_CAMERA_ROTATE_UP_LEFT, nullptr, "Rotate About View Up (Left Arrow)", nullptr},
        {ID_CAMERA_ROTATE_PLANE_UP, nullptr, "Rotate About View Plane (Up Arrow)", nullptr},
        {ID_CAMERA_ROTATE_PLANE_DOWN, nullptr, "Rotate About View Plane (Down Arrow)", nullptr},
        {ID_CAMERA_PAN_X_PLUS, nullptr, "Pan X+ (SHIFT + Right Arrow)", nullptr},
        {ID_CAMERA_PAN_X_MINUS, nullptr, "Pan X- (SHIFT + Left Arrow)", nullptr},
        {ID_CAMERA_PAN_Y_PLUS, nullptr, "Pan Y+ (SHIFT + Up Arrow)", nullptr},
        {ID_CAMERA_PAN_Y_MINUS, nullptr, "Pan Y- (SHIFT + Down Arrow)", nullptr},
        {ID_CAMERA_ZOOM_IN, nullptr, "Zoom In (CTRL+ Down Arrow)", nullptr},
        {ID_CAMERA_ZOOM_OUT, nullptr, "Zoom Out (CTRL+ Up Arrow)", nullptr},
        // Help
        {ID_TIP_OF_THE_DAY, "Ti&p of the Day...", nullptr, nullptr},
        {ID_HELP_CONTENTS, "&Contents", nullptr, nullptr},
        {ID_HELP_QUICK_START, "&Quick Start", nullptr, nullptr},
        {ID_HELP_KEYBOARD_MOUSE, "&Keyboard and Mouse", nullptr, nullptr},
        {ID_HELP_FAQ, "&F.A.Q.", nullptr, nullptr},
        {ID_HELP_CHECK_UPDATES, "Check For &Updates...", nullptr, nullptr},
        {ID_APP_ABOUT, "&About Kalvex...", nullptr, nullptr},
    };
    return texts;
}

const CommandText* FindCommandText(int id) {
    const std::vector<CommandText>& texts = CommandTexts();
    auto it =
        std::find_if(texts.begin(), texts.end(), [id](const CommandText& t) { return t.id == id; });
    return it == texts.end() ? nullptr : &*it;
}

const std::vector<MenuEntry>& MainMenu() {
    static const std::vector<MenuEntry> menu = {
        Sub("&File",
            {Cmd(ID_FILE_NEW), Cmd(ID_FILE_OPEN), Cmd(ID_FILE_SAVE), Cmd(ID_FILE_SAVE_AS), Sep(),
             Cmd(ID_FILE_IMPORT),
             Sub("&Export", {Cmd(ID_EXPORT_VRML), Sep(), Cmd(ID_EXPORT_BMP), Cmd(ID_EXPORT_JPEG)}),
             Sep(), Cmd(ID_FILE_PRINT), Cmd(ID_FILE_PRINT_PREVIEW), Cmd(ID_FILE_PRINT_SETUP), Sep(),
             Cmd(ID_FILE_SEND_MAIL), Sep(), Recent(), Sep(), Cmd(ID_APP_EXIT)}),
        Sub("&Edit", {Cmd(ID_EDIT_COPY_IMAGE)}),
        Sub("&View",
            {Cmd(ID_VIEW_ZOOM_FIT), Cmd(ID_VIEW_ZOOM_WINDOW), Cmd(ID_VIEW_RECENTER),
             Cmd(ID_VIEW_PREVIOUS), Cmd(ID_VIEW_DYNAMIC_SHADING), Cmd(ID_VIEW_TOGGLE_4_VIEWS),
             Cmd(ID_VIEW_TOGGLE_2_VIEWS), Cmd(ID_VIEW_DISPLAY_AXIS), Cmd(ID_VIEW_DISPLAY_GRID),
             Cmd(ID_VIEW_SET_GRID_STEP), Sep(),
             Sub("&Views",
                 {Cmd(ID_VIEW_HOME), Sep(), Cmd(ID_VIEW_PERSPECTIVE), Cmd(ID_VIEW_ISO), Sep(),
                  Cmd(ID_VIEW_TOP), Cmd(ID_VIEW_BOTTOM), Cmd(ID_VIEW_FRONT), Cmd(ID_VIEW_BACK),
                  Cmd(ID_VIEW_RIGHT), Cmd(ID_VIEW_LEFT), Sep(), Cmd(ID_VIEW_CROSS_SECTION)}),
             Sub("Re&nder Mode",
                 {Cmd(ID_MODEL_RENDER_WIRE_FRAME), Cmd(ID_MODEL_RENDER_TRIANGLE_MESH),
                  Cmd(ID_MODEL_RENDER_FLAT), Cmd(ID_MODEL_RENDER_SMOOTH),
                  Cmd(ID_MODEL_RENDER_SMOOTH_EDGES), Cmd(ID_MODEL_RENDER_HIDDEN_LINES)}),
             Sep(), Cmd(ID_VIEW_MODEL_EXPLORER), Cmd(ID_VIEW_MESSAGES), Sep(),
             Cmd(ID_VIEW_CUSTOMIZE), Cmd(ID_VIEW_OPTIONS)}),
        Sub("&Cross-Section",
            {Cmd(ID_XSECT_ACTIVE), Sep(), Cmd(ID_XSECT_FROM_2_POINTS),
             Cmd(ID_XSECT_FROM_3_VERTICES), Cmd(ID_XSECT_YZ), Cmd(ID_XSECT_XZ), Cmd(ID_XSECT_XY),
             Cmd(ID_XSECT_SET_PLANE), Sep(), Cmd(ID_XSECT_TRANSPARENT), Cmd(ID_XSECT_FLIP),
             Cmd(ID_XSECT_REFERENCE_FRAME)}),
        Sub("Mar&kup", {Cmd(ID_MARKUP_VISIBLE), Sep(), Cmd(ID_MARKUP_DELETE_ALL), Sep(),
                        Cmd(ID_NOTE_TO_VERTEX), Cmd(ID_NOTE_TO_EDGE), Cmd(ID_NOTE_FREEHAND)}),
        Sub("&Measure",
            {Cmd(ID_MEASURE_2_POINTS), Sep(), Cmd(ID_MEASURE_VERTEX), Cmd(ID_MEASURE_STRAIGHT_EDGE),
             Cmd(ID_MEASURE_2_VERTICES), Cmd(ID_MEASURE_ANGLE), Cmd(ID_MEASURE_ARC_EDGE),
             Cmd(ID_MEASURE_3_VERTICES_RADIUS), Sep(), Cmd(ID_MEASURE_SCENE_EXTENT)}),
        Sub("&Dimensions",
            {Cmd(ID_DIM_VISIBLE), Sep(), Cmd(ID_DIM_DELETE_ALL), Sep(), Cmd(ID_DIM_VERTEX),
             Cmd(ID_DIM_STRAIGHT_EDGE), Cmd(ID_DIM_DISTANCE), Cmd(ID_DIM_DISTANCE_X),
             Cmd(ID_DIM_DISTANCE_Y), Cmd(ID_DIM_DISTANCE_Z), Cmd(ID_DIM_ANGLE),
             Cmd(ID_DIM_ARC_EDGE), Cmd(ID_DIM_3_VERTICES_RADIUS)}),
        Sub("&Help", {Cmd(ID_TIP_OF_THE_DAY), Sep(), Cmd(ID_HELP_CONTENTS),
                      Cmd(ID_HELP_QUICK_START), Cmd(ID_HELP_KEYBOARD_MOUSE), Cmd(ID_HELP_FAQ),
                      Sep(), Cmd(ID_HELP_CHECK_UPDATES), Sep(), Cmd(ID_APP_ABOUT)}),
    };
    return menu;
}

const std::vector<ToolbarSpec>& DefaultToolbars() {
    static const std::vector<ToolbarSpec> bars = {
        {59392,
         "Main",
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, 0,
          ID_EDIT_COPY_IMAGE},
         DockSide::kTop,
         0},
        {59396,
         "View Modes",
         {ID_TB_ZOOM_FIT, ID_VIEW_ZOOM_WINDOW, ID_VIEW_PREVIOUS, 0, ID_TB_DYNAMIC_SHADING, 0,
          ID_VIEW_MODEL_EXPLORER, ID_VIEW_TOGGLE_4_VIEWS, ID_VIEW_TOGGLE_2_VIEWS, ID_TB_AXIS, 0,
          ID_TB_GRID, ID_TB_GRID_STEP, 0, ID_TOGGLE_SPINNING},
         DockSide::kTop,
         59392},
        {59397,
         "Cross-Section",
         {ID_TB_XSECT_TOGGLE, 0, ID_TB_XSECT_FROM_2_POINTS, ID_XSECT_FROM_3_VERTICES, ID_XSECT_YZ,
          ID_XSECT_XZ, ID_XSECT_XY, ID_TB_XSECT_SET_PLANE, 0, ID_XSECT_TRANSPARENT,
          ID_TB_XSECT_FLIP, ID_TB_XSECT_REFERENCE_FRAME},
         DockSide::kTop,
         59396},
        {59398,
         "Markup",
         {ID_MARKUP_VISIBLE, ID_MARKUP_DELETE_ALL, 0, ID_NOTE_TO_VERTEX, ID_NOTE_TO_EDGE,
          ID_NOTE_FREEHAND},
         DockSide::kTop,
         59397},
        {59399,
         "Measure",
         {ID_MEASURE_2_POINTS, ID_MEASURE_VERTEX, ID_MEASURE_STRAIGHT_EDGE, ID_MEASURE_2_VERTICES,
          ID_MEASURE_ANGLE, ID_MEASURE_ARC_EDGE, ID_MEASURE_3_VERTICES_RADIUS, 0,
          ID_MEASURE_SCENE_EXTENT},
         DockSide::kTop,
         0},
        {59400,
         "Dimensions",
         {ID_DIM_VISIBLE, ID_DIM_DELETE_ALL, 0, ID_DIM_VERTEX, ID_DIM_STRAIGHT_EDGE,
          ID_DIM_DISTANCE, ID_DIM_DISTANCE_X, ID_DIM_DISTANCE_Y, ID_DIM_DISTANCE_Z, ID_DIM_ANGLE,
          ID_DIM_ARC_EDGE, ID_DIM_3_VERTICES_RADIUS},
         DockSide::kTop,
         59399},
        {kRenderModeToolbarId,
         "Render Mode",
         {ID_MODEL_RENDER_WIRE_FRAME, ID_MODEL_RENDER_TRIANGLE_MESH, ID_MODEL_RENDER_FLAT,
          ID_MODEL_RENDER_SMOOTH, ID_MODEL_RENDER_SMOOTH_EDGES, ID_MODEL_RENDER_HIDDEN_LINES},
         DockSide::kTop,
         59400},
        {59402,
         "Camera Position",
         {ID_CAMERA_ROTATE_UP_RIGHT, ID_CAMERA_ROTATE_UP_LEFT, ID_CAMERA_ROTATE_PLANE_UP,
          ID_CAMERA_ROTATE_PLANE_DOWN, 0, ID_CAMERA_PAN_X_PLUS, ID_CAMERA_PAN_X_MINUS,
          ID_CAMERA_PAN_Y_PLUS, ID_CAMERA_PAN_Y_MINUS, 0, ID_CAMERA_ZOOM_IN, ID_CAMERA_ZOOM_OUT},
         DockSide::kRight,
         0},
    };
    return bars;
}

std::string PlainMenuText(const char* menuText) {
    std::string plain;
    for (const char* p = menuText; p && *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            ++p; // "&&" is one '&'
        }
        plain += *p;
    }
    return plain;
}
