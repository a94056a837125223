// Fuzzes the hive reader: any bytes either read as a hive or give the line and cause of the
// fault, in time linear in their size; a hive that reads is written back, and what the writer
// made must read back to the very same text.
#include "platform/registry/HiveFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string hiveName = "HKEY_CURRENT_USER";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kx::reg::HiveKey root;
    kx::reg::ParseError error;
    if (!kx::reg::ParseHive(text, hiveName, &root, &error)) {
        if (error.line == 0 || error.cause.empty())
            __builtin_trap();
        return 0;
    }
    const std::string written = kx::reg::FormatHive(root, hiveName);
    kx::reg::HiveKey back;
    if (!kx::reg::ParseHive(written, hiveName, &back, &error))
        __builtin_trap();
    if (kx::reg::FormatHive(back, hiveName) != written)
        __builtin_trap();
    return 0;
}
