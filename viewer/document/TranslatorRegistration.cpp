// Translator registration at start and before a batch run.
#include "viewer/document/TranslatorRegistration.h"

#include "platform/base/HResult.h"
#include "platform/com/LibraryFile.h"
#include "platform/files/FolderEntries.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"
#include "viewer/document/TranslatorRecord.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <dlfcn.h>

namespace {

using RegisterFn = HRESULT (*)();

// A record replayed by the last registration, not yet held against its library's own.
struct ReplayedRecord {
    std::string name, path, stamp;
    std::vector<RegJournalCall> calls;
};
std::vector<ReplayedRecord>& Replayed() {
    static std::vector<ReplayedRecord> records;
    return records;
}

// Makes the recorded registration of `path` again, as one change of the registry. False, with
// nothing written, when there is no record stamped `stamp` or the registry answers one of its
// calls otherwise than it did when the record was made: the library must then run its export.
bool ReplayRecordedRegistration(const std::string& path, const std::string& stamp,
                                RegJournal* journal) {
    if (!ReadTranslatorRecord(path, stamp, journal))
        return false;
    RegWriteGroup group;
    return journal->Replay() && group.Commit() == ERROR_SUCCESS;
}

} // namespace

const char* const kTranslatorRegistrationExport = "KxRegisterTranslator";
const char* const kTranslatorsNotFoundMessage =
    "Error! Translators not found.\nYou might need to re-install the software.";

TranslatorRegistrationResult RegisterTranslators(const std::string& folder) {
    namespace fs = std::filesystem;
    TranslatorRegistrationResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return result;
    result.folderFound = true;

    std::vector<std::string> names;
    std::vector<std::string> entries;
    kx::ReadFolderNames(folder, &entries);
    for (std::string& name : entries) {
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    Replayed().clear();
    if (names.empty()) {
        kx::MessageBox(kTranslatorsNotFoundMessage, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
        return result;
    }
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // Taken before the load, so that a library replaced meanwhile never matches its record.
        const std::string stamp = TranslatorStamp(path);
        if (RegJournal record; ReplayRecordedRegistration(path, stamp, &record)) {
            Replayed().push_back({name, path, stamp, record.Calls()});
            result.registered.push_back(name);
            continue;
        }
        // Recorded from before the load to after the unload: a library that touches the
        // registry beyond its export gets no record, and is loaded at every start.
        RegJournal journal;
        journal.Record();
        std::string why;
        void* handle = LoadLibraryFile(path, &why);
        if (!handle) {
            result.skipped.push_back(name);
            continue;
        }
        const bool quietLoad = journal.Calls().empty();
        size_t exportCalls = 0;
        bool committed = false;
        if (auto entry =
                reinterpret_cast<RegisterFn>(dlsym(handle, kTranslatorRegistrationExport))) {
            RegWriteGroup group;
            if (SUCCEEDED(entry()))
                committed = group.Commit() == ERROR_SUCCESS;
            exportCalls = journal.Calls().size();
            result.registered.push_back(name);
        } else {
            result.skipped.push_back(name);
        }
        dlclose(handle);
        journal.Stop();
        if (committed && quietLoad && journal.Calls().size() == exportCalls)
            WriteTranslatorRecord(path, stamp, journal);
    }
    return result;
}

std::vector<std::string> CheckReplayedTranslators() {
    std::vector<std::string> rewritten;
    std::vector<ReplayedRecord>& records = Replayed();
    for (auto it = records.begin(); it != records.end();) {
        // Only a library the program has loaded itself: this never loads one.
        void* handle = dlopen(it->path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!handle) {
            ++it;
            continue;
        }
        auto entry = reinterpret_cast<RegisterFn>(dlsym(handle, kTranslatorRegistrationExport));
        // A library changed since the start is recorded by the next start's load.
        if (entry && TranslatorStamp(it->path) == it->stamp) {
            RegWriteGroup group;
            RegJournal journal;
            journal.Record();
            const bool succeeded = SUCCEEDED(entry());
            journal.Stop();
            // The same calls with the same answers: the group ends unwritten.
            if (succeeded && (journal.Foreign() || journal.Calls() != it->calls) &&
                group.Commit() == ERROR_SUCCESS) {
                WriteTranslatorRecord(it->path, it->stamp, journal);
                rewritten.push_back(it->name);
            }
        }
        dlclose(handle);
        it = records.erase(it);
    }
    return rewritten;
}

bool ReplayedTranslatorsUnchecked() {
    return !Replayed().empty();
}
