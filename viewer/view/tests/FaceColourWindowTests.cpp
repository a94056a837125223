// A face seen head-on shows the colour its part was given: a cube drawn off screen, as the
// preview and the exported pictures draw it, read back at the middle of the face that looks at
// the eye, in the default lighting.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PicturePane.h"

#include <cmath>

namespace {

constexpr int kFaceSide = 128;
const float kFaceBackground[3] = {0.22f, 0.23f, 0.25f};

struct FaceCase {
    const char* name;
    float colour[3];
    int viewType; // each looks at one of the cube's faces head-on
};

const FaceCase kFaceCases[] = {
    {"pure red from the top", {1, 0, 0}, kViewTop},
    {"pure red from the front", {1, 0, 0}, kViewFront},
    {"pure green from the right", {0, 1, 0}, kViewRight},
    {"pure blue from the top", {0, 0, 1}, kViewTop},
    {"a middle teal from the front", {0.2f, 0.6f, 0.8f}, kViewFront},
};

class FaceColourTest : public ViewWindowTest {};

// Each channel within 3 % of full scale of the part's own; the shading that tells faces apart
// comes from the faces turned away from the eye.
TEST_F(FaceColourTest, AFaceSeenHeadOnShowsItsOwnColour) {
    for (const FaceCase& c : kFaceCases) {
        SCOPED_TRACE(c.name);
        sg_->ResetSceneGraph();
        AddCube(c.colour[0], c.colour[1], c.colour[2]);
        PicturePane pane(doc_.get());
        pane.Camera().m_nViewType = c.viewType;
        ASSERT_TRUE(pane.FitToScene(kFaceSide, kFaceSide));
        OffscreenScope offscreen(kFaceSide, kFaceSide, g_bRenderingOffscreen);
        QString error;
        const QImage picture = pane.Render(nullptr, kFaceSide, kFaceSide, kFaceBackground, &error);
        ASSERT_FALSE(picture.isNull()) << error.toStdString();
        const QColor middle = picture.pixelColor(kFaceSide / 2, kFaceSide / 2);
        const int got[3] = {middle.red(), middle.green(), middle.blue()};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], std::lround(255 * c.colour[i]), 7)
                << "channel " << i << " of " << middle.name().toStdString();
    }
}

} // namespace
