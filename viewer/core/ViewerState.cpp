// The viewer's process-wide values and their program-start values.
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"

#include <algorithm>
#include <type_traits>

float g_BackgroundColor[3];
float g_fPointTolerance;
float g_fThresholdAngle;
int g_bAlwaysFitOnRead;
int g_bInvertWheelZoom;
int g_bVerticesVisibleOnPicking;
int g_bAutoSwitchTopView;
int g_nNumberOfDigits;
int g_nUnitOfMeasure;
std::string g_szLogFilesDir;
int g_nVolumePrecision;
int g_nFrequencyUpdates;
int g_bDynamicShading;
int g_bAxisVisible;
int g_bGridVisible;
float g_fGridStep;
int g_bCapCrossSections;
int g_bShapeLighting;
int g_bQuietGrid = 1;
int g_bLineWeights = 1;
int g_bLighterWhileTurning = 1;
int g_bContrastingEdges = 1;
float g_fPrintLabelHeightMm = kDefaultPrintLabelHeightMm;
std::string g_strUserName;
std::string g_strLastFileOpenDir;
std::string g_strLastFileSaveDir;

SharedCamera g_SharedCamera;

int g_bCrossSection;
double g_dXSectNormal[3];
double g_dXSectPoint[3];
double g_dXSectSlider;
double g_dXSectOffset;
double g_dXSectDirection;
int g_bTransparentXSection;
int g_bXSectFrom2Points;
int g_bXSectReferenceFrame;

int g_nInteractionMode;
int g_nSavedInteractionMode;
int g_bPickingActive;
float g_PickedPoint1[3];
float g_PickedPoint2[3];
float g_PickedPoint3[3];
float g_PickedPoint4[3];
EdgeJob g_EdgeJob;
EdgeDimensionStep g_StraightEdgeDimensionStep;
EdgeDimensionStep g_ArcEdgeDimensionStep;
int g_bDimensionsVisible;
int g_bMarkupsVisible;

int g_nNextDimensionNumber;
int g_nDocumentVersion;

int g_bRenderingOffscreen;
int g_bEmbedded;
int g_bRenderingForExport;
int g_nOffscreenWidth;
double g_dOffscreenPixelsPerMm;
double g_dOffscreenLabelScale;
int g_nOffscreenHeight;

// Every value above, for ViewerStateCopy: a value added above belongs here too.
// clang-format off
#define KX_VIEWER_STATE_VALUES(X) \
    X(g_BackgroundColor) \
    X(g_fPointTolerance) \
    X(g_fThresholdAngle) \
    X(g_bAlwaysFitOnRead) \
    X(g_bInvertWheelZoom) \
    X(g_bVerticesVisibleOnPicking) \
    X(g_bAutoSwitchTopView) \
    X(g_nNumberOfDigits) \
    X(g_nUnitOfMeasure) \
    X(g_szLogFilesDir) \
    X(g_nVolumePrecision) \
    X(g_nFrequencyUpdates) \
    X(g_bDynamicShading) \
    X(g_bAxisVisible) \
    X(g_bGridVisible) \
    X(g_fGridStep) \
    X(g_bCapCrossSections) \
    X(g_bShapeLighting) \
    X(g_bQuietGrid) \
    X(g_bLineWeights) \
    X(g_bLighterWhileTurning) \
    X(g_bContrastingEdges) \
    X(g_fPrintLabelHeightMm) \
    X(g_strUserName) \
    X(g_strLastFileOpenDir) \
    X(g_strLastFileSaveDir) \
    X(g_SharedCamera) \
    X(g_bCrossSection) \
    X(g_dXSectNormal) \
    X(g_dXSectPoint) \
    X(g_dXSectSlider) \
    X(g_dXSectOffset) \
    X(g_dXSectDirection) \
    X(g_bTransparentXSection) \
    X(g_bXSectFrom2Points) \
    X(g_bXSectReferenceFrame) \
    X(g_nInteractionMode) \
    X(g_nSavedInteractionMode) \
    X(g_bPickingActive) \
    X(g_PickedPoint1) \
    X(g_PickedPoint2) \
    X(g_PickedPoint3) \
    X(g_PickedPoint4) \
    X(g_EdgeJob) \
    X(g_StraightEdgeDimensionStep) \
    X(g_ArcEdgeDimensionStep) \
    X(g_bDimensionsVisible) \
    X(g_bMarkupsVisible) \
    X(g_nNextDimensionNumber) \
    X(g_nDocumentVersion) \
    X(g_bRenderingOffscreen) \
    X(g_bEmbedded) \
    X(g_bRenderingForExport) \
    X(g_nOffscreenWidth) \
    X(g_dOffscreenPixelsPerMm) \
    X(g_dOffscreenLabelScale) \
    X(g_nOffscreenHeight)
// clang-format on

namespace {

template <class T> void CopyValue(T& to, const T& from) {
    to = from;
}
template <class T, size_t N> void CopyValue(T (&to)[N], const T (&from)[N]) {
    std::copy(from, from + N, to);
}

} // namespace

struct ViewerStateCopy::Values {
#define KX_VIEWER_STATE_MEMBER(name) std::remove_reference_t<decltype(::name)> name;
    KX_VIEWER_STATE_VALUES(KX_VIEWER_STATE_MEMBER)
#undef KX_VIEWER_STATE_MEMBER
};

