// Translators that fail on purpose, for the host's tests: one builds a node named "partial"
// below the scene root and then fails its Import; one throws out of Import; one runs out of
// memory in Import; one never returns from Import (for the batch's time budget); one ends its
// process in Import; one keeps 300 MB more of its process's memory at each Import and then fails
// as the first does (for the batch's workers). They describe
// themselves with a text that holds the filter's separator and parentheses.
#include "interfaces/IKalvexImport.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <new>
#include <stdexcept>

#include <unistd.h>

// Unmangled names with default visibility, so the host's dlsym finds DllGetClassObject and
// DllCanUnloadNow by these names.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr CLSID kFailing = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kThrowing = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr CLSID kHanging = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
constexpr CLSID kOutOfMemory = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
constexpr CLSID kCrashing = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 5}};
constexpr CLSID kSwelling = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 6}};
// 300 shifted left by 20 is 314572800 bytes, that is 300 MiB for each Import.
constexpr size_t kSwellBytes = size_t{300} << 20;

// How Import fails.
enum class Failure { kPartial, kThrows, kOutOfMemory, kHangs, kCrashes, kSwells };

// What the swelling translator keeps, touched so that it is resident.
std::vector<std::unique_ptr<char[]>> g_kept;

// Counts the live TestTranslator objects; DllCanUnloadNow answers S_OK only at zero, and the
// static factories are never counted.
std::atomic<long> g_objects{0};

class TestTranslator final : public IKalvexImport {
public:
    explicit TestTranslator(Failure failure) : m_failure(failure) { ++g_objects; }
    ~TestTranslator() { --g_objects; }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IKalvexImport) {
            *ppv = static_cast<IKalvexImport*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Each object fails in one way, the one chosen by its factory. kThrows and kOutOfMemory leave
    // by exception, kHangs never leaves its loop and kCrashes aborts. Only kPartial and kSwells
    // reach the scene graph and return E_FAIL, with *rootNode set to the node they made.
    HRESULT Import(BSTR, LONG* rootNode, LONG*) override {
        if (m_failure == Failure::kThrows)
            throw std::runtime_error("translator failure");
        if (m_failure == Failure::kOutOfMemory)
            throw std::bad_alloc();
        // pause returns only after a caught signal, and the loop then sleeps again, so only a
        // signal that ends the process stops it.
        while (m_failure == Failure::kHangs)
            pause();
        if (m_failure == Failure::kCrashes)
            std::abort();
        if (m_failure == Failure::kSwells) {
            // Each call adds one more block to g_kept and none is ever freed, so after three
            // Imports the process holds 900 MiB.
            g_kept.emplace_back(new char[kSwellBytes]);
            std::memset(g_kept.back().get(), 1, kSwellBytes);
        }
        ISceneGraph* sg = nullptr;
        // If the scene graph cannot be made, no node is built and *rootNode keeps the caller's
        // value; E_FAIL is returned either way.
        if (SUCCEEDED(CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ISceneGraph, reinterpret_cast<void**>(&sg)))) {
            LONG node = -1, root = -1, err = 0;
            sg->CreateAssembly(&node);
            sg->GetIdRoot(&root);
            // The assembly hangs below the scene root and is named "partial", so a test can see
            // what a failed Import left behind; the error codes of these calls are not checked.
            sg->SetParent(node, root, &err);
            kx::BstrHolder name(SysAllocString(u"partial"));
            sg->SetNodeName(node, name.get(), &err);
            sg->Release();
            *rootNode = node;
        }
        return E_FAIL;
    }
    HRESULT SetPointTolerance(FLOAT, LONG*) override { return S_OK; }
    HRESULT SetPrecisionFactor(FLOAT, LONG*) override { return S_OK; }
    HRESULT GetVersion(LONG* version, LONG*) override {
        *version = 7;
        return S_OK;
    }
    HRESULT Setup(LONG*) override { return S_OK; }
    HRESULT GetDescription(BSTR* desc, LONG*) override {
        *desc = SysAllocString(u"Test (failing);;Files");
        return S_OK;
    }
    HRESULT SetQuietMode(LONG, LONG*) override { return S_OK; }
    HRESULT SetLogDir(BSTR, LONG*) override { return S_OK; }

private:
    std::atomic<ULONG> m_refs{0};
    Failure m_failure;
};

class Factory final : public IClassFactory {
public:
    explicit Factory(Failure failure) : m_failure(failure) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factories are static objects that live as long as the process, so their counts are fixed
    // and Release never deletes; for the same reason QueryInterface adds no reference.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        // Reference trace: AddRef makes 1, a successful QueryInterface makes 2, and Release leaves
        // the caller's 1; a failed QueryInterface leaves 1, which Release brings to 0, deleting
        // the object.
        auto* t = new TestTranslator(m_failure);
        t->AddRef();
        const HRESULT hr = t->QueryInterface(riid, ppv);
        t->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    Failure m_failure;
};

// One static factory for each failure; DllGetClassObject hands out the one whose class id matches.
Factory g_failing(Failure::kPartial);
Factory g_throwing(Failure::kThrows);
Factory g_outOfMemory(Failure::kOutOfMemory);
Factory g_hanging(Failure::kHangs);
Factory g_crashing(Failure::kCrashes);
Factory g_swelling(Failure::kSwells);

} // namespace

// Any class id other than these six gets CLASS_E_CLASSNOTAVAILABLE, with *ppv null.
TEST_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (clsid == kFailing)
        return g_failing.QueryInterface(riid, ppv);
    if (clsid == kThrowing)
        return g_throwing.QueryInterface(riid, ppv);
    if (clsid == kOutOfMemory)
        return g_outOfMemory.QueryInterface(riid, ppv);
    if (clsid == kHanging)
        return g_hanging.QueryInterface(riid, ppv);
    if (clsid == kCrashing)
        return g_crashing.QueryInterface(riid, ppv);
    if (clsid == kSwelling)
        return g_swelling.QueryInterface(riid, ppv);
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

TEST_EXPORT HRESULT DllCanUnloadNow() {
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
