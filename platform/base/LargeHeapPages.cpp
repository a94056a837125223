// Restarting with the C library asked for large heap pages: one exec of the program's own file.
#include "platform/base/LargeHeapPages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kx {

namespace {

constexpr const char* kTunablesName = "GLIBC_TUNABLES";
constexpr const char* kHeapPagesTunable = "glibc.malloc.hugetlb";
constexpr const char* kKernelLargePageMode = "/sys/kernel/mm/transparent_hugepage/enabled";

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Whether the kernel gives large pages to memory that asks for them and not to all memory: only
// then does asking change anything.
bool LargePagesOnlyWhenAsked() {
    // The kernel shows its mode in brackets: "always [madvise] never".
    std::ifstream modes(kKernelLargePageMode);
    std::string line;
    return std::getline(modes, line) && line.find("[madvise]") != std::string::npos;
}

} // namespace

std::string LargeHeapPagesTunables(const char* startValue) {
    const std::string start = startValue ? startValue : "";
    if (start.find(kHeapPagesTunable) != std::string::npos)
        return {};
    const std::string ask = std::string(kHeapPagesTunable) + "=1";
    return start.empty() ? ask : start + ":" + ask;
}

void RestartWithLargeHeapPages(char** argv) {
    // The sanitizers bring their own allocator, which ignores the C library's settings.
    if (SanitizedBuild() || !LargePagesOnlyWhenAsked())
        return;
    const char* start = std::getenv(kTunablesName);
    const std::string startValue = start ? start : "";
    const std::string asked = LargeHeapPagesTunables(start);
    if (asked.empty())
        return;
    // The file's own path rather than /proc/self/exe, whose name the process would take.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    setenv(kTunablesName, asked.c_str(), 1);
    execv(self.c_str(), argv);
    // The start failed: go on as we are.
    if (start)
        setenv(kTunablesName, startValue.c_str(), 1);
    else
        unsetenv(kTunablesName);
}

} // namespace kx
