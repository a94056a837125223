// The scene-graph binding: the repair loop, its real steps and the document's binder.
#include "viewer/document/CMyKalvexDocBinding.h"

#include "viewer/core/ProgramFolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/base/Guid.h"
#include "platform/com/LibraryFile.h"
#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <dlfcn.h>

const char* const kSceneGraphNotFoundMessage =
    "Error! Graphic subsystem component not found.\nPlease re-install the software.";
const char* const kSceneGraphInitFailedMessage = "Error! Graphic subsystem initialization failed.";
const char* const kSceneGraphLibrary = "libnodara.so";

namespace {

constexpr int kRepairPasses = 11;
constexpr int kRegistrationSettleMs = 500;

std::string LibraryPath() {
    return g_szExeDir + "/" + kSceneGraphLibrary;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Registered means the class key names a library file that is there: a registration left by a
// build folder that was moved counts as missing, so the repair writes the current one.
bool SceneGraphRegistered() {
    const std::string key = "CLSID\\" + GuidToString(CLSID_SceneGraph) + "\\InprocServer32";
    std::string library;
    {
        kx::RegKeyHolder h;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), h.out()) != ERROR_SUCCESS ||
            RegGetString(h.get(), nullptr, &library) != ERROR_SUCCESS)
            return false;
    }
    return IsRegularFile(library);
}

// The library's own registration entry point, called in this process; its registry changes
// are written together, and only when it succeeds.
void RegisterSceneGraphLibrary() {
    std::string why;
    void* handle = LoadLibraryFile(LibraryPath(), &why);
    if (!handle)
        return;
    if (auto entry = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"))) {
        RegWriteGroup group;
        if (SUCCEEDED(entry()))
            group.Commit();
    }
    dlclose(handle);
}

SceneGraphBinder& InstalledBinder() {
    static SceneGraphBinder binder;
    return binder;
}

ISceneGraph* BindOrExit() {
    ISceneGraph* sceneGraph = BindSceneGraph(RealSceneGraphBindingSteps());
    if (!sceneGraph)
        std::exit(kBindingFailedExitCode);
    return sceneGraph;
}

} // namespace

SceneGraphBindingSteps RealSceneGraphBindingSteps() {
    SceneGraphBindingSteps steps;
    steps.create = [](ISceneGraph** out) {
        CoInitialize(nullptr);
        return CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_ALL, IID_ISceneGraph,
                                reinterpret_cast<void**>(out));
    };
    steps.libraryPresent = [] { return IsRegularFile(LibraryPath()); };
    steps.registered = SceneGraphRegistered;
    steps.registerLibrary = RegisterSceneGraphLibrary;
    steps.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return steps;
}

ISceneGraph* BindSceneGraph(const SceneGraphBindingSteps& steps) {
    ISceneGraph* sceneGraph = nullptr;
    if (SUCCEEDED(steps.create(&sceneGraph)) && sceneGraph)
        return sceneGraph;
    for (int pass = 0; pass < kRepairPasses; ++pass) {
        if (!steps.libraryPresent()) {
            kx::MessageBox(kSceneGraphNotFoundMessage, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
            return nullptr;
        }
        if (steps.registered())
            break;
        steps.registerLibrary();
        steps.wait(kRegistrationSettleMs);
    }
    sceneGraph = nullptr;
    if (SUCCEEDED(steps.create(&sceneGraph)) && sceneGraph)
        return sceneGraph;
    kx::MessageBox(kSceneGraphInitFailedMessage, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
    return nullptr;
}

SceneGraphBinder SetSceneGraphBinder(SceneGraphBinder binder) {
    SceneGraphBinder old = std::move(InstalledBinder());
    InstalledBinder() = std::move(binder);
    return old;
}

ISceneGraph* BindDocumentSceneGraph() {
    const SceneGraphBinder& binder = InstalledBinder();
    return binder ? binder() : BindOrExit();
}
