// Reading and writing the translator's options in the registry.
#include "translators/trelix/TrelixOptions.h"

#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <cstdio>

// Keeps four options as text values under this key of HKEY_CLASSES_ROOT. Reading parses each one
// and falls back to the default for any value that is missing, unparsable or out of range. Writing
// sets all four inside a RegWriteGroup committed after the last. Registration writes the defaults
// only when the key does not exist yet. ReaderArguments turns the options into the reader's flags,
// using the precision to index the tables below.
const char kTrelixOptionKey[] = "Kalvex30.Translators\\TrelixOption";

namespace {

// Relative deflection and angle (radians) per precision.
constexpr double kRelative[3] = {0.005, 0.002, 0.0005};
// Indexed by precision, which ReadTrelixOptions keeps in 0..2: precision 1 gives a relative
// deflection of 0.002 and an angle of 0.5.
constexpr double kAngle[3] = {0.8, 0.5, 0.25};

template <typename T> bool Parse(const std::string& text, T& out) {
    T value{};
    // The whole text must be a number: "12abc", " 12" or an empty string fails and leaves `out`
    // unchanged, so the caller's default stays.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

std::string Text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v); // the C locale throughout
    return buffer;
}

void WriteAll(HKEY key, const TrelixOptions& o) {
    RegSetString(key, "Precision", std::to_string(o.precision));
    RegSetString(key, "Deflection", Text(o.deflection));
    RegSetString(key, "TimeLimit", std::to_string(o.timeLimit));
    RegSetString(key, "TriangleBudget", std::to_string(o.triangleBudget));
}

} // namespace

TrelixOptions ReadTrelixOptions() {
    TrelixOptions o;
    const TrelixOptions defaults;
    kx::RegKeyHolder key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kTrelixOptionKey, key.out()) != ERROR_SUCCESS)
        return o;
    std::string text;
    if (RegGetString(key.get(), "Precision", &text) == ERROR_SUCCESS)
        Parse(text, o.precision);
    if (RegGetString(key.get(), "Deflection", &text) == ERROR_SUCCESS)
        Parse(text, o.deflection);
    if (RegGetString(key.get(), "TimeLimit", &text) == ERROR_SUCCESS)
        Parse(text, o.timeLimit);
    if (RegGetString(key.get(), "TriangleBudget", &text) == ERROR_SUCCESS)
        Parse(text, o.triangleBudget);
    // Parsing checks only the syntax, so the ranges are enforced here: a deflection of "nan" or
    // "-1" fails its test and becomes 0, and a budget of 500 becomes the default.
    if (o.precision < 0 || o.precision > 2)
        o.precision = defaults.precision;
    if (!(o.deflection >= 0 && o.deflection < 1e6))
        o.deflection = defaults.deflection;
    if (o.timeLimit < 0)
        o.timeLimit = defaults.timeLimit;
    if (o.triangleBudget < 1000)
        o.triangleBudget = defaults.triangleBudget;
    return o;
}

void WriteTrelixOptions(const TrelixOptions& options) {
    kx::RegKeyHolder key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kTrelixOptionKey, key.out()) != ERROR_SUCCESS)
        return;
    RegWriteGroup group;
    WriteAll(key.get(), options);
    group.Commit();
}

void WriteDefaultTrelixOptions() {
    if (kx::RegKeyHolder existing;
        RegOpenKeyEx(HKEY_CLASSES_ROOT, kTrelixOptionKey, existing.out()) == ERROR_SUCCESS)
        return;
    RegWriteGroup group;
    kx::RegKeyHolder key;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, kTrelixOptionKey, key.out()) != ERROR_SUCCESS)
        return;
    WriteAll(key.get(), TrelixOptions{});
    group.Commit();
}

std::vector<std::string> ReaderArguments(const TrelixOptions& o) {
    std::vector<std::string> args;
    // A positive deflection replaces the precision's relative one, but the angle still comes from
    // the precision: deflection 0 with precision 2 gives --relative 0.0005 --angle 0.25 --budget
    // 4000000.
    if (o.deflection > 0) {
        args.push_back("--absolute");
        args.push_back(Text(o.deflection));
    } else {
        args.push_back("--relative");
        args.push_back(Text(kRelative[o.precision]));
    }
    args.push_back("--angle");
    args.push_back(Text(kAngle[o.precision]));
    args.push_back("--budget");
    args.push_back(std::to_string(o.triangleBudget));
    return args;
}
