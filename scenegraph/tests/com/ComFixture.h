// The server as its clients see it: each test registers the real library in a registry of its
// own and starts from a fresh object (the library left by the previous test is unloaded).
#pragma once

#include "interfaces/ISceneGraph.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ModuleVersion.h"
#include "platform/com/Variant.h"
#include "platform/registry/Registry.h"
#include "testsupport/ProgramRun.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// dlopen with RTLD_NOLOAD never loads anything. It returns a handle only when the library is
// already in the process, and that handle holds a reference of its own, so it is closed again at
// once. That way the check itself does not keep the library loaded.
inline bool NodaraLoaded() {
    void* h = dlopen(kNodara.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) {
        dlclose(h);
        return true;
    }
    return false;
}

class SceneGraphCom : public ::testing::Test {
protected:
    // The registry directory must be set and the library registered in it before CoCreateInstance,
    // because creation looks the class up in that directory.
    void SetUp() override {
        const char* old = std::getenv("KALVEX_REGISTRY_DIR");
        m_oldDir = old != nullptr ? old : "";
        // An unset variable and one set to an empty string are told apart here, so that TearDown
        // restores exactly the state the test found.
        m_hadDir = old != nullptr;
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/kx-nodara-XXXXXX";
        m_dir = mkdtemp(tmpl);
        setenv("KALVEX_REGISTRY_DIR", m_dir.c_str(), 1);
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kNodara}), 0);
        // Every test starts from a fresh object: the library left by the previous test unloads.
        CoFreeUnusedLibraries();
        // This checks that the previous test's library was really unloaded, so the state the
        // library keeps for the process starts fresh.
        ASSERT_FALSE(NodaraLoaded());
        ASSERT_EQ(Create(&m_sg), S_OK);
    }
    // Every object is released before CoFreeUnusedLibraries, because a library that still has live
    // objects stays loaded. Removing the directory afterwards also removes this test's
    // registration.
    void TearDown() override {
        for (ISceneGraph* p : m_extra)
            p->Release();
        if (m_sg != nullptr)
            m_sg->Release();
        CoFreeUnusedLibraries();
        if (m_hadDir) {
            setenv("KALVEX_REGISTRY_DIR", m_oldDir.c_str(), 1);
        } else {
            unsetenv("KALVEX_REGISTRY_DIR");
        }
        std::filesystem::remove_all(m_dir);
    }
    HRESULT Create(ISceneGraph** out) {
        return CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ISceneGraph,
                                reinterpret_cast<void**>(out));
    }
    // A failed creation is recorded by EXPECT without stopping the test, and the id is then
    // returned as 0.
    LONG NewAssembly() {
        LONG id = 0;
        EXPECT_EQ(m_sg->CreateAssembly(&id), S_OK);
        return id;
    }
    LONG NewInstance() {
        LONG id = 0;
        EXPECT_EQ(m_sg->CreatePartInstance(&id), S_OK);
        return id;
    }
    // (errCode, hr) of SetParent
    std::pair<LONG, HRESULT> Attach(LONG son, LONG parent) {
        // The 99 shows a call that never wrote its error code, since 99 is neither of the codes
        // SetParent is checked for.
        LONG err = 99;
        const HRESULT hr = m_sg->SetParent(son, parent, &err);
        return {err, hr};
    }
    // The walk stops at the first answer that is not S_OK. An end of list must leave err at -1,
    // which tells a finished walk apart from another failure; a node with no children gives an
    // empty vector.
    std::vector<LONG> Children(LONG node) {
        std::vector<LONG> ids;
        LONG child = 0, err = 0;
        if (m_sg->GetFirstChild(node, &child, &err) != S_OK)
            return ids;
        do {
            ids.push_back(child);
        } while (m_sg->GetNextChild(node, &child, &err) == S_OK);
        EXPECT_EQ(err, -1);
        return ids;
    }
    // The 99 likewise stays when GetParent writes nothing, and the HRESULT is handed back only
    // when the caller asks for it.
    LONG Parent(LONG node, HRESULT* hr = nullptr) {
        LONG parent = 99;
        const HRESULT r = m_sg->GetParent(node, &parent);
        if (hr)
            *hr = r;
        return parent;
    }

    ISceneGraph* m_sg = nullptr;
    // Further objects a test creates go here, so that TearDown releases them along with the main
    // one.
    std::vector<ISceneGraph*> m_extra;
    std::string m_dir, m_oldDir;
    bool m_hadDir = false;
};
