// The interface and class ids served by the test library kxtest_comserver.
#pragma once

#include "platform/com/Unknown.h"

// Not inline: each module keeps its own copy, so nothing here ties the library to the
// process and keeps it from unloading.
constexpr CLSID CLSID_TestCounter = {
    0x6E1B2C40, 0x51A7, 0x4C1E, {0x9A, 0x31, 0x0B, 0x7D, 0x22, 0x54, 0xE1, 0x01}};
// Registered to the same library in tests, but not served by it.
constexpr CLSID CLSID_TestUnserved = {
    0x6E1B2C41, 0x51A7, 0x4C1E, {0x9A, 0x31, 0x0B, 0x7D, 0x22, 0x54, 0xE1, 0x01}};
constexpr IID IID_ITestCounter = {
    0x6E1B2C42, 0x51A7, 0x4C1E, {0x9A, 0x31, 0x0B, 0x7D, 0x22, 0x54, 0xE1, 0x01}};

struct ITestCounter : IUnknown {
    // Adds `amount` to this object's total.
    virtual HRESULT Add(LONG amount, LONG* total) = 0;
    // The library's lock count: live objects, class-object references and LockServer locks.
    virtual HRESULT ModuleLocks(LONG* locks) = 0;

protected:
    ~ITestCounter() = default;
};
