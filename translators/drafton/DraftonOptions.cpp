// Reading and writing the translator's options in the registry.
#include "translators/drafton/DraftonOptions.h"

#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"

#include <climits>
#include <string>

const char kTranslatorsKey[] = "Kalvex30.Translators";
const char kDraftonOptionKey[] = "Kalvex30.Translators\\DraftonOption";

// Works like atoi with a ceiling: leading whitespace and one sign are skipped, digits are read up
// to the first other character, and the size stops at INT_MAX. "  -42mm" gives -42, "" or "abc"
// gives 0, "99999999999" gives 2147483647, and its negative gives -2147483647.
int ParseOptionNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

bool ParseOptionFlag(const std::string& text) {
    // Only the exact text "0" is false; "", "00" and " 0" are all true.
    return text != "0";
}

DraftonOptions ReadDraftonOptions(size_t maxChars) {
    DraftonOptions options;
    kx::RegKeyHolder key;
    // With no options key every field keeps its default from DraftonOptions, and each missing
    // value does the same.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kDraftonOptionKey, key.out()) != ERROR_SUCCESS)
        return options;
    auto read = [&](const char* name, std::string* text) {
        if (RegGetString(key.get(), name, text) != ERROR_SUCCESS)
            return false;
        // Each text is cut to maxChars before it is parsed, so a long run of digits is read only
        // up to that length.
        if (text->size() > maxChars)
            text->resize(maxChars);
        return true;
    };
    std::string text;
    if (read("Precision", &text))
        options.precision = ParseOptionNumber(text);
    if (read("UnitMeasure", &text))
        options.unitMeasure = ParseOptionNumber(text);
    if (read("ReadAllBlock", &text))
        options.readAllBlock = ParseOptionFlag(text);
    if (read("FileExt", &text))
        options.fileExt = text;
    return options;
}

void WriteDraftonOptions(const DraftonOptions& options) {
    kx::RegKeyHolder key;
    // Nothing is written while the key does not exist. FileExt is never written here, and the
    // three values are committed as one group.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kDraftonOptionKey, key.out()) != ERROR_SUCCESS)
        return;
    RegWriteGroup group;
    RegSetString(key.get(), "UnitMeasure", std::to_string(options.unitMeasure));
    RegSetString(key.get(), "Precision", std::to_string(options.precision));
    RegSetString(key.get(), "ReadAllBlock", options.readAllBlock ? "1" : "0");
    group.Commit();
}

void WriteDefaultDraftonOptions() {
    // An existing key is kept as it is, even one that lacks some values, so registering again
    // keeps the options already set.
    if (kx::RegKeyHolder existing;
        RegOpenKeyEx(HKEY_CLASSES_ROOT, kDraftonOptionKey, existing.out()) == ERROR_SUCCESS)
        return;
    RegWriteGroup group;
    kx::RegKeyHolder key;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, kDraftonOptionKey, key.out()) != ERROR_SUCCESS)
        return;
    const DraftonOptions defaults;
    RegSetString(key.get(), "FileExt", defaults.fileExt);
    RegSetString(key.get(), "Precision", std::to_string(defaults.precision));
    RegSetString(key.get(), "UnitMeasure", std::to_string(defaults.unitMeasure));
    RegSetString(key.get(), "ReadAllBlock", defaults.readAllBlock ? "1" : "0");
    group.Commit();
}
