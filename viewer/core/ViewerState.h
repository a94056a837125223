// The viewer's process-wide values: the settings variables, the shared camera, the cross-section
// state, the interaction mode and picking flag, the next dimension number, the document version
// and the off-screen flags. Each is one variable, named as the rest of the viewer uses it;
// ResetViewerState puts every one back to its program-start value (tests call it in SetUp).
//
// g_strUserName is Windows-1252, as the document's records hold it; the folders are UTF-8 file
// system paths.
#pragma once

#include "viewer/core/InteractionMode.h"

#include <memory>
#include <string>

// The camera of the view drawn last; the document saves target, angles, distance and up.
struct SharedCamera {
    double target[3];
    double azimuth;   // degrees
    double elevation; // degrees
    double distance;
    double up[3];
    double viewportWidth;
    double viewportHeight;
    int viewType; // ViewType
};

// ViewType of the panes and stored views.
enum ViewType : int {
    kViewPerspective = 0,
    kViewTop = 1,
    kViewFront = 2,
    kViewRight = 3,
    kViewIso = 4,
    kViewCrossSection = 5,
    kViewBottom = 6,
    kViewBack = 7,
    kViewLeft = 8,
};

// Settings (filled from the Environment key at start, written back by the commands).
extern float g_BackgroundColor[3];
extern float g_fPointTolerance;
extern float g_fThresholdAngle;
extern int g_bAlwaysFitOnRead;
extern int g_bVerticesVisibleOnPicking;
extern int g_bAutoSwitchTopView;
extern int g_bInvertWheelZoom; // 1: the wheel turned away from the user zooms out
extern int g_nNumberOfDigits;  // 1..4
extern int g_nUnitOfMeasure;   // 0 mm, 1 inch
extern std::string g_szLogFilesDir;
extern int g_nVolumePrecision;  // 0..2
extern int g_nFrequencyUpdates; // 0..2
extern int g_bDynamicShading;
extern int g_bAxisVisible;
extern int g_bGridVisible;
extern float g_fGridStep;
// Cut solids are capped (the cut face filled and hatched); 0 shows them hollow, outline only.
extern int g_bCapCrossSections;
// 1: faces lit by a key and a fill light set off the view direction; 0: by one light along it.
extern int g_bShapeLighting;
extern std::string g_strUserName;
extern std::string g_strLastFileOpenDir;
extern std::string g_strLastFileSaveDir;

// Camera shared by the views and the document.
extern SharedCamera g_SharedCamera;

// CrossSectionState.
extern int g_bCrossSection;
extern double g_dXSectNormal[3];
extern double g_dXSectPoint[3]; // before the slider shift
extern double g_dXSectSlider;
extern double g_dXSectOffset;
extern double g_dXSectDirection; // +1 or -1
extern int g_bTransparentXSection;
extern int g_bXSectFrom2Points;
extern int g_bXSectReferenceFrame; // draw the section's reference frame

// Interaction (the mode values are in core/InteractionMode.h).
extern int g_nInteractionMode;
extern int g_nSavedInteractionMode; // the mode a Zoom Window or Re-Center interrupted
extern int g_bPickingActive;        // 1 while vertices are being picked
// The points picked so far (x, y, z in model millimetres); the edge hover writes them too: a
// segment's start and end into 1 and 2; an arc's first point into 1, its last into 2, its centre
// into 3 and its point at index count / 3 into 4.
extern float g_PickedPoint1[3];
extern float g_PickedPoint2[3];
extern float g_PickedPoint3[3];
extern float g_PickedPoint4[3];
// The edge jobs: a click on a hovered edge measures or dimensions it. One runs at a time, beside
// the mode (their commands leave it at MODE_NONE); its step in progress says what the mouse does
// (core/PickingJobs.h).
enum class EdgeJob {
    kNone,
    kMeasureStraightEdge,
    kMeasureArcEdge,
    kDimensionStraightEdge,
    kDimensionArcEdge,
};
extern EdgeJob g_EdgeJob;
// The step each edge dimension is at: waiting for its edge, or for its label's position. A
// dimension keeps its step while another job runs, and goes on from it when it runs again.
enum class EdgeDimensionStep { kEdge, kLabel };
extern EdgeDimensionStep g_StraightEdgeDimensionStep;
extern EdgeDimensionStep g_ArcEdgeDimensionStep;
// No edge job runs.
void EndEdgeJob();
// An edge measure runs; an edge dimension runs.
bool EdgeMeasureRuns();
bool EdgeDimensionRuns();
extern int g_bDimensionsVisible;
extern int g_bMarkupsVisible; // note labels shown

// Dimensions and documents.
extern int g_nNextDimensionNumber;
extern int g_nDocumentVersion;

// Off-screen rendering (printing, picture export, the embedded picture).
extern int g_bRenderingOffscreen;
extern int g_bRenderingForExport;
extern int g_nOffscreenWidth;
extern int g_nOffscreenHeight;
// The off-screen picture's pixels per millimetre on the page it is printed on; 0 for every other
// picture, which keeps the screen's.
extern double g_dOffscreenPixelsPerMm;
// How many times their size on the screen the note and dimension labels are drawn in the
// picture under way; 0 (or 1) for the screen's size.
extern double g_dOffscreenLabelScale;

// 1 when a container started the program for embedding (the application's m_bEmbedded, read
// here by the document and the views): no folder settings, no status or Model Explorer calls,
// annotation objects kept when a document goes, imports keep their path name.
extern int g_bEmbedded;

// A measurement runs: the mode is one of the measuring steps (1, 2, 3, 4, 8, 9, 10, 12, 13, 14,
// 18) or an edge measure runs.
bool IsMeasuringMode();

// Every value above back to its program-start value.
void ResetViewerState();

// Every value above as it was when the copy was taken, to be put back later: a process that
// converts drawing after drawing gives each one the values it had before the first.
class ViewerStateCopy {
public:
    ViewerStateCopy();
    ~ViewerStateCopy();
    ViewerStateCopy(const ViewerStateCopy&) = delete;
    ViewerStateCopy& operator=(const ViewerStateCopy&) = delete;
    void Restore() const;

private:
    struct Values;
    std::unique_ptr<Values> values_;
};

// The shifted cross-section plane point: g_dXSectPoint + g_dXSectNormal * offset * direction.
void ShiftedCrossSectionPoint(double out[3]);
