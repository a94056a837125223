// A translator stand-in for the registration at start: its registration export writes one
// value, so a test sees that it ran (and that the registry write was committed).
#include "platform/base/HResult.h"
#include "platform/registry/Registry.h"

extern "C" __attribute__((visibility("default"))) HRESULT KxRegisterTranslator() {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.TST", &key) != ERROR_SUCCESS)
        return E_FAIL;
    RegSetString(key, nullptr, "registered");
    RegCloseKey(key);
    return S_OK;
}
