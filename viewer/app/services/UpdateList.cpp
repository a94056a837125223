// Parsing and evaluating the update list.
#include "viewer/app/services/UpdateList.h"

#include "viewer/document/TranslatorCatalog.h"
#include "interfaces/ISceneGraph.h"
#include "platform/base/Guid.h"
#include "platform/com/ComHolder.h"

#include <charconv>
#include <vector>

namespace {

const char kNewerProgram[] = "A newer Version of Kalvex is available!";
const char kLineEnd[] = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The listed translator against the installed one: nothing when the key is not a class id
// registered as a translator, or the translator cannot be created.
struct InstalledTranslatorVersion {
    int32_t version;
    std::string description;
};
std::optional<InstalledTranslatorVersion> InstalledTranslatorOf(const std::string& key,
                                                                int32_t listed) {
    CLSID clsid;
    if (!GuidFromString(key, &clsid) || !IsRegisteredTranslator(clsid))
        return std::nullopt;
    kx::ComHolder<IKalvexImport> translator;
    if (CreateTranslator(key, translator.out()) != TranslatorCreation::created)
        return std::nullopt;
    LONG version = 0, errCode = 0;
    translator->GetVersion(&version, &errCode);
    InstalledTranslatorVersion installed{version, {}};
    if (version < listed)
        installed.description = TranslatorDescription(translator.get());
    return installed;
}

} // namespace

std::optional<UpdateRecord> ParseUpdateLine(std::string_view line) {
    if (line.size() > kMaxUpdateLineLength)
        return std::nullopt;
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size() && words.size() < 4) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    if (words.size() < 4)
        return std::nullopt;
    std::string_view number = words[1];
    if (number.size() > 1 && number.front() == '+' && number[1] != '-')
        number.remove_prefix(1);
    UpdateRecord record;
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), record.version);
    if (ec != std::errc() ||
        end != number.data() + number.size())
        return std::nullopt;
    record.key = std::string(words[0]);
    record.fourth = std::string(words[3]);
    return record;
}

std::string EvaluateUpdateList(std::string_view list, ISceneGraph* sceneGraph,
                               uint32_t programVersion) {
    std::string newFormats, updates;
    bool newerProgram = false;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::optional<UpdateRecord> record = ParseUpdateLine(list.substr(start, end - start));
        start = end + 1;
        if (!record)
            continue;
        if (record->key == "KALVEX") {
            // Compared as unsigned numbers, as the list has always been read.
            if (static_cast<uint32_t>(record->version) > programVersion && !newerProgram) {
                updates += std::string(kNewerProgram) + kLineEnd;
                newerProgram = true;
            }
        } else if (record->key == "NODARA") {
            LONG installed = 0;
            if (sceneGraph != nullptr && SUCCEEDED(sceneGraph->GetVersion(&installed)) &&
                installed < record->version && !newerProgram) {
                updates += std::string(kNewerProgram) + kLineEnd;
                newerProgram = true;
            }
        } else if (const auto installed = InstalledTranslatorOf(record->key, record->version)) {
            if (installed->version < record->version)
                updates += "Update: " + installed->description + " Import" + kLineEnd;
        } else {
            newFormats += "NEW Format: " + record->fourth + kLineEnd;
        }
    }
    return newFormats + kLineEnd + updates;
}
