// The update list and what it says against the installed components. The list is plain text,
// one record per line: a key word, a decimal version, a word that is not used and a fourth
// word. "KALVEX" is the program, "NODARA" the scene graph, any other key a translator's class id
// in braces (the fourth word then names its file format).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ISceneGraph;

// The program's own version, compared with the list's "KALVEX" record.
constexpr uint32_t kProgramVersion = 4;
// Longer lines are not records: they are skipped whole.
constexpr size_t kMaxUpdateLineLength = 1024;

// A list naming more formats (or updates) than any installation could hold is no honest list:
// the result keeps this many "NEW Format" and this many "Update" lines, and says once that the
// rest was left out.
constexpr size_t kMaxUpdateListLines = 256;

struct UpdateRecord {
    std::string key;
    int32_t version = 0;
    std::string fourth; // the third word is not used
};

// A line's record: at least four blank-separated words, the second one a decimal number (a
// sign allowed, nothing after the digits); nothing otherwise. A trailing CR is ignored.
std::optional<UpdateRecord> ParseUpdateLine(std::string_view line);

// The result text: first a "NEW Format: <word>" line for every record of a class id that is not
// an installed translator, then CR LF, then "A newer Version of Kalvex is available!" at most
// once and an "Update: <description> Import" line for every installed translator older than
// its record, and, when lines were left out (kMaxUpdateListLines), one line saying so; every
// line ends with CR LF. The registry is read once and each translator created at most once. Only
// class ids registered under the translators' key are ever created. `sceneGraph` may be null (its
// record is then passed over).
std::string EvaluateUpdateList(std::string_view list, ISceneGraph* sceneGraph,
                               uint32_t programVersion = kProgramVersion);
