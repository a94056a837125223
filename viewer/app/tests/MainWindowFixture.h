// The main window as the program starts it, for the window tests: scripted answers to its
// prompts, its commands routed, and closed again as the user closes it.
#pragma once

#include "viewer/app/tests/AppTestSupport.h"

#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/frame/CSplashWnd.h"
#include "viewer/document/CMyKalvexDoc.h"

#include "viewer/view/pane/CMyKalvexView.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <memory>

class MainWindowTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Start();
    }
    void TearDown() override {
        Stop();
        AppFixture::TearDown();
    }
    // The program's start as kalvex runs it, with scripted answers afterwards.
    void Start(QStringList arguments = {"kalvex"}) {
        app_ = std::make_unique<CMyKalvexApp>();
        ASSERT_EQ(app_->InitInstance(arguments), -1);
        auto prompts = std::make_unique<ScriptedPrompts>();
        prompts_ = prompts.get();
        app_->SetPrompts(std::move(prompts));
        frame_ = app_->GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
    }
    // Closes the window as the user does, answering Yes to the exit question and No to
    // saving what the test changed.
    void Stop() {
        if (!app_)
            return;
        CSplashWnd::HideSplashScreen();
        if (frame_->isVisible()) {
            prompts_->answers.push_back(kx::IDYES);
            if (Doc() && Doc()->IsModified())
                prompts_->answers.push_back(kx::IDNO);
            frame_->close();
        }
        if (app_->GetDocument())
            app_->GetDocument()->ResetSceneGraph();
        app_.reset();
        frame_ = nullptr;
    }
    void Run(int id) { app_->Router().Route(id); }
    // Lets the window apply what a command or a new size left posted (the splitters' layout,
    // the fit that follows a resize, the panes' paints) until every pane drew at its size.
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return PanesDrawnAtTheirSize(); }, kEffectDeadlineMs))
            << "the panes did not settle";
    }
    bool PanesDrawnAtTheirSize() {
        QCoreApplication::sendPostedEvents();
        for (int r = 0; r < frame_->Rows(); ++r)
            for (int c = 0; c < frame_->Columns(); ++c) {
                CMyKalvexView* pane = frame_->Pane(r, c);
                const double ratio = pane->devicePixelRatioF();
                if (!pane->isVisible() ||
                    pane->Camera().m_dViewportWidth != static_cast<int>(pane->width() * ratio) ||
                    pane->Camera().m_dViewportHeight != static_cast<int>(pane->height() * ratio))
                    return false;
            }
        return true;
    }
    CmdUI State(int id) { return app_->Router().StateOf(id); }
    CMyKalvexDoc* Doc() { return app_->GetDocument(); }
    ISceneGraph* Scene() { return Doc()->GetSceneGraph(); }
    // The nodes right below the scene's root.
    int TopNodes() {
        LONG root = 0, child = -1, err = 0;
        int count = 0;
        Scene()->GetIdRoot(&root);
        for (Scene()->GetFirstChild(root, &child, &err); err == 1 && child > 0;
             Scene()->GetNextChild(root, &child, &err))
            ++count;
        return count;
    }

    std::unique_ptr<CMyKalvexApp> app_;
    CMainFrame* frame_ = nullptr;
    ScriptedPrompts* prompts_ = nullptr;
};
