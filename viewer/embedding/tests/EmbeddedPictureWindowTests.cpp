// The embedded object's picture with the real scene graph under the X server: the first view's
// square frame, and a picture without any view (an object loaded and never activated).
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/embedding/CMyKalvexSrvrItem.h"

#include <QApplication>
#include <QPainter>

namespace {

// An annotation object that notes the off-screen values while the frame draws it.
class OffscreenWitness : public FKalvexGraphicObject {
public:
    void Draw(double) override {
        seen.push_back({g_bRenderingOffscreen, g_nOffscreenWidth, g_nOffscreenHeight});
    }
    void DrawFast() override {}
    void DrawXSection(double) override {}
    void ComputeGeometry() override {}
    int PickVertex(float*, float*, float*) override { return 0; }
    int PickSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    int PickXSectionSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    void WriteVRML(std::FILE*) override {}

    struct Seen {
        int offscreen, width, height;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
};

class EmbeddedPictureTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        // The picture is on white paper whatever the user's background.
        g_BackgroundColor[0] = 0.2f;
        g_BackgroundColor[1] = 0.4f;
        g_BackgroundColor[2] = 0.6f;
        AddCube(1, 0, 0);
        witness_ = new OffscreenWitness;
        doc_->m_graphObjList.AddTail(witness_); // the document deletes it
    }

    // A red bar along X, `half` long each way from the origin and 1 across.
    void AddBar(float half) {
        LONG instance = 0, part = 0, err = 0;
        sg_->CreatePartInstance(&instance);
        sg_->SetParent(instance, 0, &err);
        sg_->CreatePart(&part);
        sg_->SetPart(instance, part, &err);
        ASSERT_EQ(sg_->BeginTriMesh(part, &err), S_OK);
        const float c[8][3] = {{-half, -1, -1}, {half, -1, -1}, {half, 1, -1}, {-half, 1, -1},
                               {-half, -1, 1},  {half, -1, 1},  {half, 1, 1},  {-half, 1, 1}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
        for (const auto& f : faces)
            for (const auto& tri : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
                float p[9];
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i)
                        p[3 * k + i] = c[tri[k]][i];
                sg_->AddTriangle3P(part, p, &err);
            }
        sg_->EndTriMesh(part, &err);
        sg_->SetExternalColor(instance, 1, 0, 0, &err);
        sg_->SetInternalColor(instance, 1, 0, 0, &err);
    }

