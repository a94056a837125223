// A translator stand-in for the registration at start: its registration export writes one
// value, so a test sees that it ran (and that the registry write was committed), and writes
// its options only where none are, as the real translators do. Each call adds a line to the
// file that KX_TEST_EXPORT_LOG names, so a test can count the calls.
#include "platform/base/HResult.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) HRESULT KxRegisterTranslator() {
    if (const char* log = std::getenv("KX_TEST_EXPORT_LOG"); log && *log) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs("called\n", f);
            std::fclose(f);
        }
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.TST", &key) != ERROR_SUCCESS)
        return E_FAIL;
    RegSetString(key, nullptr, "registered");
    HKEY options = nullptr;
    if (RegOpenKeyEx(key, "Options", &options) == ERROR_SUCCESS) {
        RegCloseKey(options);
    } else if (RegCreateKeyEx(key, "Options", &options) == ERROR_SUCCESS) {
        RegSetDword(options, "Level", 3);
        RegCloseKey(options);
    }
    RegCloseKey(key);
    return S_OK;
}
