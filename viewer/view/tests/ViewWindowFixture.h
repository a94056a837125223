// The pane's window tests' fixture: the real scene graph registered in the test's own registry
// and created by class id, a document bound to it, panes shown under the X server, a cube to
// look at, pixel helpers and the message boxes recorded.
#pragma once

#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/MessageBox.h"
#include "testsupport/ProgramRun.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QMenu>

#include <QTest>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kWidth = 240, kHeight = 180;

class ViewWindowTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kNodara}), 0);
        ASSERT_EQ(CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ISceneGraph,
                                   reinterpret_cast<void**>(&sg_)),
                  S_OK);
        sg_->ResetSceneGraph();
        doc_ = std::make_unique<CMyKalvexDoc>();
        doc_->m_pSceneGraph = sg_;
        g_bGridVisible = 0;
        oldHook_ = kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            messages_.push_back(text);
            return kx::IDOK;
        });
    }
    void TearDown() override {
        views_.clear();
        doc_.reset();
        if (sg_) {
            sg_->ResetSceneGraph();
            sg_->Release();
        }
        kx::SetMessageBoxHook(oldHook_);
        CoFreeUnusedLibraries();
        ViewerFixture::TearDown();
    }

    // A cube of side 2 around the origin, in the given colour.
    void AddCube(float r, float g, float b) {
        LONG instance = 0, part = 0, err = 0;
        sg_->CreatePartInstance(&instance);
        sg_->SetParent(instance, 0, &err);
        sg_->CreatePart(&part);
        sg_->SetPart(instance, part, &err);
        ASSERT_EQ(sg_->BeginTriMesh(part, &err), S_OK);
        const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
        for (const auto& f : faces) {
            for (const auto& tri : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
                float p[9];
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i)
                        p[3 * k + i] = c[tri[k]][i];
                sg_->AddTriangle3P(part, p, &err);
            }
        }
        sg_->EndTriMesh(part, &err);
        sg_->SetExternalColor(instance, r, g, b, &err);
        sg_->SetInternalColor(instance, r, g, b, &err);
    }

    CMyKalvexView* MakeView(int width = kWidth, int height = kHeight) {
        views_.push_back(std::make_unique<CMyKalvexView>(doc_.get()));
        CMyKalvexView* view = views_.back().get();
        view->resize(width, height);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }

    static QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    static QColor Background() {
        return QColor::fromRgbF(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2]);
    }
    static bool Near(const QColor& a, const QColor& b, int tolerance = 3) {
        return std::abs(a.red() - b.red()) <= tolerance &&
               std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    ISceneGraph* sg_ = nullptr;
    std::unique_ptr<CMyKalvexDoc> doc_;
    std::vector<std::unique_ptr<CMyKalvexView>> views_;
    std::vector<std::string> messages_;
    kx::MessageBoxHook oldHook_;
};

// The main frame as the view sees it: the status pane's text.
// Records the prompt in status pane 2.
class PromptHost : public StandInViewHost {
public:
    void ShowPrompt(const std::string& text) override { status = text; }

    std::string status = "untouched";
};

// Records what the pane asks of its host; each popup is built as the program builds it and
// kept for inspection instead of being shown. The floating windows show as the test sets them.
class RecordingHost : public ViewHost {
public:
    void SetDragName(const std::string& name) override { dragNames.push_back(name); }
    void ShowPrompt(const std::string& text) override { prompt = text; }
    void SetMeasurementText(const std::string& text) override { measurement = text; }
    void ShowMeasurementOutput(int show) override { measurementOutput = show == 1; }
    bool IsMeasurementOutputVisible() override { return measurementOutput; }
    void ShowEndDimensioning(int show) override { endDimensioning = show == 1; }
    bool IsEndDimensioningVisible() override { return endDimensioning; }
    std::optional<NoteEntry> AskNote() override { return std::nullopt; }
    void UpdateCommand(CmdUI& ui) override { ui.Enable(false); }
    void RouteCommand(int) override {}
    int TrackPopupMenu(const PopupMenu& popup, int, int) override {
        menu.reset(BuildQMenu(popup, nullptr));
        return 0;
    }

    std::vector<std::string> dragNames;
    std::string prompt, measurement;
    std::unique_ptr<QMenu> menu;
    bool measurementOutput = false, endDimensioning = false;
};
