// The per-user settings: string values under the Environment key of HKEY_CURRENT_USER
// (kEnvironmentKey, through the registry layer), the start-up read that fills the settings
// variables of ViewerState.h, and the framework profile (recent files, tips) in an INI file.
//
// Texts passed to and from the Environment key are UTF-8 (the registry's encoding);
// g_strUserName holds Windows-1252 (it is stamped into the document's records). Numbers are read
// and written in the C locale whatever the user's locale.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern const char* const kEnvironmentKey;

// Stores `text` as the named value (creating the key); registry failures are not reported.
void WriteEnvironmentString(const char* valueName, const std::string& text);
// The stored text, or `defaultText` when the key or value cannot be read.
std::string ReadEnvironmentString(const char* valueName, const std::string& defaultText);
// The stored text parsed as "%d" parses it, or `defaultValue` when it cannot be read or parsed.
int ReadEnvironmentInt(const char* valueName, int defaultValue);

// Fills every settings variable in the start-up order, with the table's defaults where a value
// is absent, malformed or out of range.
void ReadSettings();

// Writers used by the commands that change a setting: each keeps the stored form of the table.
void WriteEnvironmentFloat(const char* valueName, double value); // "%f"
void WriteEnvironmentInt(const char* valueName, int value);      // "%d"
void WriteBackgroundColor();                                     // all three components

// "%d" and "%f" as sscanf reads them in the C locale (leading blanks, a sign, trailing text
// ignored); nothing when no number starts the text or the value is not finite or not an int.
std::optional<int> ParseDecimalInt(const std::string& text);
std::optional<double> ParseDecimalFloat(const std::string& text);
// "%f" in the C locale ("0.000010").
std::string FormatFixed6(double value);

// The logged-on user's name (UTF-8, at most 511 bytes), empty when the system has none.
std::string SystemUserName();

// Total physical memory in bytes; a test may replace the probe (an empty function restores it).
using PhysicalMemoryProbe = std::function<uint64_t()>;
PhysicalMemoryProbe SetPhysicalMemoryProbe(PhysicalMemoryProbe probe);
uint64_t PhysicalMemoryBytes();

// The framework's application profile: an INI file, $XDG_CONFIG_HOME/kalvex/Kalvex.ini
// (~/.config when unset). Values are UTF-8 text.
std::string ProfilePath();
std::string GetProfileString(const char* section, const char* entry, const std::string& def);
void WriteProfileString(const char* section, const char* entry, const std::string& value);
// Several entries of one section through one reading of the profile (and, for writing, one
// flush of it): a list costs one access to the file, not one per entry.
std::vector<std::string> GetProfileStrings(const char* section,
                                           const std::vector<std::string>& entries,
                                           const std::string& def);
void WriteProfileStrings(const char* section,
                         const std::vector<std::pair<std::string, std::string>>& values);
