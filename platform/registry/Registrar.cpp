// Registration tables written and removed as one change of the registry; type libraries.
#include "platform/registry/Registrar.h"

#include "platform/registry/HiveFile.h"
#include "platform/registry/RegKeyHolder.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The class id of the automation marshaller that proxies every dual interface.
constexpr const char* kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";

std::string Expand(const char* text, const std::string& modulePath) {
    static const std::string kToken = "%MODULE%";
    std::string out = text;
    for (size_t pos = out.find(kToken); pos != std::string::npos;
         pos = out.find(kToken, pos + modulePath.size()))
        out.replace(pos, kToken.size(), modulePath);
    return out;
}

bool UsesModule(const RegistrarEntry& e) {
    return std::string(e.key).find("%MODULE%") != std::string::npos ||
           (e.value && std::string(e.value).find("%MODULE%") != std::string::npos);
}

// An entry with its key path expanded and split into levels.
struct ResolvedEntry {
    const RegistrarEntry* entry;
    std::string key;
    std::vector<std::string> levels;
};

// Checks the whole table before anything is touched, so a bad entry changes nothing.
HRESULT ResolveTable(const RegistrarEntry* table, size_t count, const std::string& modulePath,
                     std::vector<ResolvedEntry>* out) {
    if (!table && count > 0)
        return E_INVALIDARG;
    for (size_t i = 0; i < count; ++i) {
        const RegistrarEntry& e = table[i];
        if (!e.key || (e.hive != HKEY_CLASSES_ROOT && e.hive != HKEY_CURRENT_USER))
            return E_INVALIDARG;
        if (modulePath.empty() && UsesModule(e))
            return E_INVALIDARG;
        ResolvedEntry r{&e, Expand(e.key, modulePath), {}};
        // An entry naming the hive itself would let removal wipe the whole hive.
        if (!kx::reg::SplitKeyPath(r.key, &r.levels) || r.levels.empty())
            return E_INVALIDARG;
        out->push_back(std::move(r));
    }
    return S_OK;
}

bool SameKey(const ResolvedEntry& a, const ResolvedEntry& b) {
    if (a.entry->hive != b.entry->hive || a.levels.size() != b.levels.size())
        return false;
    for (size_t i = 0; i < a.levels.size(); ++i) {
        if (!kx::reg::NamesEqual(a.levels[i], b.levels[i]))
            return false;
    }
    return true;
}

// Whether `below` lies strictly under `above`.
bool IsBelow(const ResolvedEntry& below, const ResolvedEntry& above) {
    if (below.entry->hive != above.entry->hive || below.levels.size() <= above.levels.size())
        return false;
    for (size_t i = 0; i < above.levels.size(); ++i) {
        if (!kx::reg::NamesEqual(below.levels[i], above.levels[i]))
            return false;
    }
    return true;
}

} // namespace

