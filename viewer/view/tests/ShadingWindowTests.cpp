// How the pane lights and outlines a drawing's solids, read back from the pixels: faces turned
// differently differ in every kind of view, only a white face seen head-on is pure white (its own
// colour), a fill seen from its back keeps its colour, the edges of "Smooth Shading w/ Edges" stand
// out from the faces they border, and a printed page keeps the faces on white paper.
#include "viewer/view/tests/ShadingFixture.h"

#include "viewer/core/CommandIds.h"
#include "interfaces/SceneGraphCodes.h"

#include <QProcess>

#include <algorithm>
#include <optional>

namespace {

using namespace shading;

struct FacePair {
    const char* name;
    int viewType;
    Point a, b; // centres of two faces turned differently
    bool seesAFaceHeadOn;
    std::optional<Point> headOn; // the centre of such a face, where nothing hides it
};

// Faces of one part turned differently show different greys, at the drawing's own colour (white),
// in every kind of view; a face seen head-on shows that white whole, and no pixel of a view that
// sees no face head-on is pure white (no face is lit past its colour).
TEST_F(ShadingTest, FacesTurnedDifferentlyDifferAndOnlyAFaceSeenHeadOnIsPureWhite) {
    Import("made", "shading_cubes.dxf");
    const FacePair cases[] = {
        {"iso: the upright cube's two sides", kViewIso, kUprightPlusX, kUprightPlusY, false, {}},
        {"iso: the upright cube's top and side", kViewIso, kUprightTop, kUprightPlusX, false, {}},
        {"perspective: the upright cube's two sides",
         kViewPerspective,
         kUprightPlusX,
         kUprightPlusY,
         false,
         {}},
        {"top: the tilted cube's top and upper side", kViewTop, kTiltedTop, kTiltedPlusY, true,
         kUprightTop},
        {"front: the tilted cube's top and front", kViewFront, kTiltedTop, kTiltedMinusY, true,
         kUprightMinusY},
        // The upright cube's side, square to the view, lies behind the tilted cube.
        {"right: the tilted cube's side and front",
         kViewRight,
         kTiltedPlusX,
         kTiltedMinusY,
         true,
         {}},
    };
    for (const FacePair& c : cases) {
        SCOPED_TRACE(c.name);
        CMyKalvexView* view = FittedView(c.viewType);
        const QImage picture = view->GrabPicture();
        const QColor a = At(picture, PixelOf(view, c.a).x(), PixelOf(view, c.a).y());
        const QColor b = At(picture, PixelOf(view, c.b).x(), PixelOf(view, c.b).y());
        EXPECT_FALSE(Near(a, Background(), 4)) << "the first face is not where it should be";
        EXPECT_FALSE(Near(b, Background(), 4)) << "the second face is not where it should be";
        EXPECT_GE(std::abs(Grey(a) - Grey(b)), 10)
            << a.name().toStdString() << " against " << b.name().toStdString();
        const std::vector<QColor> model = ModelPixels(picture);
        EXPECT_GT(model.size(), 500u);
        if (c.headOn) {
            const QPoint at = PixelOf(view, *c.headOn);
            const QColor face = At(picture, at.x(), at.y());
            EXPECT_GE(Grey(face), 250) << face.name().toStdString();
        }
        if (!c.seesAFaceHeadOn) {
            EXPECT_EQ(std::count_if(model.begin(), model.end(), PureWhite), 0);
        }
        views_.clear();
    }
}

// The upright cube's top in the top view, the face a user sees first of a plan's solids: in the
// drawing's own white, and not the same as the edge-on faces' nothing.
TEST_F(ShadingTest, AFaceSquareToTheTopViewShowsItsOwnColour) {
    Import("made", "shading_cubes.dxf");
    CMyKalvexView* view = FittedView(kViewTop);
    const QPoint at = PixelOf(view, kUprightTop);
    const QColor top = At(view->GrabPicture(), at.x(), at.y());
    EXPECT_GE(Grey(top), 250) << top.name().toStdString();
}

// A SOLID wound clockwise turns its back to the top view: it shows its own red, not black. The
// background is black, which the red stands out from as it is (on the default dark blue it would
// be lightened, as a line would).
TEST_F(ShadingTest, AClockwiseFillInTheTopViewHasItsOwnColour) {
    g_BackgroundColor[0] = g_BackgroundColor[1] = g_BackgroundColor[2] = 0;
    Import("made", "shading_cubes.dxf");
    for (int viewType : {kViewTop, kViewIso}) {
        SCOPED_TRACE(viewType);
        CMyKalvexView* view = FittedView(viewType);
        const QPoint at = PixelOf(view, kSolidCentre);
        const QColor fill = At(view->GrabPicture(), at.x(), at.y());
        EXPECT_GE(fill.red(), 150) << fill.name().toStdString();
        EXPECT_LE(fill.green(), 40) << fill.name().toStdString();
        EXPECT_LE(fill.blue(), 40) << fill.name().toStdString();
        views_.clear();
    }
}

struct EdgeCase {
    const char* name;
    int viewType;
    bool darkPart;  // the parts recoloured dark blue
    Point edge;     // the middle of a feature edge
    Point faces[2]; // centres of the two faces it joins
};

// "Smooth Shading w/ Edges": some pixel on an edge differs clearly from both faces it joins,
// whether the part is light or dark and whether its faces face the light or not.
TEST_F(ShadingTest, EdgesOfSmoothShadingWithEdgesStandOutFromTheirFaces) {
    Import("made", "shading_cubes.dxf");
    LONG err = 0;
    ASSERT_EQ(sg_->SetShadeMode(0, ZelSmoothShadingWithEdges, &err), S_OK);
    const EdgeCase cases[] = {
        {"top: the white tilted cube's edge between its lit faces",
         kViewTop,
         false,
         kTiltedTopEdge,
         {kTiltedTop, kTiltedPlusY}},
        {"iso: the white cube's upright edge",
         kViewIso,
         false,
         {5, 5, 5},
         {kUprightPlusX, kUprightPlusY}},
        {"iso: a dark blue cube's upright edge",
         kViewIso,
         true,
         {5, 5, 5},
         {kUprightPlusX, kUprightPlusY}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.darkPart)
            sg_->SetExternalColor(0, 0.05f, 0.05f, 0.35f, &err);
        CMyKalvexView* view = FittedView(c.viewType);
        const QImage picture = view->GrabPicture();
        const QPoint e = PixelOf(view, c.edge);
        const QPoint a = PixelOf(view, c.faces[0]), b = PixelOf(view, c.faces[1]);
        const int faceA = Grey(At(picture, a.x(), a.y())), faceB = Grey(At(picture, b.x(), b.y()));
        // The line may fall on any pixel next to the projected point; the others are faces.
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int g = Grey(At(picture, e.x() + dx, e.y() + dy));
                best = std::max(best, std::min(std::abs(g - faceA), std::abs(g - faceB)));
            }
        EXPECT_GE(best, 40) << "faces " << faceA << " and " << faceB;
        views_.clear();
    }
}

