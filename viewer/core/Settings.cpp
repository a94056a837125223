// The settings store: Environment values, the start-up read and the application profile.
#include "viewer/core/Settings.h"

#include "viewer/core/ColorBytes.h"
#include "viewer/core/RegularFile.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"
#include "platform/text/Encoding.h"

#include <QSettings>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

const char* const kEnvironmentKey = "Software\\Velquor\\Kalvex30\\Environment";

void WriteEnvironmentString(const char* valueName, const std::string& text) {
    kx::RegKeyHolder key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kEnvironmentKey, key.out()) != ERROR_SUCCESS)
        return;
    RegSetString(key.get(), valueName, text);
}

static std::optional<std::string> QueryEnvironmentString(const char* valueName) {
    kx::RegKeyHolder key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kEnvironmentKey, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::string value;
    if (RegGetString(key.get(), valueName, &value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::string ReadEnvironmentString(const char* valueName, const std::string& defaultText) {
    return QueryEnvironmentString(valueName).value_or(defaultText);
}

int ReadEnvironmentInt(const char* valueName, int defaultValue) {
    const auto text = QueryEnvironmentString(valueName);
    if (!text)
        return defaultValue;
    return ParseDecimalInt(*text).value_or(defaultValue);
}

void WriteEnvironmentFloat(const char* valueName, double value) {
    WriteEnvironmentString(valueName, FormatFixed6(value));
}

void WriteEnvironmentInt(const char* valueName, int value) {
    WriteEnvironmentString(valueName, std::to_string(value));
}

void WriteBackgroundColor() {
    // One change of the hive for the three values.
    RegWriteGroup group;
    const ColorBytes bytes = ToColorBytes(g_BackgroundColor);
    WriteEnvironmentInt("BkgrndRed", bytes.red);
    WriteEnvironmentInt("BkgrndGreen", bytes.green);
    WriteEnvironmentInt("BkgrndBlue", bytes.blue);
    group.Commit();
}

// The start of a number as sscanf sees it: blanks skipped, then an optional sign.
static size_t SkipBlanks(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    return i;
}

std::optional<int> ParseDecimalInt(const std::string& text) {
    size_t i = SkipBlanks(text);
    if (i < text.size() && text[i] == '+')
        ++i;
    int value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes '-' but not '+'; "+-1" must not parse.
    if (first < last && *first == '-' && i > 0 && text[i - 1] == '+')
        return std::nullopt;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr == first)
        return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalFloat(const std::string& text) {
    size_t i = SkipBlanks(text);
    bool plus = false;
    if (i < text.size() && text[i] == '+') {
        plus = true;
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (plus && first < last && *first == '-')
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr == first || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatFixed6(double value) {
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0.000000");
}

std::string SystemUserName() {
    std::string name;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        name = pw->pw_name;
    else if (const char* env = std::getenv("USER"))
        name = env;
    if (name.size() > 511)
        name.resize(511);
    return name;
}

static uint64_t SystemPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

static PhysicalMemoryProbe& MemoryProbe() {
    static PhysicalMemoryProbe probe;
    return probe;
}

PhysicalMemoryProbe SetPhysicalMemoryProbe(PhysicalMemoryProbe probe) {
    PhysicalMemoryProbe old = std::move(MemoryProbe());
    MemoryProbe() = std::move(probe);
    return old;
}

uint64_t PhysicalMemoryBytes() {
    return MemoryProbe() ? MemoryProbe()() : SystemPhysicalMemory();
}

// The longest user name the Options dialog stores.
constexpr int kMaxUserNameChars = 50;

// A switch stored as "TRUE"/"FALSE": off only for exactly "FALSE".
static int ReadTrueFalse(const char* name, const char* def) {
    return ReadEnvironmentString(name, def) == "FALSE" ? 0 : 1;
}

// A "%f" value; a text that is no number, or a number outside lo..hi (the range the program
// itself would store), gives the default.
static float ReadFloatSetting(const char* name, float def, double lo, double hi) {
    const auto value = ParseDecimalFloat(ReadEnvironmentString(name, ""));
    return value && *value >= lo && *value <= hi ? static_cast<float>(*value) : def;
}

// A "0"/"1" switch; a text that is no number gives the default.
static int ReadZeroOne(const char* name, int def) {
    const auto value = ParseDecimalInt(ReadEnvironmentString(name, std::to_string(def)));
    return value ? (*value != 0 ? 1 : 0) : def;
}

// A number that indexes a table: anything outside lo..hi gives the default; a text that is no
// number reads 0 (then checked like any other value).
static int ReadIndexSetting(const char* name, int def, int lo, int hi) {
    const auto value = ParseDecimalInt(ReadEnvironmentString(name, std::to_string(def)));
    const int v = value.value_or(0);
    return v < lo || v > hi ? def : v;
}

void ReadSettings() {
    static const char* const names[3] = {"BkgrndRed", "BkgrndGreen", "BkgrndBlue"};
    for (int i = 0; i < 3; ++i) {
        const int component = ReadEnvironmentInt(names[i], -1);
        // A component outside 0..255 counts as absent, like one that is not a number.
        if (component >= 0 && component <= 255)
            g_BackgroundColor[i] = static_cast<float>(component) / 255.0f;
    }
    // The ranges the Options dialog accepts.
    g_fPointTolerance = ReadFloatSetting("SPT", 0.00001f, 0.00000001, 10.0);
    g_fThresholdAngle = ReadFloatSetting("NLA", 40.0f, 0.001, 120.0);
    g_bAlwaysFitOnRead = ReadZeroOne("AlwaysFitOnRead", 0);
    g_bVerticesVisibleOnPicking = ReadZeroOne("VerticesVisibleOnPicking", 1);
    g_bAutoSwitchTopView = ReadZeroOne("AutoSwitchTopView", 1);
    g_bInvertWheelZoom = ReadZeroOne("InvertWheelZoom", 0);
    g_bShapeLighting = ReadZeroOne("ShapeLighting", 1);
    // "NumberOfDigits" that is no number keeps the default rather than picking a format.
    {
        const auto digits = ParseDecimalInt(ReadEnvironmentString("NumberOfDigits", "2"));
        g_nNumberOfDigits = digits && *digits >= 1 && *digits <= 4 ? *digits : 2;
    }
    {
        const std::string unit = ReadEnvironmentString("UnitOfMeasure", "mm");
        g_nUnitOfMeasure = unit == "in" ? 1 : 0;
    }
    {
        const char* temp = std::getenv("TEMP");
        g_szLogFilesDir = ReadEnvironmentString("LogFilesDir", temp ? temp : ".");
    }
    g_nVolumePrecision = ReadIndexSetting("VolumePrecision", 0, 0, 2);
    g_nFrequencyUpdates = ReadIndexSetting("FrequencyUpdates", 1, 0, 2);
    g_bDynamicShading =
        ReadTrueFalse("DynamicShading", PhysicalMemoryBytes() > 67108864u ? "TRUE" : "FALSE");
    g_bAxisVisible = ReadTrueFalse("AxisVisible", "FALSE");
    g_bGridVisible = ReadTrueFalse("GridVisible", "TRUE");
    // A step of zero or less has no grid; one past a float's range no number.
    g_fGridStep = ReadFloatSetting("GridStep", 10.0f, 1e-6, 1e30);
    g_bCapCrossSections = ReadZeroOne("CapCrossSections", 1);
    g_bQuietGrid = ReadTrueFalse("QuietGrid", "TRUE");
    g_bLineWeights = ReadTrueFalse("LineWeights", "TRUE");
    g_bLighterWhileTurning = ReadTrueFalse("LighterWhileTurning", "TRUE");
    g_bContrastingEdges = ReadTrueFalse("ContrastingEdgeColors", "TRUE");
    g_fPrintLabelHeightMm = ReadFloatSetting("PrintLabelHeight", kDefaultPrintLabelHeightMm,
                                             kMinPrintLabelHeightMm, kMaxPrintLabelHeightMm);
    // At most the 50 characters the Options dialog takes; notes and logs carry the name.
    g_strUserName =
        kx::Utf8ToCp1252(QString::fromStdString(ReadEnvironmentString("UserName", SystemUserName()))
                             .left(kMaxUserNameChars)
                             .toStdString());
}

std::string ProfilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/kalvex/Kalvex.ini";
}

// A profile that is a FIFO, folder or device is left alone: opening a FIFO would hold the
// program until some writer came. A missing one is made by the first write.
static bool ProfileUsable() {
    const RegularFileStatus status = ProbeRegularFile(ProfilePath());
    return status == RegularFileStatus::kOk || status == RegularFileStatus::kMissing;
}

std::string GetProfileString(const char* section, const char* entry, const std::string& def) {
    return GetProfileStrings(section, {entry}, def).front();
}

void WriteProfileString(const char* section, const char* entry, const std::string& value) {
    WriteProfileStrings(section, {{entry, value}});
}

std::vector<std::string> GetProfileStrings(const char* section,
                                           const std::vector<std::string>& entries,
                                           const std::string& def) {
    std::vector<std::string> values;
    if (!ProfileUsable())
        return std::vector<std::string>(entries.size(), def);
    QSettings profile(QString::fromStdString(ProfilePath()), QSettings::IniFormat);
    for (const std::string& entry : entries) {
        const QString key = QString::fromUtf8(section) + '/' + QString::fromStdString(entry);
        values.push_back(profile.contains(key) ? profile.value(key).toString().toStdString() : def);
    }
    return values;
}

void WriteProfileStrings(const char* section,
                         const std::vector<std::pair<std::string, std::string>>& values) {
    if (!ProfileUsable())
        return;
    QSettings profile(QString::fromStdString(ProfilePath()), QSettings::IniFormat);
    for (const auto& [entry, value] : values)
        profile.setValue(QString::fromUtf8(section) + '/' + QString::fromStdString(entry),
                         QString::fromStdString(value));
    profile.sync();
}
