#include "platform/com/Bstr.h"

#include "platform/text/Encoding.h"

#include <cstdlib>
#include <cstring>

namespace {

using ByteCount = uint32_t;

// The byte count must fit its 32-bit prefix together with the prefix and the NUL unit.
constexpr size_t kMaxBytes = 0xFFFFFFFFu - sizeof(ByteCount) - sizeof(OLECHAR);

ByteCount* Prefix(BSTR text) {
    return reinterpret_cast<ByteCount*>(reinterpret_cast<char*>(text) - sizeof(ByteCount));
}

// Room for `bytes` bytes of content; the content is left to the caller, the NUL unit is set.
BSTR Allocate(size_t bytes) {
    if (bytes > kMaxBytes)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(sizeof(ByteCount) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    ByteCount count = static_cast<ByteCount>(bytes);
    std::memcpy(block, &count, sizeof count);
    std::memset(block + sizeof(ByteCount) + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + sizeof(ByteCount));
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    if (n > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(n));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    BSTR b = Allocate(bytes);
    if (!b)
        return nullptr;
    if (text)
        std::memcpy(b, text, bytes);
    else
        std::memset(b, 0, bytes);
    return b;
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes) {
    BSTR b = Allocate(bytes);
    if (!b)
        return nullptr;
    if (data)
        std::memcpy(b, data, bytes);
    else
        std::memset(b, 0, bytes);
    return b;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (!target)
        return FALSE;
    // Built before the old string is freed, since `text` may point into it.
    BSTR b = SysAllocStringLen(text, length);
    if (!b)
        return FALSE;
    SysFreeString(*target);
    *target = b;
    return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target)
        return FALSE;
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    if (n > kMaxBytes / sizeof(OLECHAR))
        return FALSE;
    return SysReAllocStringLen(target, text, static_cast<UINT>(n));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(Prefix(text));
}

UINT SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    ByteCount count;
    std::memcpy(&count, Prefix(text), sizeof count);
    return count;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace kx {

std::u16string BstrToU16(BSTR text) {
    if (!text)
        return {};
    return std::u16string(text, SysStringLen(text));
}

BSTR BstrFromU16(const std::u16string& text) {
    if (text.size() > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR BstrFromCp1252(const std::string& text) {
    return BstrFromU16(Cp1252ToUtf16(text));
}

std::string BstrToCp1252(BSTR text) {
    return Utf16ToCp1252(BstrToU16(text));
}

BSTR BstrFromUtf8(const std::string& text) {
    return BstrFromU16(Utf8ToUtf16(text));
}

std::string BstrToUtf8(BSTR text) {
    return Utf16ToUtf8(BstrToU16(text));
}

} // namespace kx
