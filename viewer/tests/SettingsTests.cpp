// The settings store: defaults for a new user, the stored forms, clamping, the profile file.
#include "viewer/core/Settings.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "platform/registry/Registry.h"
#include "viewer/tests/ViewerTestSupport.h"

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class SettingsTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        oldProbe_ = SetPhysicalMemoryProbe([] { return uint64_t{1} << 30; });
    }
    void TearDown() override {
        SetPhysicalMemoryProbe(oldProbe_);
        ViewerFixture::TearDown();
    }
    bool EnvironmentKeyExists() {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kEnvironmentKey, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    PhysicalMemoryProbe oldProbe_;
};

TEST_F(SettingsTest, NewUserGetsEveryDefaultAndNoKeyUntilTheFirstWrite) {
    ScopedEnv temp("TEMP", "/var/tmp/kx");
    // Values that differ from the defaults, so the read visibly replaces them.
    g_fPointTolerance = 5;
    g_nNumberOfDigits = 4;
    g_bAxisVisible = 1;
    g_bCapCrossSections = 0;
    g_bShapeLighting = 0;
    g_bLighterWhileTurning = 0;
    g_bContrastingEdges = 0;
    ReadSettings();
    EXPECT_FLOAT_EQ(g_BackgroundColor[0], 0.2f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[1], 0.2f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[2], 0.45f);
    EXPECT_FLOAT_EQ(g_fPointTolerance, 0.00001f);
    EXPECT_FLOAT_EQ(g_fThresholdAngle, 40.0f);
    EXPECT_EQ(g_bAlwaysFitOnRead, 0);
    EXPECT_EQ(g_bVerticesVisibleOnPicking, 1);
    EXPECT_EQ(g_bAutoSwitchTopView, 1);
    EXPECT_EQ(g_bInvertWheelZoom, 0);
    EXPECT_EQ(g_bShapeLighting, 1);
    EXPECT_EQ(g_nNumberOfDigits, 2);
    EXPECT_EQ(g_nUnitOfMeasure, 0);
    EXPECT_EQ(g_szLogFilesDir, "/var/tmp/kx");
    EXPECT_EQ(g_nVolumePrecision, 0);
    EXPECT_EQ(g_nFrequencyUpdates, 1);
    EXPECT_EQ(g_bDynamicShading, 1);
    EXPECT_EQ(g_bAxisVisible, 0);
    EXPECT_EQ(g_bGridVisible, 1);
    EXPECT_FLOAT_EQ(g_fGridStep, 10.0f);
    EXPECT_EQ(g_bCapCrossSections, 1);
    EXPECT_EQ(g_bLighterWhileTurning, 1);
    EXPECT_EQ(g_bContrastingEdges, 1);
    EXPECT_EQ(g_strUserName, SystemUserName());
    EXPECT_FALSE(g_strUserName.empty());
    EXPECT_FALSE(EnvironmentKeyExists());
    WriteEnvironmentString("GridVisible", "FALSE");
    EXPECT_TRUE(EnvironmentKeyExists());
}

TEST_F(SettingsTest, LogFolderWithoutTempIsTheCurrentFolder) {
    ScopedEnv temp("TEMP", nullptr);
    ReadSettings();
    EXPECT_EQ(g_szLogFilesDir, ".");
}

TEST_F(SettingsTest, DynamicShadingDefaultFollowsPhysicalMemory) {
    SetPhysicalMemoryProbe([] { return uint64_t{67108864}; });
    ReadSettings();
    EXPECT_EQ(g_bDynamicShading, 0);
    SetPhysicalMemoryProbe([] { return uint64_t{67108865}; });
    ReadSettings();
    EXPECT_EQ(g_bDynamicShading, 1);
    WriteEnvironmentString("DynamicShading", "FALSE");
    ReadSettings();
    EXPECT_EQ(g_bDynamicShading, 0);
}

// Stored text -> what one setting becomes.
struct StoredCase {
    const char* name;
    const char* value;
    int (*read)();
    int expected;
};

