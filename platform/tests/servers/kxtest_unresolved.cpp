// A server library that needs a function no library provides: the loader refuses it when it
// binds every symbol at load time.

#include "platform/base/HResult.h"

extern "C" HRESULT KxTestFunctionNobodyDefines();

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return KxTestFunctionNobodyDefines();
}
