// The Options dialog: its OK step as a table, then the dialog itself on Qt's offscreen
// platform (ranges, the user name's length, the unit and the background colour against
// Cancel, the translator list and Setup) with the real registry and translators.
#include "viewer/app/tests/AppTestSupport.h"

#include "testsupport/TestTranslators.h"

#include "viewer/app/dialogs/COptionsDlg.h"
#include "viewer/app/dialogs/OptionsApply.h"
#include "viewer/core/Settings.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/tests/StubSceneGraph.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// Every table case below starts both sides of ApplyOptions from these values, so only the case's
// own change differs between old and new; fields not set here keep whatever OptionsValues starts
// them at.
OptionsValues Defaults() {
    OptionsValues v;
    v.pointTolerance = 0.00001f;
    v.thresholdAngle = 40.0f;
    v.alwaysFitOnRead = 0;
    v.autoSwitchTopView = 1;
    v.verticesVisibleOnPicking = 1;
    v.logFilesDir = "/tmp";
    v.unitOfMeasure = 0;
    v.numberOfDigits = 2;
    v.volumePrecision = 0;
    v.frequencyUpdates = 1;
    v.userName = "ada";
    return v;
}

// Keeps only the setting names, in order, so the table checks which settings are written and in
// what order, not their stored text.
std::vector<std::string> Names(const std::vector<SettingWrite>& writes) {
    std::vector<std::string> names;
    for (const SettingWrite& w : writes)
        names.push_back(w.name);
    return names;
}

TEST(OptionsApplyTest, WritesAndRedrawFollowWhatChanged) {
    // These thirteen names are written on every OK, changed or not. NumberOfDigits,
    // ContrastingEdgeColors, LighterWhileTurning and PrintLabelHeight appear only in the cases
    // that change them.
    const std::vector<std::string> everyButDigits = {
        "LogFilesDir",   "VolumePrecision", "FrequencyUpdates",         "SPT",
        "NLA",           "AlwaysFitOnRead", "VerticesVisibleOnPicking", "AutoSwitchTopView",
        "UnitOfMeasure", "InvertWheelZoom", "CapCrossSections",         "UserName",
        "ShapeLighting"};
    std::vector<std::string> withDigits = everyButDigits;
    // The looks are written only when they change, after the rest.
    std::vector<std::string> withEdges = everyButDigits;
    withEdges.push_back("ContrastingEdgeColors");
    // end() - 2 puts NumberOfDigits just before the last two names, giving "...",
    // "CapCrossSections", "NumberOfDigits", "UserName", "ShapeLighting". This is the same order
    // the stored-forms test below expects.
    withDigits.insert(withDigits.end() - 2, "NumberOfDigits");
    // One row: a change made to the dialog's copy, the names it must write, whether the views are
    // redrawn, and whether the threshold angle counts as changed.
    struct Case {
        const char* name;
        void (*change)(OptionsValues&);
        std::vector<std::string> written;
        bool redraw;
        bool angle;
    };
    const Case cases[] = {
        {"no change", [](OptionsValues&) {}, everyButDigits, false, false},
        {"digits", [](OptionsValues& v) { v.numberOfDigits = 4; }, withDigits, true, false},
        {"inches", [](OptionsValues& v) { v.unitOfMeasure = 1; }, everyButDigits, true, false},
        {"vertices", [](OptionsValues& v) { v.verticesVisibleOnPicking = 0; }, everyButDigits, true,
         false},
        {"angle", [](OptionsValues& v) { v.thresholdAngle = 30; }, everyButDigits, true, true},
        {"hollow cuts", [](OptionsValues& v) { v.capCrossSections = 0; }, everyButDigits, true,
         false},
        {"one light along the view", [](OptionsValues& v) { v.shapeLighting = 0; }, everyButDigits,
         true, false},
        {"brightened edges", [](OptionsValues& v) { v.contrastingEdges = 0; }, withEdges, true,
         false},
        {"tolerance", [](OptionsValues& v) { v.pointTolerance = 0.5f; }, everyButDigits, false,
         false},
        {"whole model while turning", [](OptionsValues& v) { v.lighterWhileTurning = 0; },
         [&] {
             // Built in place because this case adds a name after the thirteen that are always
             // written.
             std::vector<std::string> names = everyButDigits;
             names.push_back("LighterWhileTurning");
             return names;
         }(),
         true, false},
        // What only the printed page shows is written, and nothing is redrawn.
        {"printed labels 5 mm", [](OptionsValues& v) { v.printLabelHeight = 5; },
         [&] {
             std::vector<std::string> names = everyButDigits;
             names.push_back("PrintLabelHeight");
             return names;
         }(),
         false, false},
        {"fit and user",
         [](OptionsValues& v) {
             v.alwaysFitOnRead = 1;
             v.userName = "bob";
         },
         everyButDigits, false, false},
    };
    // Each pass compares a fresh Defaults() with a copy that has one change, so no case inherits
    // another's change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsValues dialog = Defaults();
        c.change(dialog);
        // The first argument stands for the values held before the dialog opened, and the second
        // for what OK leaves.
        const OptionsApplied applied = ApplyOptions(Defaults(), dialog);
        EXPECT_EQ(Names(applied.writes), c.written);
        EXPECT_EQ(applied.redraw, c.redraw);
        EXPECT_EQ(applied.thresholdAngleChanged, c.angle);
        // The applied values carry the dialog's numbers back unchanged, including those that are
        // written but not redrawn.
        EXPECT_EQ(applied.values.numberOfDigits, dialog.numberOfDigits);
        EXPECT_EQ(applied.values.userName, dialog.userName);
        EXPECT_EQ(applied.values.printLabelHeight, dialog.printLabelHeight);
    }
}