int AxisVisible() {
    return g_bAxisVisible;
}
int GridVisible() {
    return g_bGridVisible;
}
int Unit() {
    return g_nUnitOfMeasure;
}
int Digits() {
    return g_nNumberOfDigits;
}
int VolumePrecision() {
    return g_nVolumePrecision;
}
int FrequencyUpdates() {
    return g_nFrequencyUpdates;
}
int AlwaysFit() {
    return g_bAlwaysFitOnRead;
}
int InvertWheel() {
    return g_bInvertWheelZoom;
}
int CapCuts() {
    return g_bCapCrossSections;
}
int ShapeLighting() {
    return g_bShapeLighting;
}
int LighterWhileTurning() {
    return g_bLighterWhileTurning;
}

int ContrastingEdges() {
    return g_bContrastingEdges;
}
// The printed labels' height in tenths of a millimetre.
int PrintLabelTenths() {
    return static_cast<int>(std::lround(g_fPrintLabelHeightMm * 10));
}

TEST_F(SettingsTest, StoredTextsReadAsTheTableSays) {
    const StoredCase cases[] = {
        {"AxisVisible", "TRUE", AxisVisible, 1},
        {"CapCrossSections", "0", CapCuts, 0},
        {"CapCrossSections", "1", CapCuts, 1},
        {"CapCrossSections", "hollow", CapCuts, 1}, // no number: the default
        {"AxisVisible", "FALSE", AxisVisible, 0},
        {"AxisVisible", "False", AxisVisible, 1}, // only exactly "FALSE" is off
        {"GridVisible", "false", GridVisible, 1},
        {"GridVisible", "", GridVisible, 1},
        {"UnitOfMeasure", "in", Unit, 1},
        {"UnitOfMeasure", "mm", Unit, 0},
        {"UnitOfMeasure", "inch", Unit, 0},
        {"UnitOfMeasure", "IN", Unit, 0},
        {"NumberOfDigits", "4", Digits, 4},
        {"NumberOfDigits", " 3xyz", Digits, 3},
        {"NumberOfDigits", "0", Digits, 2}, // out of range: the default
        {"NumberOfDigits", "9", Digits, 2},
        {"NumberOfDigits", "-1", Digits, 2},
        {"NumberOfDigits", "two", Digits, 2},
        {"VolumePrecision", "2", VolumePrecision, 2},
        {"VolumePrecision", "7", VolumePrecision, 0},
        {"VolumePrecision", "-1", VolumePrecision, 0},
        {"VolumePrecision", "high", VolumePrecision, 0}, // not a number reads 0
        {"FrequencyUpdates", "2", FrequencyUpdates, 2},
        {"FrequencyUpdates", "0", FrequencyUpdates, 0},
        {"FrequencyUpdates", "7", FrequencyUpdates, 1},
        {"FrequencyUpdates", "-3", FrequencyUpdates, 1},
        {"FrequencyUpdates", "often", FrequencyUpdates, 0},
        {"AlwaysFitOnRead", "1", AlwaysFit, 1},
        {"AlwaysFitOnRead", "yes", AlwaysFit, 0},
        {"InvertWheelZoom", "1", InvertWheel, 1},
        {"InvertWheelZoom", "0", InvertWheel, 0},
        {"InvertWheelZoom", "on", InvertWheel, 0},
        {"ShapeLighting", "0", ShapeLighting, 0},
        {"ShapeLighting", "yes", ShapeLighting, 1}, // not a number: the default
        {"LighterWhileTurning", "FALSE", LighterWhileTurning, 0},
        {"LighterWhileTurning", "no", LighterWhileTurning, 1}, // only exactly "FALSE" is off
        {"ContrastingEdgeColors", "FALSE", ContrastingEdges, 0},
        {"ContrastingEdgeColors", "0", ContrastingEdges, 1}, // only exactly "FALSE" is off
        {"PrintLabelHeight", "5", PrintLabelTenths, 50},
        {"PrintLabelHeight", "0.5", PrintLabelTenths, 5},
        {"PrintLabelHeight", "0.4", PrintLabelTenths, 25}, // out of range: the default
        {"PrintLabelHeight", "26", PrintLabelTenths, 25},
        {"PrintLabelHeight", "big", PrintLabelTenths, 25},
    };
    for (const auto& c : cases) {
        ResetViewerState();
        WriteEnvironmentString(c.name, c.value);
        ReadSettings();
        EXPECT_EQ(c.read(), c.expected) << c.name << " = \"" << c.value << "\"";
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kEnvironmentKey, &key), ERROR_SUCCESS);
        RegDeleteValue(key, c.name);
        RegCloseKey(key);
    }
}