HRESULT RegistrarRegister(const RegistrarEntry* table, size_t count,
                          const std::string& modulePath) {
    std::vector<ResolvedEntry> entries;
    if (HRESULT hr = ResolveTable(table, count, modulePath, &entries); FAILED(hr))
        return hr;
    // The whole table is one read-modify-write of each hive; a failure part way writes nothing.
    RegWriteGroup group;
    std::vector<const ResolvedEntry*> replaced;
    for (const ResolvedEntry& r : entries) {
        const RegistrarEntry& e = *r.entry;
        if (e.flags & kRegForceRemove) {
            bool done = false;
            for (const ResolvedEntry* p : replaced)
                done = done || SameKey(*p, r);
            if (!done) {
                LONG rc = RegDeleteTree(e.hive, r.key.c_str());
                if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                    return REGDB_E_WRITEREGDB;
                replaced.push_back(&r);
            }
        }
        kx::RegKeyHolder key;
        if (RegCreateKeyEx(e.hive, r.key.c_str(), key.out()) != ERROR_SUCCESS)
            return REGDB_E_WRITEREGDB;
        LONG rc = ERROR_SUCCESS;
        if (e.value)
            rc = RegSetString(key.get(), e.valueName, Expand(e.value, modulePath));
        key.reset();
        if (rc != ERROR_SUCCESS)
            return REGDB_E_WRITEREGDB;
    }
    return group.Commit() == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT RegistrarUnregister(const RegistrarEntry* table, size_t count,
                            const std::string& modulePath) {
    std::vector<ResolvedEntry> entries;
    if (HRESULT hr = ResolveTable(table, count, modulePath, &entries); FAILED(hr))
        return hr;
    RegWriteGroup group;
    for (const ResolvedEntry& r : entries) {
        // The flag belongs to the key, whichever of its entries carries it; a key also stays
        // when a kept key of the table lies below it.
        bool keep = false;
        for (const ResolvedEntry& other : entries) {
            if ((other.entry->flags & kRegNoRemove) && (SameKey(other, r) || IsBelow(other, r)))
                keep = true;
        }
        const RegistrarEntry& e = *r.entry;
        LONG rc = ERROR_SUCCESS;
        if (!keep) {
            rc = RegDeleteTree(e.hive, r.key.c_str());
        } else if (e.value && e.valueName && *e.valueName) {
            kx::RegKeyHolder key;
            rc = RegOpenKeyEx(e.hive, r.key.c_str(), key.out());
            if (rc == ERROR_SUCCESS)
                rc = RegDeleteValue(key.get(), e.valueName);
        }
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return SELFREG_E_CLASS;
    }
    return group.Commit() == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterTypeLib(const TypeLibDescription& lib, const std::string& modulePath) {
    if (!lib.version || !*lib.version || modulePath.empty() ||
        (!lib.interfaces && lib.interfaceCount > 0))
        return E_INVALIDARG;
    for (size_t i = 0; i < lib.interfaceCount; ++i) {
        if (!lib.interfaces[i].name)
            return E_INVALIDARG;
    }
    const std::string libid = GuidToString(lib.libid);
    const std::string base = "TypeLib\\" + libid + "\\" + lib.version;
    const std::string helpDir = std::filesystem::path(modulePath).parent_path().string();

    // The keys are written as a registration table; `text` keeps the strings alive (a deque
    // never moves what it holds).
    std::deque<std::string> text;
    std::vector<RegistrarEntry> table;
    auto add = [&](const std::string& key, const char* valueName, const std::string& value) {
        text.push_back(key);
        const char* keyText = text.back().c_str();
        text.push_back(value);
        table.push_back({HKEY_CLASSES_ROOT, keyText, valueName, text.back().c_str(), kRegNone});
    };
    add(base, nullptr, lib.helpString ? lib.helpString : "");
    add(base + "\\0\\win32", nullptr, modulePath);
    add(base + "\\FLAGS", nullptr, "0");
    add(base + "\\HELPDIR", nullptr, helpDir);
    for (size_t i = 0; i < lib.interfaceCount; ++i) {
        const std::string key = "Interface\\" + GuidToString(lib.interfaces[i].iid);
        add(key, nullptr, lib.interfaces[i].name);
        add(key + "\\ProxyStubClsid", nullptr, kAutomationMarshaller);
        add(key + "\\ProxyStubClsid32", nullptr, kAutomationMarshaller);
        add(key + "\\TypeLib", nullptr, libid);
        add(key + "\\TypeLib", "Version", lib.version);
    }
    // Paths and values are final: no %MODULE% left to expand, so an empty module path is fine.
    HRESULT hr = RegistrarRegister(table.data(), table.size(), std::string());
    return SUCCEEDED(hr) ? S_OK : (hr == E_INVALIDARG ? hr : SELFREG_E_TYPELIB);
}

HRESULT UnRegisterTypeLib(const TypeLibDescription& lib) {
    if (!lib.version || !*lib.version || (!lib.interfaces && lib.interfaceCount > 0))
        return E_INVALIDARG;
    auto ok = [](LONG rc) { return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND; };
    RegWriteGroup group;
    const std::string libid = GuidToString(lib.libid);
    const std::string libKey = "TypeLib\\" + libid;
    if (!ok(RegDeleteTree(HKEY_CLASSES_ROOT, (libKey + "\\" + lib.version).c_str())))
        return SELFREG_E_TYPELIB;
    kx::RegKeyHolder key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, libKey.c_str(), key.out()) == ERROR_SUCCESS) {
        std::string name;
        bool empty = RegEnumKeyEx(key.get(), 0, &name) == ERROR_NO_MORE_ITEMS;
        key.reset();
        if (empty && !ok(RegDeleteTree(HKEY_CLASSES_ROOT, libKey.c_str())))
            return SELFREG_E_TYPELIB;
    }
    for (size_t i = 0; i < lib.interfaceCount; ++i) {
        const std::string ifKey = "Interface\\" + GuidToString(lib.interfaces[i].iid);
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, (ifKey + "\\TypeLib").c_str(), key.out()) !=
            ERROR_SUCCESS)
            continue;
        std::string owner, version;
        bool ours = RegGetString(key.get(), nullptr, &owner) == ERROR_SUCCESS &&
                    kx::reg::NamesEqual(owner, libid);
        if (ours && RegGetString(key.get(), "Version", &version) == ERROR_SUCCESS)
            ours = version == lib.version;
        key.reset();
        if (ours && !ok(RegDeleteTree(HKEY_CLASSES_ROOT, ifKey.c_str())))
            return SELFREG_E_TYPELIB;
    }
    return group.Commit() == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return std::string();
    std::string name = info.dli_fname;
    // The program itself is reported by the name it was started with, which may have been
    // found on PATH or be relative to a folder since left; the kernel knows the real file.
    if (name.empty() || name == program_invocation_name || name.find('/') == std::string::npos) {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            return std::string(buf, static_cast<size_t>(n));
    }
    std::error_code ec;
    std::filesystem::path path(name);
    if (path.is_relative()) {
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec)
            return std::string();
        path = cwd / path;
    }
    return path.lexically_normal().string();
}