// With number of digits, edge colours and label height changed, all sixteen settings are written,
// in the order the table test relies on.
TEST(OptionsApplyTest, StoredFormsOfEveryValue) {
    OptionsValues dialog = Defaults();
    dialog.unitOfMeasure = 1;
    dialog.numberOfDigits = 3;
    dialog.volumePrecision = 2;
    dialog.frequencyUpdates = 0;
    dialog.invertWheelZoom = 1;
    dialog.contrastingEdges = 0;
    dialog.printLabelHeight = 3.5f;
    // The single-byte name is stored converted to UTF-8, so the one byte becomes a two-byte
    // sequence in the expected write.
    dialog.userName = "Jos\xe9"; // Windows-1252
    // Forms differ per setting: the tolerance in short form, the angle with six decimals, the unit
    // as "in", edge colours as "FALSE" and the label height as "3.5".
    const std::vector<SettingWrite> expected = {
        {"LogFilesDir", "/tmp"},
        {"VolumePrecision", "2"},
        {"FrequencyUpdates", "0"},
        {"SPT", "0.00001"},
        {"NLA", "40.000000"},
        {"AlwaysFitOnRead", "0"},
        {"VerticesVisibleOnPicking", "1"},
        {"AutoSwitchTopView", "1"},
        {"UnitOfMeasure", "in"},
        {"InvertWheelZoom", "1"},
        {"CapCrossSections", "1"},
        {"NumberOfDigits", "3"},
        {"UserName", "Jos\xc3\xa9"},
        {"ShapeLighting", "1"},
        {"ContrastingEdgeColors", "FALSE"},
        {"PrintLabelHeight", "3.5"},
    };
    EXPECT_EQ(ApplyOptions(Defaults(), dialog).writes, expected);
}

