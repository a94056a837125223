// The translator's options as HKEY_CLASSES_ROOT\Kalvex30.Translators\TrelixOption keeps them:
// text values written with defaults at registration and changed by the Setup dialog.
#pragma once

#include <string>
#include <vector>

struct TrelixOptions {
    int precision = 1;            // 0 coarse, 1 medium, 2 fine: the deflection relative to a part
    double deflection = 0;        // millimetres; 0: relative to each part's size by `precision`
    int timeLimit = 600;          // seconds the reader may take; 0: no limit
    int triangleBudget = 4000000; // triangles per part before it is meshed coarser
};

extern const char kTrelixOptionKey[];

// The stored options; a missing key or value, or one out of range, keeps the default.
TrelixOptions ReadTrelixOptions();
void WriteTrelixOptions(const TrelixOptions& options);
// Registration: writes the defaults when the key is missing; existing options stay.
void WriteDefaultTrelixOptions();

// The reader's arguments for these options (after the program, before the file).
std::vector<std::string> ReaderArguments(const TrelixOptions& options);