TEST_F(SettingsTest, FractionsThatAreNoNumbersGiveTheDefault) {
    WriteEnvironmentString("SPT", "tiny");
    WriteEnvironmentString("NLA", "nan");
    WriteEnvironmentString("GridStep", "");
    ReadSettings();
    EXPECT_FLOAT_EQ(g_fPointTolerance, 0.00001f);
    EXPECT_FLOAT_EQ(g_fThresholdAngle, 40.0f);
    EXPECT_FLOAT_EQ(g_fGridStep, 10.0f);
    WriteEnvironmentString("GridStep", " 2.5mm");
    ReadSettings();
    EXPECT_FLOAT_EQ(g_fGridStep, 2.5f);
}

// Numbers outside what the program itself stores give the default, as a text that is none.
TEST_F(SettingsTest, FractionsOutOfRangeGiveTheDefault) {
    struct Case {
        const char* name;
        const char* value;
        float* setting;
        float expected;
    };
    const Case cases[] = {
        {"SPT", "0.00000001", &g_fPointTolerance, 0.00000001f},
        {"SPT", "10", &g_fPointTolerance, 10.0f},
        {"SPT", "0", &g_fPointTolerance, 0.00001f},
        {"SPT", "-1", &g_fPointTolerance, 0.00001f},
        {"SPT", "1e30", &g_fPointTolerance, 0.00001f},
        {"NLA", "120", &g_fThresholdAngle, 120.0f},
        {"NLA", "121", &g_fThresholdAngle, 40.0f},
        {"NLA", "0", &g_fThresholdAngle, 40.0f},
        {"GridStep", "0", &g_fGridStep, 10.0f},
        {"GridStep", "-5", &g_fGridStep, 10.0f},
        {"GridStep", "1e300", &g_fGridStep, 10.0f},
        {"GridStep", "0.5", &g_fGridStep, 0.5f},
    };
    for (const Case& c : cases) {
        ResetViewerState();
        WriteEnvironmentString(c.name, c.value);
        ReadSettings();
        EXPECT_FLOAT_EQ(*c.setting, c.expected) << c.name << " = \"" << c.value << "\"";
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kEnvironmentKey, &key), ERROR_SUCCESS);
        RegDeleteValue(key, c.name);
        RegCloseKey(key);
    }
    WriteEnvironmentString("UserName", std::string(80, 'u'));
    ReadSettings();
    EXPECT_EQ(g_strUserName, std::string(50, 'u'));
}

// A profile that is a FIFO is neither read nor written, and nothing waits on it.
TEST_F(SettingsTest, AProfileThatIsAFifoGivesDefaults) {
    const std::string path = ProfilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    WriteProfileString("Tip", "FilePos", "12");
    EXPECT_EQ(GetProfileString("Tip", "FilePos", "none"), "none");
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    std::filesystem::remove(path);
}

TEST_F(SettingsTest, OnlyOneBackgroundComponentStored) {
    WriteEnvironmentString("BkgrndGreen", "255");
    WriteEnvironmentString("BkgrndBlue", "blue"); // not a number: absent
    ReadSettings();
    EXPECT_FLOAT_EQ(g_BackgroundColor[0], 0.2f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[1], 1.0f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[2], 0.45f);
}

