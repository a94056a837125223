/*
 * Tests the replaceable message box. A hook installed with SetMessageBoxHook receives each call's
 * text, caption and button type, and its return value becomes the answer. Setting a hook hands
 * back the one it replaced. With no hook, the call writes "caption: text" to stderr and answers
 * with the first button of the type. The fixture clears the hook before each test and restores the
 * saved one afterwards.
 */
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;

// Leaves the process without a hook whatever a test installed.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override { m_saved = SetMessageBoxHook({}); }
    void TearDown() override { SetMessageBoxHook(std::move(m_saved)); }
    MessageBoxHook m_saved;
};

TEST_F(MessageBoxTest, HookSeesEveryMessageAndAnswers) {
    struct Seen {
        std::string text, caption;
        UINT type;
    };
    std::vector<Seen> seen;
    SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT type) {
        seen.push_back({text, caption, type});
        return IDNO;
    });
    EXPECT_EQ(MessageBox("Save changes?", "Kalvex", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    // Called without a type, the message box passes MB_OK to the hook.
    EXPECT_EQ(MessageBox("Done", "Kalvex"), IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Save changes?");
    EXPECT_EQ(seen[0].caption, "Kalvex");
    EXPECT_EQ(seen[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].type, MB_OK);
}

TEST_F(MessageBoxTest, SettingAHookReturnsThePreviousOne) {
    // The fixture started the test with no hook, so the previous hook is empty.
    EXPECT_FALSE(SetMessageBoxHook([](auto&, auto&, UINT) { return IDCANCEL; }));
    MessageBoxHook first = SetMessageBoxHook([](auto&, auto&, UINT) { return IDRETRY; });
    ASSERT_TRUE(first);
    // The returned hook remains callable on its own after it has been replaced.
    EXPECT_EQ(first("", "", MB_OK), IDCANCEL);
    EXPECT_EQ(MessageBox("t", "c"), IDRETRY);
    // A hook may raise a message box of its own without deadlocking.
    SetMessageBoxHook([&](const std::string& text, auto&, UINT) {
        // For "outer" the hook calls MessageBox again from inside itself. That inner call reaches
        // this same hook, which answers IDIGNORE, and the outer call then adds 100.
        return text == "outer" ? MessageBox("inner", "c") + 100 : IDIGNORE;
    });
    // The inner call reaches the same hook and answers IDIGNORE.
    EXPECT_EQ(MessageBox("outer", "c"), IDIGNORE + 100);
}

TEST_F(MessageBoxTest, WithoutAHookTheTextGoesToStderrAndTheFirstButtonAnswers) {
    const std::vector<std::pair<UINT, int>> cases = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, IDOK},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
    };
    for (const auto& [type, answer] : cases) {
        SCOPED_TRACE(type);
        // Stderr is captured separately for each case, so each output is compared alone.
        testing::internal::CaptureStderr();
        int result = MessageBox("Cannot open the file.", "Kalvex", type);
        std::string err = testing::internal::GetCapturedStderr();
        // The first button of each type answers: OK, Abort, Yes or Retry.
        EXPECT_EQ(result, answer);
        EXPECT_EQ(err, "Kalvex: Cannot open the file.\n");
    }
}

TEST_F(MessageBoxTest, EmptyHookRestoresTheDefault) {
    SetMessageBoxHook([](auto&, auto&, UINT) { return IDCANCEL; });
    // Setting an empty function removes the hook rather than installing one that can't be called.
    SetMessageBoxHook({});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("x", "y", MB_OKCANCEL), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "y: x\n");
}

} // namespace
