// Registering the translators at a window's start and before a batch run, so a first run of
// either finds them: every shared library in the program folder's
// Translators folder is loaded with local symbols and its Kalvex-specific registration export
// called; a library without that export is loaded, skipped and freed, so no other library of
// that folder runs code of its own beyond its loader's. What an export did is kept as a record
// (TranslatorRecord.h); while the library is unchanged and the registry answers the record's
// calls as before, a start replays the record instead of loading the library, which leaves the
// registry as the export would. A replayed record is held against the library's own
// registration once the program has loaded the library for use, and rewritten where they differ.
#pragma once

#include <string>
#include <vector>

extern const char* const kTranslatorRegistrationExport; // "KxRegisterTranslator"
extern const char* const kTranslatorsNotFoundMessage;

struct TranslatorRegistrationResult {
    bool folderFound = false;
    std::vector<std::string> registered; // file names whose export was called
    std::vector<std::string> skipped;    // did not load, or have no export
};

// Registers the translators of `folder` (file names ending in ".so", in name order). An
// existing folder without any library gives the "not found" message (title "Kalvex"); a
// missing folder gives none.
TranslatorRegistrationResult RegisterTranslators(const std::string& folder);

// Holds each record the last RegisterTranslators replayed against its library's own
// registration, for the libraries the process has loaded by now (an import, the file filter,
// the update check): the export runs inside a write group while its calls are recorded; the
// same calls with the same answers write nothing, other ones are written and kept as the
// library's record. Each replayed record is checked once. Returns the file names whose record
// was rewritten.
std::vector<std::string> CheckReplayedTranslators();
// Whether a replayed record waits for its library to be loaded.
bool ReplayedTranslatorsUnchecked();
