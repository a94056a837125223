// The pictures a user takes out of a pane onto white paper (white background): the BMP and JPEG
// files and the clipboard picture of the lit cubes keep their faces turned from the view, neither
// lost in the paper nor burnt to white, a face square to the view shows the drawing's own white,
// and the edges of "Smooth Shading w/ Edges" are darker than the faces they join.
#include "viewer/view/tests/ShadingFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/view/tests/PictureFileReading.h"
#include "interfaces/SceneGraphCodes.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace shading;

class PaperPictureTest : public ShadingTest {};

struct PaperCase {
    const char* name;
    int command;
    const char* file; // null: the clipboard
};

// The darkest grey among the pixels around p: a one-pixel line may fall beside the projection.
int DarkestAround(const QImage& picture, QPoint p) {
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, Grey(picture.pixelColor(p.x() + dx, p.y() + dy)));
    return darkest;
}

TEST_F(PaperPictureTest, PicturesOnWhitePaperKeepTheFacesAndTheirEdges) {
    g_BackgroundColor[0] = g_BackgroundColor[1] = g_BackgroundColor[2] = 1.0f;
    Import("made", "shading_cubes.dxf");
    LONG err = 0;
    ASSERT_EQ(sg_->SetShadeMode(0, ZelSmoothShadingWithEdges, &err), S_OK);
    CMyKalvexView* view = FittedView(kViewTop);
    const PaperCase cases[] = {
        {"BMP file", ID_EXPORT_BMP, "paper.bmp"},
        {"JPEG file", ID_EXPORT_JPEG, "paper.jpg"},
        {"clipboard", ID_EDIT_COPY_IMAGE, nullptr},
    };
    const struct {
        Point centre;
        bool headOn; // square to the view: the part's own white
    } faces[] = {{kUprightTop, true}, {kTiltedTop, false}, {kTiltedPlusY, false}};
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture;
        if (c.file) {
            host_.exportPath = root_ + "/" + c.file;
            ASSERT_TRUE(view->ExecuteCommand(c.command));
            picture = picture_files::ReadPicture(*host_.exportPath);
        } else {
            QGuiApplication::clipboard()->clear();
            ASSERT_TRUE(view->ExecuteCommand(c.command));
            picture = QGuiApplication::clipboard()->image();
        }
        ASSERT_TRUE(messages_.empty()) << messages_.front();
        ASSERT_EQ(picture.size(), QSize(kPaneWidth, kPaneHeight));
        // The model inks the paper: a fair share of the picture is not white.
        EXPECT_GT(ModelPixels(picture).size(), 2000u);
        for (const auto& face : faces) {
            const QColor c = picture.pixelColor(PixelOf(view, face.centre));
            if (face.headOn) {
                EXPECT_GE(Grey(c), 250) << c.name().toStdString();
                continue;
            }
            EXPECT_LE(Grey(c), 240) << c.name().toStdString() << " is lost in the paper";
            EXPECT_GE(Grey(c), 100) << c.name().toStdString();
        }
        // The edge between the tilted cube's top and upper side, darker than both.
        const int top = Grey(picture.pixelColor(PixelOf(view, kTiltedTop)));
        const int side = Grey(picture.pixelColor(PixelOf(view, kTiltedPlusY)));
        const int edge = DarkestAround(picture, PixelOf(view, kTiltedTopEdge));
        EXPECT_LE(edge, std::min(top, side) - 40) << "faces " << top << " and " << side;
    }
    host_.exportPath.reset();
}

} // namespace
