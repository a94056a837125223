// kalvex-regsvr: registers or unregisters a self-registering server library by calling its
// DllRegisterServer or DllUnregisterServer.
//
//   kalvex-regsvr [-s] [-u] LIBRARY      (also /s and /u, any case)
//   kalvex-regsvr --registry-dir         prints the folder of the registry files
//
// Exit status: 0 done, 2 bad usage, 3 the call failed, 4 the library did not load (a file that
// is not a whole shared library is refused before the system loader maps it), 5 the library
// lacks the entry point. With -s nothing is printed at all.
//
// The call's registry changes are one change of each hive, written only when it succeeds; when
// a hive file fails it, the registry's own explanation follows the return code.

#include "platform/base/HResult.h"
#include "platform/com/LibraryFile.h"
#include "platform/registry/Registry.h"
#include "platform/text/AsciiCase.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <dlfcn.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitCallFailed = 3;
constexpr int kExitLoadFailed = 4;
constexpr int kExitNoEntryPoint = 5;

int Usage(bool silent) {
    if (!silent)
        std::fputs("Usage: kalvex-regsvr [-s] [-u] LIBRARY\n"
                   "       kalvex-regsvr --registry-dir\n",
                   stderr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    bool silent = false;
    bool unregister = false;
    bool showDir = false;
    bool optionsEnded = false;
    bool badUsage = false;
    std::string library;
    bool haveLibrary = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded) {
            std::string option = kx::AsciiLower(arg);
            if (option == "-s" || option == "/s") {
                silent = true;
                continue;
            }
            if (option == "-u" || option == "/u") {
                unregister = true;
                continue;
            }
            if (option == "--registry-dir") {
                showDir = true;
                continue;
            }
            if (option == "--") {
                optionsEnded = true;
                continue;
            }
            if (option.size() > 1 && option[0] == '-') {
                badUsage = true;
                continue;
            }
        }
        if (haveLibrary)
            badUsage = true;
        library = arg;
        haveLibrary = true;
    }
    if (showDir && !badUsage) {
        std::printf("%s\n", RegistryDirectory().c_str());
        return kExitOk;
    }
    if (badUsage || !haveLibrary || library.empty())
        return Usage(silent);

    // dlopen searches the library path for a bare name; the user means the file here, and the
    // server must see an absolute path of itself to register.
    std::string path = library;
    if (path[0] != '/') {
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec)
            path = (cwd / path).lexically_normal().string();
    }

    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::string why;
    void* handle = LoadLibraryFile(path, &why);
    if (!handle) {
        if (!silent)
            std::fprintf(stderr, "The module \"%s\" failed to load.\n%s\n", library.c_str(),
                         why.c_str());
        return kExitLoadFailed;
    }
    void* symbol = dlsym(handle, entryName);
    if (!symbol) {
        if (!silent)
            std::fprintf(stderr,
                         "The module \"%s\" was loaded but the entry-point %s was not found.\n",
                         library.c_str(), entryName);
        dlclose(handle);
        return kExitNoEntryPoint;
    }
    auto entry = reinterpret_cast<HRESULT (*)()>(symbol);
    HRESULT hr = S_OK;
    std::string failure;
    {
        RegWriteGroup group;
        hr = entry();
        if (SUCCEEDED(hr) && group.Commit() != ERROR_SUCCESS)
            hr = unregister ? SELFREG_E_CLASS : REGDB_E_WRITEREGDB;
        failure = group.Failure();
    }
    // The library stays loaded until the tool exits: unloading it first would leave what its
    // statics hold unreachable, which the sanitizer build's leak checker reports as a leak.
    if (FAILED(hr)) {
        if (!silent) {
            std::fprintf(stderr, "%s in %s failed.\nReturn code was: 0x%08x\n", entryName,
                         library.c_str(), static_cast<unsigned>(hr));
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
        }
        return kExitCallFailed;
    }
    if (!silent)
        std::printf("%s in %s succeeded.\n", entryName, library.c_str());
    return kExitOk;
}
