// The fixture of the translator host's and the batch conversion's tests: a registry of the
// test's own with the real scene graph registered and bound, and a scratch working folder made
// the current folder for the test (the program itself never changes its current folder).
#pragma once

#include "core/ViewerState.h"
#include "document/CMyKalvexDoc.h"
#include "document/CMyKalvexDocBinding.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "testsupport/ProgramRun.h"
#include "testsupport/RegistryTestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

inline const std::string kDrafton = kBin + "/Translators/libdrafton.so";
// The test translators' classes (tests/servers/kxtest_translator.cpp) and one whose library
// does not exist.
inline const char kFailingClsid[] = "{7E570001-0000-0000-0000-000000000001}";
inline const char kThrowingClsid[] = "{7E570001-0000-0000-0000-000000000002}";
inline const char kMissingClsid[] = "{7E570001-0000-0000-0000-0000000000FF}";

inline void SetDefaultValue(const std::string& key, const std::string& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(h, nullptr, value), ERROR_SUCCESS);
    RegCloseKey(h);
}
inline void RegisterTestClass(const char* clsid, const std::string& library) {
    SetDefaultValue(std::string("CLSID\\") + clsid + "\\InprocServer32", library);
}
inline void RegisterExtension(const std::string& extension, const std::string& value) {
    SetDefaultValue("Kalvex30.Translators\\" + extension, value);
}
// Drafton for .DWG, .DXF and .SAT; .FAIL and .BOOM for the test translators; .GONE for a class
// whose library is missing; .BAD for a value that is no class id.
inline void RegisterTranslators() {
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kDrafton}), 0);
    RegisterTestClass(kFailingClsid, KX_TEST_TRANSLATOR);
    RegisterTestClass(kThrowingClsid, KX_TEST_TRANSLATOR);
    RegisterTestClass(kMissingClsid, kBin + "/Translators/libmissing.so");
    RegisterExtension(".FAIL", kFailingClsid);
    RegisterExtension(".BOOM", kThrowingClsid);
    RegisterExtension(".GONE", kMissingClsid);
    RegisterExtension(".BAD", "not a class id");
}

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