class COptionsDlgTest : public AppFixture {
protected:
    // The translators are registered before each test, and the messages that registration produced
    // are dropped.
    void SetUp() override {
        AppFixture::SetUp();
        RegisterTranslators();
        messages_.clear();
    }
    // Runs the command; `act` works on the open dialog and closes it. The messages recorded
    // are those of `act`.
    void RunOptions(std::function<void(COptionsDlg&)> act) { RunOptionsOn(nullptr, act); }
    // The zero-delay timer runs `act` inside the dialog's modal loop, which starts only once
    // OnViewOptions opens the dialog. That is why it is queued first. `act` must close the dialog
    // for the command to return.
    void RunOptionsOn(ISceneGraph* sceneGraph, std::function<void(COptionsDlg&)> act) {
        QTimer::singleShot(0, [this, act] {
            auto* dialog = dynamic_cast<COptionsDlg*>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only the lambda, not the test.
            ASSERT_NE(dialog, nullptr);
            messages_.clear(); // the broken translators' reports while the list was made
            act(*dialog);
        });
        OnViewOptions(nullptr, sceneGraph);
    }
    static QLineEdit* Field(COptionsDlg& d, const char* name) {
        return d.findChild<QLineEdit*>(name);
    }
    // An unlikely default lets an absent setting be told apart from a stored one. A value that
    // really is "<absent>" would read as missing.
    static std::optional<std::string> Stored(const char* name) {
        const std::string absent = "<absent>";
        const std::string value = ReadEnvironmentString(name, absent);
        return value == absent ? std::nullopt : std::optional<std::string>(value);
    }
};

// A scene graph that records the angles its nodes are given.
class AngleSceneGraph : public StubSceneGraph {
public:
    // Records each call and reports success through errCode = 1.
    HRESULT SetThresholdAngle(LONG node, FLOAT angle, LONG* errCode) override {
        angles.emplace_back(node, angle);
        *errCode = 1;
        return S_OK;
    }
    std::vector<std::pair<LONG, float>> angles;
};

TEST_F(COptionsDlgTest, OkStoresWritesAndGivesTheRootANewAngle) {
    AngleSceneGraph sceneGraph;
    RunOptionsOn(&sceneGraph, [](COptionsDlg& d) {
        Field(d, "ThresholdAngle")->setText("30");
        Field(d, "LogFilesDir")->setText("/var/tmp/kalvex logs");
        d.accept();
    });
    // Only node 0, the root, gets the new angle, and it gets it once.
    EXPECT_EQ(sceneGraph.angles, (std::vector<std::pair<LONG, float>>{{0, 30.0f}}));
    EXPECT_EQ(g_fThresholdAngle, 30.0f);
    EXPECT_EQ(g_szLogFilesDir, "/var/tmp/kalvex logs");
    EXPECT_EQ(Stored("NLA"), "30.000000");
    EXPECT_EQ(Stored("LogFilesDir"), "/var/tmp/kalvex logs");
    // An unchanged angle is not sent again.
    RunOptionsOn(&sceneGraph, [](COptionsDlg& d) { d.accept(); });
    EXPECT_EQ(sceneGraph.angles.size(), 1u);
}

// The unit radio button changes the global at once. Cancel restores it and stores nothing. OK
// stores "in" but leaves NumberOfDigits unwritten because it did not change.
TEST_F(COptionsDlgTest, UnitAppliesAtTheClickAndCancelPutsItBack) {
    RunOptions([](COptionsDlg& d) {
        d.findChild<QRadioButton*>("UnitInches")->click();
        EXPECT_EQ(g_nUnitOfMeasure, 1);
        d.reject();
    });
    EXPECT_EQ(g_nUnitOfMeasure, 0);
    EXPECT_EQ(Stored("UnitOfMeasure"), std::nullopt);

    RunOptions([](COptionsDlg& d) {
        d.findChild<QRadioButton*>("UnitInches")->click();
        d.accept();
    });
    EXPECT_EQ(g_nUnitOfMeasure, 1);
    EXPECT_EQ(Stored("UnitOfMeasure"), "in");
    EXPECT_EQ(Stored("NumberOfDigits"), std::nullopt);
}

