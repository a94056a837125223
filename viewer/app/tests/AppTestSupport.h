// What the application's tests share: scripted answers to the prompts, the real scene graph
// registered in the test's registry, a small model built in it, and the viewer fixture.
#pragma once

#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/app/frame/AppPrompts.h"
#include "viewer/core/ProgramFolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"
#include "testsupport/ProgramRun.h"

#include <deque>
#include <vector>

// How long a window test waits for an effect the window system or the event loop delivers
// before it fails; the waits return as soon as the effect shows.
constexpr int kEffectDeadlineMs = 10000;

// Answers given in order; an unexpected question fails the test. Every question asked is kept.
class ScriptedPrompts : public AppPrompts {
public:
    int AskSaveChanges(const std::string& title) override { return Next("save changes " + title); }
    bool AskExit() override { return Next("exit") == kx::IDYES; }
    std::optional<std::string> AskSavePath(const std::string& caption, const std::string&,
                                           const std::string&, const std::string&) override {
        return NextPath("save dialog " + caption);
    }
    std::optional<std::string> AskOpenPath(const std::string& caption, const std::string&,
                                           const std::string&) override {
        return NextPath("open dialog " + caption);
    }

    std::deque<int> answers;                      // kx::IDYES, IDNO, IDCANCEL
    std::deque<std::optional<std::string>> paths; // nullopt: Cancel
    std::vector<std::string> asked;

private:
    int Next(const std::string& question) {
        asked.push_back(question);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question;
            return kx::IDCANCEL;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> NextPath(const std::string& question) {
        asked.push_back(question);
        if (paths.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << question;
            return std::nullopt;
        }
        std::optional<std::string> path = paths.front();
        paths.pop_front();
        return path;
    }
};

// The viewer fixture with the real scene graph: libnodara.so registered in the test's
// registry, documents bound through the real binding, message boxes recorded.
class AppFixture : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kNodara}), 0);
        g_szExeDir = kBin;
        oldBinder_ = SetSceneGraphBinder({});
        oldHook_ = kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            messages_.push_back(text);
            return kx::IDOK;
        });
    }
    void TearDown() override {
        kx::SetMessageBoxHook(oldHook_);
        SetSceneGraphBinder(oldBinder_);
        g_szExeDir.clear();
        CoFreeUnusedLibraries();
        ViewerFixture::TearDown();
    }

    // A closed box of 12 triangles, 10 x 20 x 30, in a new part instance below the root.
    static LONG AddBox(ISceneGraph* sg) {
        LONG err = 0, part = 0, instance = 0;
        sg->CreatePart(&part);
        sg->CreatePartInstance(&instance);
        sg->SetPart(instance, part, &err);
        sg->SetParent(instance, 0, &err);
        sg->BeginTriMesh(part, &err);
        const float x = 10, y = 20, z = 30;
        const float c[8][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                               {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
        const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                  {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        for (const auto& f : faces) {
            float t[9];
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    t[k * 3 + a] = c[f[k]][a];
            sg->AddTriangle3P(part, t, &err);
        }
        sg->EndTriMesh(part, &err);
        return instance;
    }

    std::vector<std::string> messages_;

private:
    SceneGraphBinder oldBinder_;
    kx::MessageBoxHook oldHook_;
};
