// The parameter dialogs' number check as a table, then the dialogs on Qt's offscreen platform:
// a refused field keeps the dialog open with the focus on it and the members unchanged.
#include "viewer/app/dialogs/ParameterDialogs.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr char kNotANumber[] = "Please enter a number.";
constexpr char kOutOfRange[] = "Please enter a number between 0.00001 and 100000.";

// Each text is checked as a float or double field, and the ranged rows also apply kStepRange. The
// table shows the rules: both bounds, "0.00001" and "100000", are accepted while "0", "100001" and
// "-5" are refused. A comma, hex, "inf", "nan" and trailing letters count as not a number, and so
// does a value beyond the type ("1e400" for a double, "1e39" for a float). Surrounding whitespace
// and a leading '+' are accepted.
TEST(ParameterCheckTest, AcceptsNumbersInTheCLocaleAndWithinTheRange) {
    struct Case {
        const char* text;
        NumberFieldType type;
        bool ranged;
        std::optional<double> value; // nullopt: refused with `message`
        const char* message;
    };
    const auto kFloat = NumberFieldType::kFloat, kDouble = NumberFieldType::kDouble;
    // A float field's value is the float nearest the text, so "0.1" as kFloat must equal 0.1f and
    // not the double 0.1.
    const Case cases[] = {
        {"0", kFloat, true, std::nullopt, kOutOfRange},
        {"100001", kFloat, true, std::nullopt, kOutOfRange},
        {"0.00001", kFloat, true, 0.00001f, ""},
        {"100000", kFloat, true, 100000.0, ""},
        {"-5", kFloat, true, std::nullopt, kOutOfRange},
        {"abc", kFloat, true, std::nullopt, kNotANumber},
        {"1,5", kFloat, true, std::nullopt, kNotANumber},
        {"", kDouble, false, std::nullopt, kNotANumber},
        {"2.5x", kDouble, false, std::nullopt, kNotANumber},
        {"inf", kDouble, false, std::nullopt, kNotANumber},
        {"nan", kDouble, false, std::nullopt, kNotANumber},
        {"0x10", kDouble, false, std::nullopt, kNotANumber},
        {"1e400", kDouble, false, std::nullopt, kNotANumber},
        {"1e39", kFloat, false, std::nullopt, kNotANumber}, // beyond a float
        {"-5", kFloat, false, -5.0, ""},
        {"  +2.5e1\t", kDouble, false, 25.0, ""},
        {"-.5", kDouble, false, -0.5, ""},
        {"0.1", kDouble, false, 0.1, ""},
        {"0.1", kFloat, false, 0.1f, ""},
    };
    for (const Case& c : cases) {
        const NumberFieldCheck check =
            CheckNumberField(c.text, c.type, c.ranged ? std::optional(kStepRange) : std::nullopt);
        // The optionals are compared whole, so a refused text must yield no value at all. An
        // accepted one must yield an empty message.
        EXPECT_EQ(check.value, c.value) << c.text;
        EXPECT_EQ(check.message, c.message) << c.text;
    }
}

// Each text is the shortest one that reads back to the same float or double, so 0.1f shows as
// "0.1" and not as its widened digits. Very small or very large values switch to an exponent with
// a sign and at least two digits.
TEST(ParameterCheckTest, ShowsTheShortestTextThatReadsBack) {
    EXPECT_EQ(ShortestNumberText(0.1f), "0.1");
    EXPECT_EQ(ShortestNumberText(2.5678f), "2.5678");
    EXPECT_EQ(ShortestNumberText(0.1), "0.1");
    EXPECT_EQ(ShortestNumberText(-1.234), "-1.234");
    EXPECT_EQ(ShortestNumberText(0.0), "0");
    EXPECT_EQ(ShortestNumberText(100000.0f), "100000");
    EXPECT_EQ(ShortestNumberText(0.00001f), "0.00001");
    EXPECT_EQ(ShortestNumberText(1e-7), "1e-07");
    EXPECT_EQ(ShortestNumberText(-2e20f), "-2e+20");
}

