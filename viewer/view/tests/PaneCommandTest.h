// A test of a pane's commands in a world of its own (its pane, controller and command map as
// `commands`), made afresh for each case of a table, with the message boxes recorded and
// answered by `answer_`.
#pragma once

#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/core/ViewerState.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/interaction/InteractionController.h"

#include <memory>
#include <string>
#include <vector>

template <class World> class PaneCommandTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        oldHook_ = kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return answer_;
        });
        Fresh();
    }
    void TearDown() override {
        w_.reset();
        kx::SetMessageBoxHook(oldHook_);
        ViewerFixture::TearDown();
    }
    // A new world and program state.
    void Fresh() {
        w_.reset();
        ResetViewerState();
        ResetMore();
        boxes_.clear();
        w_ = std::make_unique<World>();
    }
    // What a test's program state needs beyond the reset one.
    virtual void ResetMore() {}
    static void Click(InteractionController& control, int x, int y) {
        control.OnLButtonDown(x, y, false, false);
        control.OnLButtonUp(x, y);
    }
    CmdUI State(int id) {
        CmdUI ui(id);
        w_->commands.UpdateCommand(ui);
        return ui;
    }

    std::unique_ptr<World> w_;
    std::vector<std::string> boxes_;
    int answer_ = kx::IDYES;
    kx::MessageBoxHook oldHook_;
};