// Each bad value gets exactly one message. accept() leaves the dialog open with a Rejected result,
// nothing is stored, and the globals keep their old values. nan, inf, trailing units and a decimal
// comma all count as not a number.
TEST_F(COptionsDlgTest, ValuesOutOfRangeAreRefusedAndTheDialogStaysOpen) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"PointTolerance", "20", "Please enter a number between 0.00000001 and 10."},
        {"PointTolerance", "0", "Please enter a number between 0.00000001 and 10."},
        {"ThresholdAngle", "0", "Please enter a number between 0.001 and 120."},
        {"ThresholdAngle", "120.5", "Please enter a number between 0.001 and 120."},
        {"ThresholdAngle", "40 degrees", "Please enter a number."},
        {"ThresholdAngle", "nan", "Please enter a number."},
        {"PointTolerance", "NaN", "Please enter a number."},
        {"PointTolerance", "inf", "Please enter a number."},
        {"ThresholdAngle", "1,5", "Please enter a number."},
        {"PrintLabelHeight", "0.4", "Please enter a number between 0.5 and 25."},
        {"PrintLabelHeight", "26", "Please enter a number between 0.5 and 25."},
        {"PrintLabelHeight", "2.5mm", "Please enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        RunOptions([&](COptionsDlg& d) {
            Field(d, c.field)->setText(c.text);
            d.accept();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), QDialog::Rejected);
            // reject() is what finally closes the dialog that refused OK.
            d.reject();
        });
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_EQ(Stored("SPT"), std::nullopt);
        EXPECT_EQ(g_fPointTolerance, 0.00001f);
        EXPECT_EQ(g_fPrintLabelHeightMm, kDefaultPrintLabelHeightMm);
    }
    // The edges of the ranges pass.
    RunOptions([](COptionsDlg& d) {
        Field(d, "PointTolerance")->setText("10");
        Field(d, "ThresholdAngle")->setText("0.001");
        Field(d, "PrintLabelHeight")->setText("25");
        d.accept();
    });
    EXPECT_EQ(Stored("SPT"), "10");
    EXPECT_EQ(Stored("NLA"), "0.001000");
    EXPECT_EQ(Stored("PrintLabelHeight"), "25");
    EXPECT_EQ(g_fPrintLabelHeightMm, 25.0f);
}

// Each accepted tolerance is stored in a form that ReadSettings turns back into the identical
// float. For example, 0.123456789 is kept as 0.12345679, and 0.0000001 as 1e-07.
TEST_F(COptionsDlgTest, EveryAcceptedPointToleranceReadsBackTheSame) {
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        {"0.0000001", "1e-07"},
        {"0.00000001", "1e-08"},
        {"0.123456789", "0.12345679"},
        {"3.3333333", "3.3333333"},
        {"10", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunOptions([&](COptionsDlg& d) {
            Field(d, "PointTolerance")->setText(c.text);
            d.accept();
        });
        const float accepted = g_fPointTolerance;
        EXPECT_EQ(Stored("SPT"), c.stored);
        // Setting the global to 1 first shows that ReadSettings, not a leftover value, restores
        // it.
        g_fPointTolerance = 1;
        ReadSettings();
        EXPECT_EQ(g_fPointTolerance, accepted);
        // The next OK takes the value as it reads.
        RunOptions([](COptionsDlg& d) { d.accept(); });
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(g_fPointTolerance, accepted);
        EXPECT_EQ(Stored("SPT"), c.stored);
    }
    // The six-decimal form stored before still reads.
    WriteEnvironmentString("SPT", "0.000500");
    ReadSettings();
    EXPECT_EQ(g_fPointTolerance, 0.0005f);
}

// A stored name of 60 characters is cut to 50 when shown, and typing a 51st character is refused,
// so OK stores exactly 50.
TEST_F(COptionsDlgTest, UserNameTakesFiftyCharacters) {
    // A longer stored name is shortened, so OK is not blocked by it.
    g_strUserName = std::string(60, 'n');
    RunOptions([](COptionsDlg& d) {
        QLineEdit* name = Field(d, "UserName");
        EXPECT_EQ(name->text().size(), 50);
        name->clear();
        QTest::keyClicks(name, QString(51, 'x'));
        EXPECT_EQ(name->text(), QString(50, 'x'));
        d.accept();
    });
    EXPECT_EQ(g_strUserName, std::string(50, 'x'));
    EXPECT_EQ(Stored("UserName"), std::string(50, 'x'));
}