TEST_F(SettingsTest, BackgroundWritesAllThreeComponentsCutTowardZero) {
    g_BackgroundColor[0] = 0.5f;
    g_BackgroundColor[1] = 1.0f;
    g_BackgroundColor[2] = 0.0f;
    WriteBackgroundColor();
    EXPECT_EQ(ReadEnvironmentString("BkgrndRed", ""), "127");
    EXPECT_EQ(ReadEnvironmentString("BkgrndGreen", ""), "255");
    EXPECT_EQ(ReadEnvironmentString("BkgrndBlue", ""), "0");
}

// A decimal-comma locale: the system's, or a numbers-only one compiled into the test's folder.
bool UseDecimalCommaLocale(const std::string& scratch) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    const std::string dir = scratch + "/locale";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/comma") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\n"
                                     "grouping -1\nEND LC_NUMERIC\n";
    // -c: the other categories are missing on purpose.
    const std::string command =
        "localedef -c -i '" + dir + "/comma' -f UTF-8 '" + dir + "/xx_XX.UTF-8' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST_F(SettingsTest, FractionRoundTripUnderADecimalCommaLocale) {
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const bool haveComma = UseDecimalCommaLocale(root_);
    if (haveComma) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        EXPECT_STREQ(text, "0,5"); // the locale really writes commas
    }
    WriteEnvironmentFloat("SPT", 0.00001f);
    EXPECT_EQ(ReadEnvironmentString("SPT", ""), "0.000010");
    ReadSettings();
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_FLOAT_EQ(g_fPointTolerance, 0.00001f);
    if (!haveComma)
        GTEST_SKIP() << "no decimal-comma locale installed; checked in the C locale only";
}

TEST_F(SettingsTest, StoredUserNameIsKeptInTheArchiveEncoding) {
    WriteEnvironmentString("UserName", "Ren\xC3\xA9");
    ReadSettings();
    EXPECT_EQ(g_strUserName, "Ren\xE9");
}

TEST_F(SettingsTest, ReadEnvironmentIntFallsBackWhenAbsentOrNoNumber) {
    EXPECT_EQ(ReadEnvironmentInt("NumOfRuns", 30), 30);
    WriteEnvironmentString("NumOfRuns", "12");
    EXPECT_EQ(ReadEnvironmentInt("NumOfRuns", 30), 12);
    WriteEnvironmentString("NumOfRuns", "x12");
    EXPECT_EQ(ReadEnvironmentInt("NumOfRuns", 30), 30);
    WriteEnvironmentString("NumOfRuns", "99999999999");
    EXPECT_EQ(ReadEnvironmentInt("NumOfRuns", 30), 30);
}

TEST_F(SettingsTest, ProfileKeepsSectionsInAnIniFileUnderTheConfigFolder) {
    EXPECT_EQ(GetProfileString("Recent File List", "File1", "none"), "none");
    WriteProfileString("Recent File List", "File1", "/home/u/part.qmx");
    WriteProfileString("Tip", "FilePos", "42");
    EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/home/u/part.qmx");
    EXPECT_EQ(GetProfileString("Tip", "FilePos", ""), "42");
    EXPECT_EQ(ProfilePath(), root_ + "/config/kalvex/Kalvex.ini");
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
}

TEST_F(SettingsTest, ProfileEntriesGoInAndOutTogetherInTheirOrder) {
    WriteProfileStrings("Recent File List",
                        {{"File1", "/a.qmx"}, {"File2", "/b.dxf"}, {"File3", ""}});
    // An entry written empty is there; one never written takes the default.
    EXPECT_EQ(GetProfileStrings("Recent File List", {"File1", "File2", "File3", "File4"}, "none"),
              (std::vector<std::string>{"/a.qmx", "/b.dxf", "", "none"}));
    WriteProfileString("Recent File List", "File2", "/c.sat");
    EXPECT_EQ(GetProfileStrings("Recent File List", {"File2", "File1"}, ""),
              (std::vector<std::string>{"/c.sat", "/a.qmx"}));
}

} // namespace
