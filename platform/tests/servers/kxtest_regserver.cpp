// A self-registering test server: its registration table covers the cases the registration
// tool must get right (a kept key, a key replaced whole, the module's own path).
// With KXTEST_FAIL_REGISTER set in the environment, DllRegisterServer fails with E_FAIL.

#include "platform/registry/Registrar.h"

#include <cstdlib>

namespace {

// Any object of this library tells ModulePathOf which file holds it.
const int kAnchor = 0;

const RegistrarEntry kTable[] = {
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{6B1E3A70-5C2D-4E8F-9A01-23456789ABCD}", nullptr,
     "KxTest RegServer", kRegForceRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{6B1E3A70-5C2D-4E8F-9A01-23456789ABCD}\\InprocServer32", nullptr,
     "%MODULE%", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID\\{6B1E3A70-5C2D-4E8F-9A01-23456789ABCD}\\InprocServer32",
     "ThreadingModel", "Apartment", kRegNone},
    {HKEY_CLASSES_ROOT, "KxTest.RegServer", nullptr, "KxTest RegServer", kRegNone},
};

std::string OwnPath() {
    return ModulePathOf(&kAnchor);
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    if (std::getenv("KXTEST_FAIL_REGISTER"))
        return E_FAIL;
    return RegistrarRegister(kTable, sizeof kTable / sizeof kTable[0], OwnPath());
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return RegistrarUnregister(kTable, sizeof kTable / sizeof kTable[0], OwnPath());
}
