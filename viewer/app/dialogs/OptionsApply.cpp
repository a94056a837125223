// The Options dialog's OK step.
#include "viewer/app/dialogs/OptionsApply.h"
#include "viewer/app/dialogs/ParameterCheck.h"

#include "viewer/core/Settings.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "platform/text/Encoding.h"

#include <utility>

// The result starts as a copy of `before`, and each field then takes the dialog's value. The
// fields copied under a condition differ only in whether they add a write or a redraw: when
// unchanged, they already equal `before`.
OptionsApplied ApplyOptions(const OptionsValues& before, const OptionsValues& dialog) {
    OptionsApplied out;
    out.values = before;
    OptionsValues& v = out.values;
    bool redraw = false;

    v.pointTolerance = dialog.pointTolerance;
    // A changed angle both flags the scene's root and forces a redraw. The angle is still written
    // as NLA below on every OK, whether it changed or not.
    if (dialog.thresholdAngle != before.thresholdAngle) {
        v.thresholdAngle = dialog.thresholdAngle;
        out.thresholdAngleChanged = true;
        redraw = true;
    }
    v.alwaysFitOnRead = dialog.alwaysFitOnRead;
    v.autoSwitchTopView = dialog.autoSwitchTopView;
    v.frequencyUpdates = dialog.frequencyUpdates;
    v.volumePrecision = dialog.volumePrecision;
    v.verticesVisibleOnPicking = dialog.verticesVisibleOnPicking;
    v.invertWheelZoom = dialog.invertWheelZoom;
    v.capCrossSections = dialog.capCrossSections;
    v.shapeLighting = dialog.shapeLighting;
    v.logFilesDir = dialog.logFilesDir;
    v.unitOfMeasure = dialog.unitOfMeasure;

    // These eleven values are written on every OK, changed or not, in this order. The unit is
    // stored as "in" only for 1; any other value is stored as "mm".
    out.writes = {
        {"LogFilesDir", dialog.logFilesDir},
        {"VolumePrecision", std::to_string(dialog.volumePrecision)},
        {"FrequencyUpdates", std::to_string(dialog.frequencyUpdates)},
        // The shortest text that reads back as the same float: six decimals would store the
        // smallest tolerances the dialog takes as 0. "%f" texts stored before read as ever.
        {"SPT", ShortestNumberText(dialog.pointTolerance)},
        {"NLA", FormatFixed6(dialog.thresholdAngle)},
        {"AlwaysFitOnRead", std::to_string(dialog.alwaysFitOnRead)},
        {"VerticesVisibleOnPicking", std::to_string(dialog.verticesVisibleOnPicking)},
        {"AutoSwitchTopView", std::to_string(dialog.autoSwitchTopView)},
        {"UnitOfMeasure", dialog.unitOfMeasure == 1 ? "in" : "mm"},
        {"InvertWheelZoom", std::to_string(dialog.invertWheelZoom)},
        {"CapCrossSections", std::to_string(dialog.capCrossSections)},
    };

    // NumberOfDigits is written only when it changes, and it goes right after the fixed eleven.
    // For example, digits going from 2 to 3 makes it the twelfth write, before UserName. A change
    // also forces a redraw, which is why the other redraw tests are needed only in the else
    // branch.
    if (dialog.numberOfDigits != before.numberOfDigits) {
        v.numberOfDigits = dialog.numberOfDigits;
        out.writes.push_back({"NumberOfDigits", std::to_string(dialog.numberOfDigits)});
        redraw = true;
    } else {
        redraw = redraw || dialog.verticesVisibleOnPicking != before.verticesVisibleOnPicking ||
                 dialog.unitOfMeasure != before.unitOfMeasure ||
                 dialog.capCrossSections != before.capCrossSections;
    }

    // The member keeps the Windows-1252 name, while every write holds UTF-8, so only the written
    // text is converted.
    v.userName = dialog.userName;
    out.writes.push_back({"UserName", kx::Cp1252ToUtf8(dialog.userName)});
    out.writes.push_back({"ShapeLighting", std::to_string(dialog.shapeLighting)});
    // ShapeLighting is written on every OK, but a redraw follows only when it changed.
    redraw = redraw || dialog.shapeLighting != before.shapeLighting;
    // The looks of the picture: written and redrawn only when they change.
    const std::pair<const char*, int OptionsValues::*> looks[] = {
        {"QuietGrid", &OptionsValues::quietGrid},
        {"LineWeights", &OptionsValues::lineWeights},
        {"LighterWhileTurning", &OptionsValues::lighterWhileTurning},
        {"ContrastingEdgeColors", &OptionsValues::contrastingEdges},
    };
    // The pointer-to-member table lets one loop compare, store and write each look. For example,
    // quietGrid going from 1 to 0 writes {"QuietGrid", "FALSE"} and redraws; any nonzero value is
    // written as "TRUE".
    for (const auto& [name, field] : looks) {
        if (dialog.*field == before.*field)
            continue;
        v.*field = dialog.*field;
        out.writes.push_back({name, dialog.*field ? "TRUE" : "FALSE"});
        redraw = true;
    }
    // Only what is printed changes: no redraw.
    if (dialog.printLabelHeight != before.printLabelHeight) {
        // The comparison is exact float equality, so any change to the height, however small, is
        // written in the shortest text that reads back as the same float.
        v.printLabelHeight = dialog.printLabelHeight;
        out.writes.push_back({"PrintLabelHeight", ShortestNumberText(dialog.printLabelHeight)});
    }
    out.redraw = redraw;
    return out;
}

