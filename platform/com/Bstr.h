// BSTR in the Windows layout: a 32-bit byte count stored just before the UTF-16 units and one
// NUL unit after them; the BSTR points at the first unit. A null BSTR reads as the empty string
// everywhere, so callers may pass null wherever a string is expected.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

// A copy of the NUL-terminated `text`; null text gives null.
BSTR SysAllocString(const OLECHAR* text);
// `length` units copied from `text`, or that many NUL units when `text` is null; embedded NULs
// are kept. Null when the length cannot be represented or memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` bytes copied from `data` (zeros when null), followed by a NUL unit.
BSTR SysAllocStringByteLen(const char* data, UINT bytes);
// Replaces *target by a copy of `text` (which may point into *target); FALSE on failure, when
// *target is unchanged.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace kx {

std::u16string BstrToU16(BSTR text);
BSTR BstrFromU16(const std::u16string& text);
// Windows-1252 is the 8-bit text of the libraries and archives; '?' stands for what it lacks.
BSTR BstrFromCp1252(const std::string& text);
std::string BstrToCp1252(BSTR text);
BSTR BstrFromUtf8(const std::string& text);
std::string BstrToUtf8(BSTR text);

// Owns one BSTR and frees it at scope end.
class BstrHolder {
public:
    BstrHolder() = default;
    explicit BstrHolder(BSTR text) : text_(text) {}
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    ~BstrHolder() { SysFreeString(text_); }

    BSTR get() const { return text_; }
    // For out-parameters: frees what is held and hands out the slot.
    BSTR* out() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    BSTR release() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }

private:
    BSTR text_ = nullptr;
};

} // namespace kx
