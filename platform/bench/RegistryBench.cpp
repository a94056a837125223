// Registry writing speed: registering a server table of 200 keys into hives of 1,000, 10,000
// and 100,000 keys, and 1,000 single settings writes into a hive of 10,000 keys, each against
// the cost of reading and writing that hive once. Prints its figures; not run by the tests.
// Targets: a registration and a single write each within 3 times one read and write of the
// hive, and the registration's cost growing linearly from 10,000 to 100,000 keys (about 10,
// limit 15). Exits 1 when a target is missed, 2 when the registry fails.
//
//   platform_registry_bench [FOLDER]    (hives made in a new folder below FOLDER, default /tmp)

#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registrar.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kServerClasses = 40; // five table entries each: 200 keys
constexpr int kSettingsWrites = 1000;
const int kHiveSizes[] = {1000, 10000, 100000};

double Seconds(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of kRuns timings of `work`.
double Median(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(Seconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string ClassId(int n, int server) {
    char text[48];
    std::snprintf(text, sizeof text, "{%08X-%04X-4000-8000-%012X}", n, server, n * 7 + server);
    return text;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s failed: %s\n", what, RegLastError().c_str());
        std::exit(2);
    }
}

// Fills `hive` with `keys` class keys (two values each), written as one change.
void FillHive(HKEY hive, int keys) {
    RegWriteGroup group;
    for (int i = 0; i < keys; ++i) {
        kx::RegKeyHolder key;
        Check(RegCreateKeyEx(hive, ("CLSID\\" + ClassId(i, 0)).c_str(), key.out()) == ERROR_SUCCESS,
              "creating a key");
        Check(RegSetString(key.get(), nullptr, "Filler Class " + std::to_string(i)) ==
                  ERROR_SUCCESS,
              "writing a value");
        Check(RegSetString(key.get(), "AppID", ClassId(i, 1)) == ERROR_SUCCESS, "writing a value");
    }
    Check(group.Commit() == ERROR_SUCCESS, "writing the hive");
}

// A server table as in-process servers write theirs: per class its key (replaced whole), the
// library, the threading model, a program id and the program id's class.
struct ServerTable {
    std::deque<std::string> text;
    std::vector<RegistrarEntry> entries;

    explicit ServerTable(int server) {
        auto add = [&](const std::string& key, const char* valueName, const std::string& value,
                       unsigned flags) {
            text.push_back(key);
            const char* keyText = text.back().c_str();
            text.push_back(value);
            entries.push_back({HKEY_CLASSES_ROOT, keyText, valueName, text.back().c_str(), flags});
        };
        for (int c = 0; c < kServerClasses; ++c) {
            const std::string id = ClassId(c, server + 2);
            const std::string progId =
                "Bench" + std::to_string(server) + ".Class" + std::to_string(c);
            add("CLSID\\" + id, nullptr, "Bench Class", kRegForceRemove);
            add("CLSID\\" + id + "\\InprocServer32", nullptr, "%MODULE%", kRegNone);
            add("CLSID\\" + id + "\\InprocServer32", "ThreadingModel", "Apartment", kRegNone);
            add(progId, nullptr, "Bench Class", kRegNone);
            add(progId + "\\CLSID", nullptr, id, kRegNone);
        }
    }
};

// A folder of its own for one measurement, removed afterwards.
class Scratch {
public:
    explicit Scratch(const std::string& parent) {
        std::string pattern = parent + "/kxregbench-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr, "making a scratch folder");
        dir_ = pattern;
        setenv("KALVEX_REGISTRY_DIR", dir_.c_str(), 1);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    uintmax_t HiveBytes(const char* hive) const {
        std::error_code ec;
        return std::filesystem::file_size(dir_ + "/" + hive + ".reg", ec);
    }

private:
    std::string dir_;
};

// One locked read, parse, rewrite and rename of `hive`.
double ReadAndWriteOnce(HKEY hive) {
    int n = 0;
    return Median([&] {
        Check(RegSetDword(hive, "Touched", static_cast<DWORD>(++n)) == ERROR_SUCCESS,
              "writing a value");
    });
}

} // namespace

int main(int argc, char** argv) {
    const std::string parent = argc > 1 ? argv[1] : "/tmp";
    std::printf("Registration of a %d-key server table (median of %d) against one read and write "
                "of the hive\n",
                kServerClasses * 5, kRuns);
    std::printf("%8s %10s %14s %14s %8s %18s\n", "keys", "hive MB", "read+write ms", "register ms",
                "ratio", "register us/key");
    bool met = true;
    double registrationAt10k = 0.0, registrationAt100k = 0.0;
    for (int keys : kHiveSizes) {
        Scratch scratch(parent);
        FillHive(HKEY_CLASSES_ROOT, keys);
        const double once = ReadAndWriteOnce(HKEY_CLASSES_ROOT);
        ServerTable table(0);
        const double registration = Median([&] {
            Check(RegistrarRegister(table.entries.data(), table.entries.size(),
                                    "/opt/kalvex/Translators/libbench.so") == S_OK,
                  "registering");
        });
        std::printf("%8d %10.2f %14.2f %14.2f %8.2f %18.3f\n", keys,
                    static_cast<double>(scratch.HiveBytes("HKEY_CLASSES_ROOT")) / 1e6, once * 1e3,
                    registration * 1e3, registration / once, registration * 1e6 / keys);
        met = met && registration <= 3.0 * once;
        if (keys == 10000)
            registrationAt10k = registration;
        if (keys == 100000)
            registrationAt100k = registration;
    }
    const double growth = registrationAt100k / registrationAt10k;
    std::printf(
        "registration into 100000 keys against 10000: %.2f (linear is about 10, limit 15)\n",
        growth);
    met = met && growth <= 15.0;

    std::printf("\n%d single settings writes into a hive of 10000 keys\n", kSettingsWrites);
    Scratch scratch(parent);
    FillHive(HKEY_CURRENT_USER, 10000);
    const double once = ReadAndWriteOnce(HKEY_CURRENT_USER);
    kx::RegKeyHolder settings;
    Check(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velquor\\Kalvex30\\Settings",
                         settings.out()) == ERROR_SUCCESS,
          "creating the settings key");
    const double all = Seconds([&] {
        for (int i = 0; i < kSettingsWrites; ++i)
            Check(RegSetDword(settings.get(), ("Setting" + std::to_string(i)).c_str(),
                              static_cast<DWORD>(i)) == ERROR_SUCCESS,
                  "writing a setting");
    });
    settings.reset();
    std::printf("read+write once %.2f ms; %d writes %.2f s, %.2f ms each (%.2f x read+write)\n",
                once * 1e3, kSettingsWrites, all, all * 1e3 / kSettingsWrites,
                all / kSettingsWrites / once);
    met = met && all / kSettingsWrites <= 3.0 * once;
    return met ? 0 : 1;
}
