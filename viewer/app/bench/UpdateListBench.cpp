// The update list at its size cap: 15 MiB of lines whose first word is a class id (half of
// them registered translators that cannot be created, half unknown) evaluated against a
// registry holding a dozen translators (best of three runs). Exit code 1 when one evaluation
// takes a second or more, or the result holds more lines than the list bound allows.
#include "viewer/app/services/UpdateList.h"

#include "platform/registry/Registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr size_t kListBytes = 15 * 1024 * 1024;
constexpr double kLimitMs = 1000.0;

std::string ClassId(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "{7E5700%02X-0000-0000-0000-%012X}", n % 256, n);
    return text;
}

} // namespace

int main() {
    char pattern[] = "/tmp/kx-update-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        return 2;
    setenv("KALVEX_REGISTRY_DIR", dir, 1);
    for (int i = 0; i < 12; ++i) {
        HKEY key = nullptr;
        const std::string name = "Kalvex30.Translators\\.X" + std::to_string(i);
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, name.c_str(), &key) != ERROR_SUCCESS)
            return 2;
        RegSetString(key, nullptr, ClassId(i));
        RegCloseKey(key);
    }
    std::string list;
    list.reserve(kListBytes + 128);
    for (int n = 0; list.size() < kListBytes; ++n)
        list += ClassId(n % 2 == 0 ? n % 12 : 1000 + n) + " 2 x FORMAT" + std::to_string(n) + "\n";
    const size_t lines = static_cast<size_t>(std::count(list.begin(), list.end(), '\n'));

    double best = 1e9;
    size_t resultLines = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::string text = EvaluateUpdateList(list, nullptr);
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
        resultLines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    std::filesystem::remove_all(dir);
    std::printf("update list: %zu bytes, %zu lines, evaluated in %.1f ms (limit %.0f ms), "
                "%zu result lines (bound %zu)\n",
                list.size(), lines, best, kLimitMs, resultLines, 2 * kMaxUpdateListLines + 2);
    return best < kLimitMs && resultLines <= 2 * kMaxUpdateListLines + 2 ? 0 : 1;
}
