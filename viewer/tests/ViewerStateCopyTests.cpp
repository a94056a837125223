// ViewerStateCopy: what a drawing's work changes among the viewer's values goes back to what
// they were when the copy was taken (not to the program-start values), whatever kind of value.
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ValueCase {
    const char* name;
    std::function<void()> change;
    std::function<bool()> changed;
};

class ViewerStateCopyTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViewerState(); }
    void TearDown() override { ResetViewerState(); }
};

TEST_F(ViewerStateCopyTest, RestorePutsBackTheValuesOfItsTaking) {
    const ValueCase cases[] = {
        {"a number", [] { g_nNextDimensionNumber = 17; },
         [] { return g_nNextDimensionNumber == 17; }},
        {"a look", [] { g_bContrastingEdges = 0; }, [] { return g_bContrastingEdges == 0; }},
        {"a colour's part", [] { g_BackgroundColor[2] = 1.0f; },
         [] { return g_BackgroundColor[2] == 1.0f; }},
        {"a text", [] { g_strLastFileSaveDir = "/elsewhere"; },
         [] { return g_strLastFileSaveDir == "/elsewhere"; }},
        {"the camera", [] { g_SharedCamera.target[1] = 5.0; },
         [] { return g_SharedCamera.target[1] == 5.0; }},
        {"the section plane", [] { g_dXSectPoint[0] = -3.0; },
         [] { return g_dXSectPoint[0] == -3.0; }},
        {"a picked point", [] { g_PickedPoint4[2] = 9.0f; },
         [] { return g_PickedPoint4[2] == 9.0f; }},
        {"the document version", [] { g_nDocumentVersion = 2; },
         [] { return g_nDocumentVersion == 2; }},
    };
    // The values the copy holds are not the program-start ones: a user's settings.
    g_fThresholdAngle = 25.0f;
    g_strUserName = "someone";
    const ViewerStateCopy copy;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(c.changed());
        copy.Restore();
        EXPECT_FALSE(c.changed());
        EXPECT_EQ(g_fThresholdAngle, 25.0f);
        EXPECT_EQ(g_strUserName, "someone");
    }
}

} // namespace
