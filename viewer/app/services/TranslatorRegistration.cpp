// Translator registration at start.
#include "viewer/app/services/TranslatorRegistration.h"

#include "platform/base/HResult.h"
#include "platform/com/LibraryFile.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <filesystem>

#include <dlfcn.h>

const char* const kTranslatorRegistrationExport = "KxRegisterTranslator";
const char* const kTranslatorsNotFoundMessage =
    "Error! Translators not found.\nYou might need to re-install the software.";

TranslatorRegistrationResult RegisterTranslators(const std::string& folder) {
    namespace fs = std::filesystem;
    TranslatorRegistrationResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return result;
    result.folderFound = true;

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        kx::MessageBox(kTranslatorsNotFoundMessage, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
        return result;
    }
    for (const std::string& name : names) {
        std::string why;
        void* handle = LoadLibraryFile(folder + "/" + name, &why);
        if (!handle) {
            result.skipped.push_back(name);
            continue;
        }
        using RegisterFn = HRESULT (*)();
        if (auto entry =
                reinterpret_cast<RegisterFn>(dlsym(handle, kTranslatorRegistrationExport))) {
            RegWriteGroup group;
            if (SUCCEEDED(entry()))
                group.Commit();
            result.registered.push_back(name);
        } else {
            result.skipped.push_back(name);
        }
        dlclose(handle);
    }
    return result;
}