ViewerStateCopy::ViewerStateCopy() : values_(std::make_unique<Values>()) {
#define KX_VIEWER_STATE_TAKE(name) CopyValue(values_->name, ::name);
    KX_VIEWER_STATE_VALUES(KX_VIEWER_STATE_TAKE)
#undef KX_VIEWER_STATE_TAKE
}

ViewerStateCopy::~ViewerStateCopy() = default;

void ViewerStateCopy::Restore() const {
#define KX_VIEWER_STATE_PUT(name) CopyValue(::name, values_->name);
    KX_VIEWER_STATE_VALUES(KX_VIEWER_STATE_PUT)
#undef KX_VIEWER_STATE_PUT
}

bool IsMeasuringMode() {
    switch (g_nInteractionMode) {
    case MODE_DIST2V_FIRST:
    case MODE_DIST2V_SECOND:
    case MODE_VERTEX_COORD:
    case MODE_DIST2P:
    case MODE_ANGLE_THIRD:
    case MODE_ANGLE_SECOND:
    case MODE_ANGLE_FIRST:
    case MODE_RADIUS_FIRST:
    case MODE_RADIUS_SECOND:
    case MODE_RADIUS_THIRD:
    case MODE_SCENE_EXTENT:
        return true;
    default:
        return EdgeMeasureRuns();
    }
}

void ResetViewerState() {
    // The built-in values the settings read replaces (the table's defaults where it has one).
    g_BackgroundColor[0] = 0.2f;
    g_BackgroundColor[1] = 0.2f;
    g_BackgroundColor[2] = 0.45f;
    g_fPointTolerance = 0.00001f;
    g_fThresholdAngle = 40.0f;
    g_bAlwaysFitOnRead = 0;
    g_bInvertWheelZoom = 0;
    g_bVerticesVisibleOnPicking = 1;
    g_bAutoSwitchTopView = 1;
    g_nNumberOfDigits = 2;
    g_nUnitOfMeasure = 0;
    g_szLogFilesDir.clear();
    g_nVolumePrecision = 0;
    g_nFrequencyUpdates = 1;
    g_bDynamicShading = 1;
    g_bAxisVisible = 0;
    g_bGridVisible = 1;
    g_fGridStep = 10.0f;
    g_bCapCrossSections = 1;
    g_bShapeLighting = 1;
    g_bQuietGrid = 1;
    g_bLineWeights = 1;
    g_bLighterWhileTurning = 1;
    g_bContrastingEdges = 1;
    g_fPrintLabelHeightMm = kDefaultPrintLabelHeightMm;
    g_strUserName.clear();
    g_strLastFileOpenDir.clear();
    g_strLastFileSaveDir.clear();

    g_SharedCamera = SharedCamera{{0, 0, 0}, 45, 45, 30, {0, 0, 1}, 0, 0, kViewPerspective};

    g_bCrossSection = 0;
    g_dXSectNormal[0] = 0;
    g_dXSectNormal[1] = 0;
    g_dXSectNormal[2] = 1;
    g_dXSectPoint[0] = g_dXSectPoint[1] = g_dXSectPoint[2] = 0;
    g_dXSectSlider = 0;
    g_dXSectOffset = 0;
    g_dXSectDirection = 1.0;
    g_bTransparentXSection = 0;
    g_bXSectFrom2Points = 0;
    g_bXSectReferenceFrame = 0;

    g_nInteractionMode = MODE_NONE;
    g_nSavedInteractionMode = MODE_NONE;
    g_bPickingActive = 0;
    for (float* point : {g_PickedPoint1, g_PickedPoint2, g_PickedPoint3, g_PickedPoint4})
        point[0] = point[1] = point[2] = 0;
    g_StraightEdgeDimensionStep = EdgeDimensionStep::kEdge;
    g_ArcEdgeDimensionStep = EdgeDimensionStep::kEdge;
    g_EdgeJob = EdgeJob::kNone;
    g_bDimensionsVisible = 1;
    g_bMarkupsVisible = 1;

    g_nNextDimensionNumber = 1;
    g_nDocumentVersion = 4;

    g_bRenderingOffscreen = 0;
    g_bRenderingForExport = 0;
    g_nOffscreenWidth = 0;
    g_dOffscreenPixelsPerMm = 0;
    g_dOffscreenLabelScale = 0;
    g_nOffscreenHeight = 0;
    g_bEmbedded = 0;
}

namespace {
// The values are in place before any other code of the program runs.
const bool kInitialised = (ResetViewerState(), true);
} // namespace

void EndEdgeJob() {
    g_EdgeJob = EdgeJob::kNone;
}

bool EdgeMeasureRuns() {
    return g_EdgeJob == EdgeJob::kMeasureStraightEdge || g_EdgeJob == EdgeJob::kMeasureArcEdge;
}

bool EdgeDimensionRuns() {
    return g_EdgeJob == EdgeJob::kDimensionStraightEdge || g_EdgeJob == EdgeJob::kDimensionArcEdge;
}

void ShiftedCrossSectionPoint(double out[3]) {
    const double k = g_dXSectOffset * g_dXSectDirection;
    for (int i = 0; i < 3; ++i)
        out[i] = g_dXSectPoint[i] + g_dXSectNormal[i] * k;
}