// Unlike the unit, a picked background colour is applied and stored when it is picked, and Cancel
// does not undo it. Green 128 reads back as 128/255. No other setting is written.
TEST_F(COptionsDlgTest, BackgroundColourSurvivesCancel) {
    RunOptions([](COptionsDlg& d) {
        d.m_pickColor = [](const QColor& initial, QWidget*) -> std::optional<QColor> {
            // Starts from the current background, each component x 255 cut to an integer.
            EXPECT_EQ(initial, QColor(51, 51, 114));
            return QColor(255, 128, 0);
        };
        d.findChild<QPushButton*>("BackgroundColor")->click();
        d.reject();
    });
    EXPECT_FLOAT_EQ(g_BackgroundColor[0], 1.0f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_BackgroundColor[2], 0.0f);
    EXPECT_EQ(Stored("BkgrndRed"), "255");
    EXPECT_EQ(Stored("BkgrndGreen"), "128");
    EXPECT_EQ(Stored("BkgrndBlue"), "0");
    EXPECT_EQ(Stored("SPT"), std::nullopt);
}

TEST_F(COptionsDlgTest, EachTranslatorListedOnceWithItsFailuresReported) {
    // Drafton has .DWG, .DXF and .SAT; .FAIL and .BOOM are two classes of one library; .GONE
    // has no library, .BAD no class id and .NOVALUE no value at all. A second extension of the
    // failing class adds nothing.
    RegisterExtension(".FAIL2", kFailingClsid);
    // A key with no value at all, a case that must be reported rather than listed.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.NOVALUE", &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::vector<InstalledTranslator> list = ListInstalledTranslators();
    std::vector<std::string> descriptions;
    for (const InstalledTranslator& t : list)
        descriptions.push_back(t.description);
    // Drafton's three extensions share one line. The failing library's two classes give two lines,
    // and .FAIL2 adds none because it shares .FAIL's class.
    std::vector<std::string> expected = {"DWG/DXF/SAT Files", "Test (failing);;Files",
                                         "Test (failing);;Files"};
    // Both lists are sorted, so the check does not depend on the order the registry is enumerated.
    std::sort(descriptions.begin(), descriptions.end());
    EXPECT_EQ(descriptions, expected);
    std::vector<std::string> messages = messages_;
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"Error! Cannot Cannot find file translator CLSID",
                                                  "Error! Cannot Cannot find file translator CLSID",
                                                  "Error! Cannot load file translator."}));
}

// Setup with nothing selected is silent from a double click but reports from the button. A
// selected translator whose Setup returns reports nothing.
TEST_F(COptionsDlgTest, SetupNeedsASelectedLineAndReportsFailures) {
    RunOptions([this](COptionsDlg& d) {
        d.OnSetup(false); // a double click on nothing
        EXPECT_TRUE(messages_.empty());
        d.findChild<QPushButton*>("Setup")->click();
        EXPECT_EQ(messages_, std::vector<std::string>{"No item has been selected."});
        // A listed translator whose Setup returns at once.
        QListWidget* list = d.findChild<QListWidget*>("Translators");
        const auto found = list->findItems("Test (failing);;Files", Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        list->setCurrentItem(found.front());
        messages_.clear();
        d.findChild<QPushButton*>("Setup")->click();
        EXPECT_TRUE(messages_.empty());
        d.reject();
    });
    struct Case {
        const char* classId;
        const char* message;
    };
    // A class id that does not parse and a class that is not registered each give their own
    // message.
    const Case cases[] = {
        {"not a class id", "Error! Cannot Cannot find file translator CLSID"},
        {kMissingClsid, "Error! Cannot load file translator."},
    };
    for (const Case& c : cases) {
        messages_.clear();
        RunTranslatorSetup(c.classId);
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    }
}

} // namespace
