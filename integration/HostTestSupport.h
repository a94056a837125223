// The fixture of the translator host's and the batch conversion's tests: a registry of the
// test's own with the real scene graph registered and bound, and a scratch working folder made
// the current folder for the test (the program itself never changes its current folder). The
// translators are registered with testsupport/TestTranslators.h.
#pragma once

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/CMyKalvexDocBinding.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "testsupport/ProgramRun.h"
#include "testsupport/RegistryTestDir.h"
#include "testsupport/TestTranslators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

#ifdef KX_CAD3D_FIXTURES
// The exchange translator of the build and the model fixtures it reads.
inline const std::string kTrelix = kBin + "/Translators/libtrelix.so";
inline const fs::path kCad3d = KX_CAD3D_FIXTURES;
#endif

// A real drawing of the fixture corpus copied to `to`.
inline void CopyFixture(const char* name, const fs::path& to) {
    fs::copy_file(fs::path(KX_CAD_FIXTURES) / "dxf" / name, to,
                  fs::copy_options::overwrite_existing);
}

// Whether the scene holds a node of that name.
inline bool SceneHasNode(ISceneGraph* sg, const char16_t* name) {
    LONG root = 0, id = -1, err = 0;
    sg->GetIdRoot(&root);
    BSTR text = SysAllocString(name);
    sg->GetNodeIDFromName(root, text, &id, &err);
    SysFreeString(text);
    return id > 0;
}

class HostFixture : public RegistryDirFixture {
protected:
    void SetUp() override {
        RegistryDirFixture::SetUp();
        ResetViewerState();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/libnodara.so"}), 0);
        ASSERT_EQ(CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ISceneGraph,
                                   reinterpret_cast<void**>(&sg_)),
                  S_OK);
        sg_->ResetSceneGraph();
        // Every document of the test binds the same scene graph, with a reference of its own.
        binder_ = SetSceneGraphBinder([this] {
            sg_->AddRef();
            return sg_;
        });
        work_ = fs::path(root_) / "work";
        fs::create_directories(work_);
        previous_ = fs::current_path();
        fs::current_path(work_);
    }
    // The nodes right below the scene's root.
    LONG TopCount() {
        LONG root = 0, child = -1, err = 0, count = 0;
        sg_->GetIdRoot(&root);
        for (sg_->GetFirstChild(root, &child, &err); err == 1 && child > 0;
             sg_->GetNextChild(root, &child, &err))
            ++count;
        return count;
    }
    void TearDown() override {
        fs::current_path(previous_);
        SetSceneGraphBinder(binder_);
        if (sg_ != nullptr) {
            sg_->ResetSceneGraph();
            sg_->Release();
        }
        CoFreeUnusedLibraries();
        ResetViewerState();
        RegistryDirFixture::TearDown();
    }

    ISceneGraph* sg_ = nullptr;
    fs::path work_;
    fs::path previous_;
    SceneGraphBinder binder_;
};