// Printed on white paper, the 3D solids drawing's faces are on the page: the page has ink where
// the model is, and the tilted cube's top, turned from the top view, is not lost in the paper.
// (The upright cube's top, square to the view, shows the drawing's own white, as the paper does.)
TEST_F(ShadingTest, APrintedPageKeepsTheFaces) {
    Import("made", "shading_cubes.dxf");
    CMyKalvexView* view = FittedView(kViewTop);
    const QPoint top = PixelOf(view, kTiltedTop);
    const std::string pdf = root_ + "/solids.pdf";
    host_.printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->ExecuteCommand(ID_FILE_PRINT));
    ASSERT_TRUE(messages_.empty()) << messages_.front();

    const int dpi = 40;
    const QString prefix = QString::fromStdString(root_ + "/page");
    QProcess raster;
    raster.start("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile",
                              QString::fromStdString(pdf), prefix});
    ASSERT_TRUE(raster.waitForFinished(30000) && raster.exitCode() == 0);
    const QImage page(prefix + ".ppm");
    ASSERT_FALSE(page.isNull());
    // The picture is fitted to the printable area and centred on it.
    const QRectF paint = host_.printer.pageLayout().paintRect(QPageLayout::Inch);
    const double scale =
        std::min(paint.width() * dpi / kPaneWidth, paint.height() * dpi / kPaneHeight);
    const double left = paint.center().x() * dpi - kPaneWidth * scale / 2;
    const double upper = paint.center().y() * dpi - kPaneHeight * scale / 2;
    const QColor face = page.pixelColor(static_cast<int>(left + (top.x() + 0.5) * scale),
                                        static_cast<int>(upper + (top.y() + 0.5) * scale));
    EXPECT_LE(Grey(face), 240) << face.name().toStdString();
    EXPECT_GE(Grey(face), 100) << face.name().toStdString();
}

// The drawing of 3D solids from the corpus (four upright white blocks with holes, a pocket and a
// notch): no pixel is pure white in the iso view, which sees no face head-on; in the iso view its
// faces show at least two greys ten levels apart, each over a twentieth of the model (in the top
// view nearly all that shows is the blocks' tops, which face the eye and show their white).
TEST_F(ShadingTest, TheSolidsDrawingShowsItsFaces) {
    Import("dxf", "AC1024_ezdxf_3dsolids.dxf");
    const struct {
        int viewType;
        bool greysApart; // and no pixel pure white
    } cases[] = {{kViewIso, true}, {kViewTop, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewType);
        CMyKalvexView* view = FittedView(c.viewType);
        const std::vector<QColor> model = ModelPixels(view->GrabPicture());
        ASSERT_GT(model.size(), 1000u);
        if (c.greysApart) {
            EXPECT_EQ(std::count_if(model.begin(), model.end(), PureWhite), 0);
        }
        int counts[256] = {};
        for (const QColor& px : model)
            ++counts[Grey(px)];
        std::vector<int> common;
        for (int g = 0; g < 256; ++g)
            if (counts[g] * 20 >= static_cast<int>(model.size()))
                common.push_back(g);
        ASSERT_FALSE(common.empty());
        if (c.greysApart) {
            EXPECT_GE(common.back() - common.front(), 10);
        }
        views_.clear();
    }
}

} // namespace
