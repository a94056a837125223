// The dimensions' popup menus: the sub-menus of menu resource 130 that belong to the kinds.
#include "viewer/document/FKalvexDimension.h"

#include "viewer/core/ViewerState.h"

namespace {

// A kind's menu as stored; only the first count of the nine slots are shown.
struct MenuTemplate {
    const char* name;
    DimensionMenuItem items[9];
    int count;
};

// Positions 2 to 5 of menu 130 (0 and 1 belong to the view and the notes).
const MenuTemplate kMenus[4] = {
    {"RButtonDistanceDimMenu",
     {{32947, "Distance Dimension", true},
      {0, "", true},
      {32950, "Move Dimension", true},
      {ID_DIMENSION_CROSS_SECTION, "Disable Cross-Section", true},
      {32773, "Focus", true},
      {0, "", true},
      {32948, "Delete", true}},
     7},
    {"RButtonVertexDimMenu",
     {{32954, "Vertex Dimension", true},
      {0, "", true},
      {32951, "Move Dimension", true},
      {ID_DIMENSION_CROSS_SECTION, "Disable Cross-Section", true},
      {32773, "Focus", true},
      {0, "", true},
      {32952, "Delete", true}},
     7},
    {"RButtonAngleDimMenu",
     {{32953, "Angle Dimension", true},
      {0, "", true},
      {32955, "Move Dimension", true},
      {ID_DIMENSION_CROSS_SECTION, "Disable Cross-Section", true},
      {32773, "Focus", true},
      {0, "", true},
      {32956, "Delete", true}},
     7},
    {"RButtonArcDimMenu",
     {{32953, "3 Vertices Radius Dimension", true},
      {0, "", true},
      {32961, "Move Dimension", true},
      {32963, "Flip", true},
      {ID_DIMENSION_CROSS_SECTION, "Disable Cross-Section", true},
      {32773, "Focus", true},
      {0, "", true},
      {32962, "Delete", true}},
     8},
};

} // namespace

DimensionMenu FKalvexDimension::GetContextMenu() const {
    const int position = ContextMenuPosition();
    // ContextMenuPosition must return 2 to 5, which picks template 0 to 3; the arc kind's 5 picks
    // RButtonArcDimMenu.
    const MenuTemplate& t = kMenus[position - 2];
    // The entries are copied out, so the patching below never changes the shared table.
    DimensionMenu menu{position, t.name, {t.items, t.items + t.count}};
    for (DimensionMenuItem& item : menu.items) {
        // Only the cross-section entry depends on state; every other entry keeps its template text
        // and enabled flag.
        if (item.id != ID_DIMENSION_CROSS_SECTION)
            continue;
        // The text follows this dimension's own clip flag and the enabled flag follows the global
        // cross-section switch, so the template's "Disable" text is replaced either way.
        item.text = m_bClipByCrossSection == 1 ? "Disable Cross-Section" : "Enable Cross-Section";
        item.enabled = g_bCrossSection != 0;
    }
    return menu;
}
