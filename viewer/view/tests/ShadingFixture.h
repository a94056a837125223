// What the tests of the shaded picture share: the drawing of lit cubes imported through the real
// translator, panes fitted to it, where a model point shows in a pane, the model's pixels, and a
// host that answers the print and export dialogs.
//
// The drawings go through the real translator: testdata/cad/made/shading_cubes.dxf holds an
// upright cube (side 10 around (0, 0, 5)), a cube tilted 35 degrees about X and turned 25 about Z
// around (25, 0, 5), both in colour 7, and a red SOLID over x 40..50, y -5..5 whose outline runs
// clockwise seen from above; the points below are that script's face centres.
#pragma once

#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewCamera.h"
#include "interfaces/SceneGraphCodes.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace shading {

constexpr int kPaneWidth = 320, kPaneHeight = 240;

struct Point {
    double x, y, z;
};

// Face centres of the drawing's two cubes.
constexpr Point kUprightTop{0, 0, 10}, kUprightPlusX{5, 0, 5}, kUprightPlusY{0, 5, 5};
constexpr Point kUprightMinusY{0, -5, 5};
constexpr Point kTiltedTop{26.212, -2.599, 9.096}, kTiltedPlusY{23.269, 3.712, 7.868};
constexpr Point kTiltedMinusY{26.731, -3.712, 2.132}, kTiltedPlusX{29.532, 2.113, 5.0};
constexpr Point kSolidCentre{45, 0, 0};
// The middle of the edge between the tilted cube's top and upper side.
constexpr Point kTiltedTopEdge{24.482, 1.113, 11.964};

inline int Grey(const QColor& c) {
    return qGray(c.rgb());
}

inline bool PureWhite(const QColor& c) {
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}

class ShadingHost : public StandInViewHost {
public:
    ShadingHost() : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
    }
    QPrinter* Printer() override { return &printer; }
    bool AskPrint(QPrinter&, int) override { return true; }
    void UpdateCommand(CmdUI&) override {}
    std::optional<std::string> AskExportPath(const std::string&, const std::string&,
                                             const std::string&) override {
        return exportPath;
    }

    QPrinter printer;
    std::optional<std::string> exportPath;
};

class ShadingTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/Translators/libdrafton.so"}),
                  0);
        InstallViewHost(&host_);
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        ViewWindowTest::TearDown();
    }

    // Imports a drawing of the fixture corpus (`folder`/`name`) into the test's document.
    void Import(const char* folder, const char* name) {
        const std::string copy = root_ + "/" + name;
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(std::string(KX_CAD_FIXTURES) + "/" + folder + "/" + name),
            QString::fromStdString(copy)));
        ASSERT_EQ(doc_->ImportFileQuiet(copy), kImportDone);
        // A drawing that gives no unit says which one it was taken in, and nothing else.
        for (const std::string& m : messages_)
            ASSERT_EQ(m, std::string(name) + ": no units in the file; millimetres assumed");
        messages_.clear();
    }

    // A pane of the test's size that shows `viewType` from its first frame, fitted to the model.
    CMyKalvexView* FittedView(int viewType) {
        views_.push_back(std::make_unique<CMyKalvexView>(doc_.get()));
        CMyKalvexView* view = views_.back().get();
        view->Camera().m_nViewType = viewType;
        view->resize(kPaneWidth, kPaneHeight);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        view->ZoomFit(0);
        view->update();
        QCoreApplication::processEvents();
        return view;
    }

    // The pixel (x right, y down) where the pane shows the model point p.
    static QPoint PixelOf(CMyKalvexView* view, const Point& p) {
        const ProjectionSetup s = PictureProjection(view->Camera(), view->ReadSceneBox());
        ProjectionState state{};
        GlIdentity(state.modelView);
        std::copy(s.matrix, s.matrix + 16, state.projection);
        state.viewport[2] = static_cast<int>(view->Camera().m_dViewportWidth);
        state.viewport[3] = static_cast<int>(view->Camera().m_dViewportHeight);
        double wx = 0, wy = 0, wz = 0;
        EXPECT_TRUE(ProjectPoint(state, p.x, p.y, p.z, &wx, &wy, &wz));
        return QPoint(static_cast<int>(wx), state.viewport[3] - 1 - static_cast<int>(wy));
    }

    // Every pixel of the model: not the background, inside the pane's one-pixel frame and below
    // the corner's label.
    static std::vector<QColor> ModelPixels(const QImage& picture) {
        std::vector<QColor> pixels;
        for (int y = 20; y < picture.height() - 2; ++y)
            for (int x = 2; x < picture.width() - 2; ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (!Near(c, Background(), 4))
                    pixels.push_back(c);
            }
        return pixels;
    }

    ShadingHost host_;
};

} // namespace shading