    // The box of the picture's pixels that are not white paper.
    static QRect ModelBox(const QImage& picture) {
        int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (!IsWhite(picture.pixelColor(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    static bool IsWhite(const QColor& c) { return Near(c, QColor(255, 255, 255)); }
    static bool IsRedModel(const QColor& c) {
        return c.red() > 120 && c.green() < 60 && c.blue() < 60;
    }

    OffscreenWitness* witness_ = nullptr;
};

TEST_F(EmbeddedPictureTest, AWideViewGivesASquarePictureFillingTheExtent) {
    CMyKalvexView* view = MakeView(600, 400);
    view->Camera().m_dDistance = 8;
    view->SetViewType(kViewTop); // draws, and publishes the camera
    witness_->seen.clear();

    CMyKalvexSrvrItem item(doc_.get());
    const QImage square = item.DrawOffscreen();
    ASSERT_EQ(square.size(), QSize(600, 600));
    EXPECT_EQ(witness_->seen, (std::vector<OffscreenWitness::Seen>{{1, 600, 600}}));
    EXPECT_EQ(g_bRenderingOffscreen, 0);
    EXPECT_EQ(g_nOffscreenWidth, 0);
    EXPECT_EQ(g_nOffscreenHeight, 0);
    EXPECT_TRUE(IsWhite(square.pixelColor(5, 5))) << square.pixelColor(5, 5).name().toStdString();
    EXPECT_TRUE(IsRedModel(square.pixelColor(300, 300)))
        << square.pixelColor(300, 300).name().toStdString();
    // Fitted to the square from the view's direction: the same cube, as wide on both axes.
    int redRow = 0, redColumn = 0;
    for (int i = 0; i < 600; ++i) {
        redRow += IsRedModel(square.pixelColor(i, 300));
        redColumn += IsRedModel(square.pixelColor(300, i));
    }
    EXPECT_GT(redRow, 50);
    EXPECT_NEAR(redRow, redColumn, 4);

    // Into the 800 x 800 logical extent, whatever rectangle the container gives it.
    QImage extent(800, 800, QImage::Format_RGB32);
    extent.fill(Qt::black);
    {
        QPainter painter(&extent);
        painter.setViewport(0, 0, 800, 800);
        EXPECT_TRUE(item.OnDraw(&painter));
    }
    EXPECT_TRUE(IsWhite(extent.pixelColor(2, 2)));
    EXPECT_TRUE(IsWhite(extent.pixelColor(797, 797)));
    EXPECT_TRUE(IsRedModel(extent.pixelColor(400, 400)));
    const QImage small = item.Picture(200, 100);
    ASSERT_EQ(small.size(), QSize(200, 100));
    EXPECT_TRUE(IsRedModel(small.pixelColor(100, 50)));
    EXPECT_TRUE(IsWhite(small.pixelColor(1, 1)));
    EXPECT_EQ(g_bRenderingOffscreen, 0);
}

TEST_F(EmbeddedPictureTest, AModelFittedToAWideViewIsWholeInTheSquarePicture) {
    // Six times as long as it is wide: fitted to a wide pane, a square with that pane's camera
    // would show its middle only.
    AddBar(6);
    struct Case {
        const char* name;
        int viewType;
    };
    for (const Case& c : {Case{"Top", kViewTop}, Case{"Iso", kViewIso}}) {
        SCOPED_TRACE(c.name);
        CMyKalvexView* view = MakeView(800, 200);
        view->SetViewType(c.viewType);
        view->ZoomFit(0);
        view->SetViewType(c.viewType); // draws, and publishes the fitted camera
        const double distance = g_SharedCamera.distance;

        CMyKalvexSrvrItem item(doc_.get());
        const QImage square = item.DrawOffscreen();
        ASSERT_EQ(square.size(), QSize(800, 800));
        const QRect model = ModelBox(square);
        // Whole: white paper all round it. Fitted: it spans most of the square.
        EXPECT_TRUE(QRect(1, 1, 798, 798).contains(model))
            << model.x() << "," << model.y() << " " << model.width() << " x " << model.height();
        EXPECT_GT(model.width(), 320) << model.width();
        // The views' camera is as the view left it.
        EXPECT_EQ(g_SharedCamera.distance, distance);
        EXPECT_EQ(g_SharedCamera.viewportWidth, 800);
        EXPECT_EQ(g_SharedCamera.viewportHeight, 200);
        views_.clear();
    }
}

TEST_F(EmbeddedPictureTest, AnObjectWithoutAViewIsDrawnWithTheSharedCamera) {
    // As a loaded document leaves it: the camera of the file, no view ever made.
    g_SharedCamera.target[0] = g_SharedCamera.target[1] = g_SharedCamera.target[2] = 0;
    g_SharedCamera.azimuth = 0;
    g_SharedCamera.elevation = 90;
    g_SharedCamera.distance = 8;
    g_SharedCamera.up[0] = 0;
    g_SharedCamera.up[1] = 1;
    g_SharedCamera.up[2] = 0;
    g_SharedCamera.viewportWidth = 600;
    g_SharedCamera.viewportHeight = 400;
    g_SharedCamera.viewType = kViewTop;
    ASSERT_TRUE(CMyKalvexView::AllViews().empty());

    CMyKalvexSrvrItem item(doc_.get());
    const QImage square = item.DrawOffscreen();
    ASSERT_EQ(square.size(), QSize(800, 800));
    EXPECT_EQ(witness_->seen, (std::vector<OffscreenWitness::Seen>{{1, 800, 800}}));
    EXPECT_TRUE(IsRedModel(square.pixelColor(400, 400)))
        << square.pixelColor(400, 400).name().toStdString();
    EXPECT_TRUE(IsWhite(square.pixelColor(3, 3)));
    // The shared camera is read, not changed.
    EXPECT_EQ(g_SharedCamera.viewportWidth, 600);
    EXPECT_EQ(g_SharedCamera.viewportHeight, 400);
    EXPECT_EQ(g_nOffscreenWidth, 0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