// Takes a snapshot of the 19 settings variables, one for each field of OptionsValues, to serve as
// ApplyOptions' `before`.
OptionsValues CurrentOptions() {
    OptionsValues v;
    v.pointTolerance = g_fPointTolerance;
    v.thresholdAngle = g_fThresholdAngle;
    v.alwaysFitOnRead = g_bAlwaysFitOnRead;
    v.autoSwitchTopView = g_bAutoSwitchTopView;
    v.verticesVisibleOnPicking = g_bVerticesVisibleOnPicking;
    v.invertWheelZoom = g_bInvertWheelZoom;
    v.capCrossSections = g_bCapCrossSections;
    v.shapeLighting = g_bShapeLighting;
    v.logFilesDir = g_szLogFilesDir;
    v.unitOfMeasure = g_nUnitOfMeasure;
    v.numberOfDigits = g_nNumberOfDigits;
    v.volumePrecision = g_nVolumePrecision;
    v.frequencyUpdates = g_nFrequencyUpdates;
    v.userName = g_strUserName;
    v.quietGrid = g_bQuietGrid;
    v.lineWeights = g_bLineWeights;
    v.lighterWhileTurning = g_bLighterWhileTurning;
    v.contrastingEdges = g_bContrastingEdges;
    v.printLabelHeight = g_fPrintLabelHeightMm;
    return v;
}

// Does the inverse of CurrentOptions, field for field. A field added to OptionsValues must be
// added to both functions, or it will not survive the round trip.
void StoreOptions(const OptionsValues& v) {
    g_fPointTolerance = v.pointTolerance;
    g_fThresholdAngle = v.thresholdAngle;
    g_bAlwaysFitOnRead = v.alwaysFitOnRead;
    g_bAutoSwitchTopView = v.autoSwitchTopView;
    g_bVerticesVisibleOnPicking = v.verticesVisibleOnPicking;
    g_bInvertWheelZoom = v.invertWheelZoom;
    g_bCapCrossSections = v.capCrossSections;
    g_bShapeLighting = v.shapeLighting;
    g_szLogFilesDir = v.logFilesDir;
    g_nUnitOfMeasure = v.unitOfMeasure;
    g_nNumberOfDigits = v.numberOfDigits;
    g_nVolumePrecision = v.volumePrecision;
    g_nFrequencyUpdates = v.frequencyUpdates;
    g_strUserName = v.userName;
    g_bQuietGrid = v.quietGrid;
    g_bLineWeights = v.lineWeights;
    g_bLighterWhileTurning = v.lighterWhileTurning;
    g_bContrastingEdges = v.contrastingEdges;
    g_fPrintLabelHeightMm = v.printLabelHeight;
}