// Each message box is recorded as "caption: text" and answered with OK instead of being shown.
// TearDown puts back the hook that was there before.
class ParameterDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldHook_ = kx::SetMessageBoxHook(
            [this](const std::string& text, const std::string& caption, UINT) {
                boxes_.push_back(caption + ": " + text);
                return kx::IDOK;
            });
    }
    void TearDown() override { kx::SetMessageBoxHook(oldHook_); }

    std::vector<std::string> boxes_;
    kx::MessageBoxHook oldHook_;
};

// The results show which field is which: 1010 holds X, 1003 holds Y and 1005 holds Z.
TEST_F(ParameterDialogTest, ARefusedFieldKeepsTheDialogOpenWithTheFocusOnIt) {
    CSetTranslationDlg dialog;
    dialog.m_fTranslationX = 1;
    dialog.m_fTranslationY = 2.5f;
    dialog.m_fTranslationZ = 3;
    dialog.LoadFields();
    EXPECT_EQ(dialog.Field(1003)->text(), "2.5");
    dialog.show();
    dialog.Field(1010)->setText("-5");
    dialog.Field(1003)->setText("1,5");
    dialog.Field(1005)->setText("abc");
    dialog.accept();
    // Y and Z are both refused, yet only one box appears. The box and the focus go to Y, the first
    // refused field.
    EXPECT_EQ(boxes_, std::vector<std::string>{std::string("Kalvex: ") + kNotANumber});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.Field(1003));
    // Nothing is stored while a field is refused, the valid X included.
    EXPECT_EQ(dialog.m_fTranslationX, 1);
    EXPECT_EQ(dialog.m_fTranslationY, 2.5f);

    // X's "-5" is still in its field from the refused attempt, so this accept stores all three
    // values together.
    dialog.Field(1003)->setText("7");
    dialog.Field(1005)->setText("-0.25");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_fTranslationX, -5);
    EXPECT_EQ(dialog.m_fTranslationY, 7);
    EXPECT_EQ(dialog.m_fTranslationZ, -0.25f);
}

// The scale dialog refuses a value just above the range's top and keeps its member through Cancel.
// The grid dialog accepts the range's lowest value exactly.
TEST_F(ParameterDialogTest, TheStepDialogsRefuseOutOfRangeAndCancelKeepsTheMembers) {
    CSetScaleFactorDlg scale;
    scale.m_fScaleFactor = 2;
    scale.LoadFields();
    scale.show();
    scale.Field(1010)->setText("100001");
    scale.accept();
    EXPECT_EQ(boxes_, std::vector<std::string>{std::string("Kalvex: ") + kOutOfRange});
    EXPECT_TRUE(scale.isVisible());
    scale.reject();
    EXPECT_EQ(scale.result(), QDialog::Rejected);
    EXPECT_EQ(scale.m_fScaleFactor, 2);

    CSetGridStepDlg grid;
    grid.m_fGridStep = 5;
    grid.LoadFields();
    grid.show();
    grid.Field(1010)->setText("0.00001");
    grid.accept();
    EXPECT_EQ(grid.result(), QDialog::Accepted);
    EXPECT_EQ(grid.m_fGridStep, 0.00001f);
}

// X is loaded and accepted unchanged as -1.234, and "0.1" is stored as the double 0.1 with no
// float rounding.
TEST_F(ParameterDialogTest, ThePlaneDialogHoldsDoubles) {
    CSetCrossSectionPlaneDlg plane;
    plane.m_dNormalZ = 1;
    plane.m_dPointX = -1.234;
    plane.LoadFields();
    EXPECT_EQ(plane.windowTitle(), "Set Cross-Section Plane");
    EXPECT_EQ(plane.Field(1110)->text(), "1");
    EXPECT_EQ(plane.Field(1006)->text(), "-1.234");
    plane.show();
    plane.Field(1007)->setText("0.1");
    plane.accept();
    EXPECT_EQ(plane.result(), QDialog::Accepted);
    EXPECT_EQ(plane.m_dPointY, 0.1);
    EXPECT_EQ(plane.m_dPointX, -1.234);
}

} // namespace
