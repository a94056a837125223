// The Options dialog's OK step as a pure function: the settings as they were when the dialog
// opened and the values the dialog holds give the settings to store, the Environment values to
// write (in the order they are written) and whether the views are redrawn. Options.cpp carries
// the result out.
#pragma once

#include "viewer/core/ViewLooks.h"

#include <string>
#include <vector>

// The settings the dialog edits. `userName` is Windows-1252 as g_strUserName holds it;
// `logFilesDir` is a UTF-8 folder.
struct OptionsValues {
    float pointTolerance = 0;
    float thresholdAngle = 0;
    int alwaysFitOnRead = 0;
    int autoSwitchTopView = 0;
    int verticesVisibleOnPicking = 0;
    int invertWheelZoom = 0;
    int capCrossSections = 1;
    int shapeLighting = 1; // faces lit by a key and a fill light (0: one light along the view)
    std::string logFilesDir;
    int unitOfMeasure = 0;   // 0 mm, 1 inch
    int numberOfDigits = 2;  // 1..4
    int volumePrecision = 0; // 0..2
    int frequencyUpdates = 1;
    std::string userName;
    int quietGrid = 1;           // the grid steps back behind the model
    int lineWeights = 1;         // drawings' lines as wide as their lineweights
    int lighterWhileTurning = 1; // the model's lighter form while a slow pane turns
    int contrastingEdges = 1;    // shaded parts' edges contrast with the part (0: brightened)
    // The printed labels' cap height in millimetres.
    float printLabelHeight = kDefaultPrintLabelHeightMm;
};

// One Environment value to write: its name and its text (UTF-8).
struct SettingWrite {
    std::string name;
    std::string text;
    bool operator==(const SettingWrite&) const = default;
};

struct OptionsApplied {
    OptionsValues values;               // what the settings variables become
    std::vector<SettingWrite> writes;   // in the order they are written
    bool thresholdAngleChanged = false; // the scene's root takes the new angle
    bool redraw = false;
};

// The OK step. `before` holds the settings when the dialog opened (the unit as it was before
// any click on the unit buttons), `dialog` what the dialog holds now.
OptionsApplied ApplyOptions(const OptionsValues& before, const OptionsValues& dialog);

// The settings variables now, and storing the values back into them.
OptionsValues CurrentOptions();
void StoreOptions(const OptionsValues& values);

// The ranges OK checks before anything is applied.
constexpr float kMinPointTolerance = 0.00000001f;
constexpr float kMaxPointTolerance = 10.0f;
constexpr float kMinThresholdAngle = 0.001f;
constexpr float kMaxThresholdAngle = 120.0f;
constexpr int kMaxUserNameLength = 50;
