// The batch conversion: matching the words, the newer-output rule, the quiet import, the plain
// .qmx output and the log entries, byte for byte.
#include "viewer/document/BatchConversion.h"
#include "platform/base/UsableCores.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/BatchShards.h"
#include "viewer/document/BatchSources.h"
#include "viewer/document/BatchWorkers.h"
#include "viewer/document/TranslatorRegistration.h"
#include "viewer/core/ProgramFolder.h"
#include "viewer/core/RegularFile.h"
#include "platform/files/FileReplace.h"
#include "platform/files/FolderEntries.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <malloc.h>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kLogName[] = "ConvertToQMX.log";
constexpr std::string_view kBatchCommand = "/CONVERT";
// A conversion builds a large scene in one burst of small allocations, with the pieces of
// each mesh made and freed in between. By default the heap gives its top back whenever that
// much is free and grows again at the next allocation, faulting the same memory in afresh
// (slow on fresh memory); a batch run keeps its room instead and grows in large steps.
constexpr int kBatchHeapStep = 128 << 20;
// Arrays up to this size come from the heap too, not from mappings of their own: a worker that
// converts drawing after drawing then reuses the pages of the last drawing's arrays instead of
// mapping and faulting in fresh ones for each (the C library's largest such threshold).
constexpr int kBatchMappedArrays = 32 << 20;

void KeepHeapRoom() {
    mallopt(M_TOP_PAD, kBatchHeapStep);
    mallopt(M_TRIM_THRESHOLD, 2 * kBatchHeapStep);
    mallopt(M_MMAP_THRESHOLD, kBatchMappedArrays);
}

// An output shorter than this is taken for a broken one and written again.
constexpr std::uintmax_t kMinOutputSize = 3;

// Each entry is appended on its own and flushed, so a run that stops leaves every entry before
// it. A log that cannot be written is said once on standard error and fails the run.
bool g_logFailed = false;
void AppendLog(const std::string& text) {
    std::string why;
    if (kx::AppendToFile(kLogName, text, &why) || g_logFailed)
        return;
    g_logFailed = true;
    std::fprintf(stderr, "kalvex: %s\n", why.c_str());
}

// Whether `name` matches `pattern`: '*' any run of bytes, '?' one character (one byte where the
// name is not UTF-8), every other byte itself, ASCII letters ignoring case. Names are bytes:
// no locale decides what they hold.
size_t CharacterLength(std::string_view name, size_t i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
    if (i + length > name.size())
        return 1;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

bool NameMatches(std::string_view pattern, std::string_view name) {
    // Greedy with one point to come back to: the last '*' and where its run ends now.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && kx::AsciiLower(pattern[p]) == kx::AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The files that match the word's last part in its folder, ignoring case, in name order;
// a pattern leaves folders out.
std::vector<fs::path> MatchingFiles(const std::string& word) {
    const std::string inFolder = kx::FolderOf(word);
    const std::string folder = inFolder.empty() ? "." : inFolder;
    const std::string pattern = kx::FileNameOf(word);
    std::vector<fs::path> matches;
    if (pattern.empty())
        return matches;
    std::error_code ec;
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        return matches;
    std::vector<std::string> names;
    kx::ReadFolderNames(base.native(), &names);
    for (const std::string& name : names) {
        if (!NameMatches(pattern, name))
            continue;
        // A pattern passes over folders; a folder named plainly is the user's word and is
        // refused with its reason.
        std::error_code typeError;
        if (IsPattern(word) && fs::is_directory(base / name, typeError))
            continue;
        matches.push_back(base / name);
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

// True when `output` exists, holds at least kMinOutputSize bytes and is not older than the
// source (equal times count as not older).
bool OutputIsCurrent(const fs::path& output, fs::file_time_type sourceTime) {
    std::error_code ec;
    if (!fs::is_regular_file(output, ec) || fs::file_size(output, ec) < kMinOutputSize || ec)
        return false;
    const fs::file_time_type outputTime = fs::last_write_time(output, ec);
    return !ec && outputTime >= sourceTime;
}

// Where each drawing of a run stands. Entries are logged in the order of the list, each whole
// once its drawing is done, so the log reads the same whatever order the workers finish in.
struct Slot {
    bool started = false;
    bool done = false;
    bool ok = false;
    std::string entry; // "Converting %s..." with its outcome, until logged
};

class BatchRun {
public:
    BatchRun(const std::vector<BatchWordFiles>& words, BatchConverter& converter,
             BatchOutputs& outputs, const BatchLog& log, const std::vector<std::string>& settled)
        : converter_(converter), outputs_(outputs), log_(log),
          members_(settled.begin(), settled.end()) {
        for (size_t w = 0; w < words.size(); ++w)
            for (const fs::path& file : words[w].files) {
                files_.push_back({w, file, kx::StemOf(file.string()) + ".qmx"});
                members_.insert(file.string());
            }
        words_ = &words;
        slots_.resize(files_.size());
    }

    int Run() {
        size_t word = 0;
        for (size_t next = 0; next < files_.size();) {
            Dispatch(next);
            for (; next < files_.size() && slots_[next].done; ++next) {
                for (; word <= files_[next].word; ++word)
                    BeginWord(word, next);
                log_(true, next, slots_[next].entry, slots_[next].ok);
                failures_ += slots_[next].ok ? 0 : 1;
                std::string().swap(slots_[next].entry);
                if (next + 1 == files_.size() || files_[next + 1].word != files_[next].word)
                    log_(false, next, "[END SESSION TRANSLATED " + (*words_)[word - 1].word + "]\n",
                         true);
            }
            if (next < files_.size() && converter_.InFlight() > 0)
                for (BatchFinished& finished : converter_.Wait())
                    Finish(finished.first, finished.second);
        }
        // Words after the last file (or a run without files) leave their traces too.
        for (; word < words_->size(); ++word)
            BeginWord(word, files_.size());
        return failures_;
    }

private:
    struct File {
        size_t word;
        fs::path source;
        std::string outputName;
    };

    // A word is logged when the first of its files is, or at once when it has none: a pattern
    // without a match leaves no trace, a plain name without one is an error.
    void BeginWord(size_t word, size_t at) {
        const BatchWordFiles& w = (*words_)[word];
        if (!w.files.empty()) {
            log_(false, at, "[BEGIN SESSION CONVERSION " + w.word + "]\n", true);
            return;
        }
        if (IsPattern(w.word))
            return;
        log_(false, at, NoSuchFileEntry(w.word), false);
        ++failures_;
    }

    // Starts what can start, in list order, within a window ahead of the log. A drawing waits
    // while an earlier one with the same output is unfinished: whether it conflicts depends on
    // how that one ends.
    void Dispatch(size_t next) {
        const size_t window = std::max<size_t>(64, 8 * (converter_.InFlight() + 1));
        std::set<std::string> waiting;
        for (size_t i = next; i < files_.size() && i < next + window && converter_.HasRoom(); ++i) {
            const File& file = files_[i];
            if (slots_[i].started) {
                if (!slots_[i].done)
                    waiting.insert(file.outputName);
                continue;
            }
            if (!waiting.insert(file.outputName).second)
                continue;
            slots_[i].started = true;
            if (Decide(i))
                waiting.erase(file.outputName);
        }
    }

    // The rules decided before converting; returns true when they settled the drawing.
    bool Decide(size_t i) {
        const File& file = files_[i];
        Slot& slot = slots_[i];
        const std::string sourceText = file.source.string();
        slot.entry = "Converting " + sourceText + "...";
        if (kx::EqualsIgnoringAsciiCase(kx::ExtensionOf(sourceText), ".qmx")) {
            Settle(slot, true, "Skipped because is .qmx\n");
            return true;
        }
        // A FIFO would hold whoever opens it until a writer came, a device may never end: they
        // are refused here, before any process opens them.
        std::string kind;
        if (ProbeRegularFile(sourceText, &kind) == RegularFileStatus::kNotRegular) {
            Refuse(slot, sourceText, "it is " + kind + ", not a regular file.\n");
            return true;
        }
        // An output that another drawing of this run wrote or kept holds that drawing, whatever
        // its time: this one is not in it.
        if (const auto claim = outputs_.find(file.outputName);
            claim != outputs_.end() && claim->second != sourceText) {
            Refuse(slot, sourceText,
                   file.outputName + " is the output of " + claim->second + ".\n");
            return true;
        }
        // The output on disk holds the drawing its record names. One of this run's drawings
        // takes its turn in list order, as in the run that made it; one outside the run keeps
        // its output while it is there.
        std::error_code ec;
        const std::string owner =
            fs::exists(file.outputName, ec) ? RecordedSource(file.outputName) : std::string();
        const bool mine = owner.empty() || SameDrawing(owner, sourceText);
        if (!mine && members_.count(owner) == 0 && fs::exists(owner, ec)) {
            Refuse(slot, sourceText, file.outputName + " is the output of " + owner + ".\n");
            return true;
        }
        const fs::file_time_type sourceTime = fs::last_write_time(file.source, ec);
        if (mine && OutputIsCurrent(file.outputName, sourceTime)) {
            outputs_.emplace(file.outputName, sourceText);
            Settle(slot, true, "Skipped because " + file.outputName + " is newer.\n");
            return true;
        }
        converter_.Start(i, sourceText, file.outputName);
        return false;
    }

    // Not converted, said in the log and on standard error.
    static void Refuse(Slot& slot, const std::string& source, const std::string& why) {
        std::fprintf(stderr, "kalvex: %s not converted: %s", source.c_str(), why.c_str());
        Settle(slot, false, "Not converted: " + why);
    }

    void Finish(size_t i, const BatchFileResult& outcome) {
        const File& file = files_[i];
        if (Converted(outcome)) {
            outputs_.emplace(file.outputName, file.source.string());
            // Without its record the output is still good; a rerun only cannot tell whose it is.
            std::string why;
            if (!RecordSource(file.outputName, file.source.string(), &why))
                std::fprintf(stderr, "kalvex: %s\n", why.c_str());
        } else {
            // A failure is said where the user looks, not only in the log: its outcome's first
            // line, then the translator's messages.
            const std::string entry = OutcomeEntry(outcome, file.outputName);
            std::fprintf(stderr, "kalvex: %s: %s", file.source.c_str(),
                         entry.substr(0, entry.find('\n') + 1).c_str());
        }
        for (const std::string& message : outcome.messages)
            std::fprintf(stderr, "kalvex: %s: %s\n", file.source.c_str(), message.c_str());
        if (outcome.result == kBatchCannotWrite)
            std::fprintf(stderr, "kalvex: %s\n", outcome.error.c_str());
        Settle(slots_[i], Converted(outcome), OutcomeEntry(outcome, file.outputName));
    }

    static void Settle(Slot& slot, bool ok, const std::string& outcome) {
        slot.entry += outcome;
        slot.ok = ok;
        slot.done = true;
    }

    BatchConverter& converter_;
    BatchOutputs& outputs_;
    const BatchLog& log_;
    const std::vector<BatchWordFiles>* words_ = nullptr;
    std::vector<File> files_;
    std::vector<Slot> slots_;
    std::set<std::string> members_; // every drawing of the run, by its full path
    int failures_ = 0;
};

BatchLog ConversionLog() {
    return [](bool, size_t, const std::string& entry, bool) { AppendLog(entry); };
}

} // namespace

bool IsPattern(const std::string& word) {
    return kx::FileNameOf(word).find_first_of("*?") != std::string::npos;
}

std::string NoSuchFileEntry(const std::string& word) {
    std::error_code ec;
    const std::string path = fs::absolute(word, ec).lexically_normal().string();
    std::fprintf(stderr, "kalvex: %s: no such file.\n", path.c_str());
    return "[BEGIN SESSION CONVERSION " + word + "]\nConverting " + path +
           "...No such file.\n[END SESSION TRANSLATED " + word + "]\n";
}

bool AppendBatchLog(const std::string& entry) {
    AppendLog(entry);
    return !g_logFailed;
}

std::vector<BatchWordFiles> MatchWords(const std::vector<std::string>& words) {
    std::vector<BatchWordFiles> matched;
    for (const std::string& word : words) {
        std::vector<fs::path> files = MatchingFiles(word);
        matched.push_back({word, std::move(files)});
    }
    return matched;
}

int ConvertMatched(const std::vector<BatchWordFiles>& words, BatchConverter& converter,
                   BatchOutputs& outputs, const BatchLog& log,
                   const std::vector<std::string>& settled) {
    return BatchRun(words, converter, outputs, log, settled).Run();
}

int ConvertFiles(const std::string& word, CMyKalvexDoc& doc, BatchOutputs& outputs) {
    const std::unique_ptr<BatchConverter> converter = MakeInProcessConverter(doc);
    return ConvertMatched(MatchWords({word}), *converter, outputs, ConversionLog());
}

int ConvertFiles(const std::string& word, CMyKalvexDoc& doc) {
    BatchOutputs outputs;
    return ConvertFiles(word, doc, outputs);
}

std::vector<std::string> BatchWords(const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        if (i == 0) {
            // The first argument starts with the command word; what follows it in the same
            // argument is a word too.
            const size_t start = word.find_first_not_of(" \t\n");
            word.remove_prefix(start == std::string_view::npos ? word.size() : start);
            word.remove_prefix(std::min(word.size(), kBatchCommand.size()));
            const size_t rest = word.find_first_not_of(" \t\n");
            word.remove_prefix(rest == std::string_view::npos ? word.size() : rest);
        }
        if (!word.empty())
            words.emplace_back(word);
    }
    return words;
}

BatchOptions ParseBatchOptions(std::vector<std::string>& words) {
    BatchOptions options;
    size_t taken = 0;
    auto number = [&](size_t at, int& into) {
        if (at >= words.size())
            return false;
        char* end = nullptr;
        const long value = std::strtol(words[at].c_str(), &end, 10);
        if (end == words[at].c_str() || *end != '\0' || value < 1 || value > 1 << 20)
            return false;
        into = static_cast<int>(value);
        return true;
    };
    while (taken < words.size()) {
        const std::string& word = words[taken];
        if (kx::EqualsIgnoringAsciiCase(word, "/JOBS") && number(taken + 1, options.jobs)) {
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/TIMEOUT") &&
                   number(taken + 1, options.budgetSeconds)) {
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/PERWORKER") &&
                   number(taken + 1, options.perWorker)) {
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/SHARDSIZE") &&
                   number(taken + 1, options.shardSize)) {
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/PLAN") && taken + 1 < words.size()) {
            options.plan = words[taken + 1];
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/MERGE") && taken + 1 < words.size()) {
            options.merge = words[taken + 1];
            taken += 2;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/SHARD") && taken + 2 < words.size() &&
                   number(taken + 2, options.shard)) {
            options.shardPlan = words[taken + 1];
            taken += 3;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/WORKER")) {
            options.worker = true;
            ++taken;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/JOBS") ||
                   kx::EqualsIgnoringAsciiCase(word, "/TIMEOUT") ||
                   kx::EqualsIgnoringAsciiCase(word, "/PERWORKER") ||
                   kx::EqualsIgnoringAsciiCase(word, "/SHARDSIZE")) {
            options.error = word + " needs a whole number from 1 on";
            break;
        } else if (kx::EqualsIgnoringAsciiCase(word, "/PLAN") ||
                   kx::EqualsIgnoringAsciiCase(word, "/MERGE") ||
                   kx::EqualsIgnoringAsciiCase(word, "/SHARD")) {
            options.error =
                word + " needs a plan file" +
                (kx::EqualsIgnoringAsciiCase(word, "/SHARD") ? " and a shard number" : "");
            break;
        } else {
            break;
        }
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(taken));
    return options;
}

int RunBatchConversion(const std::vector<std::string>& arguments) {
    return RunBatchConversion(arguments, std::string());
}

int RunBatchConversion(const std::vector<std::string>& arguments, const std::string& program) {
    kx::IgnoreFileSizeSignal();
    KeepHeapRoom();
    g_logFailed = false;
    std::vector<std::string> words = BatchWords(arguments);
    const BatchOptions options = ParseBatchOptions(words);
    if (!options.error.empty()) {
        std::fprintf(stderr, "kalvex: %s.\n", options.error.c_str());
        return 1;
    }
    if (options.worker)
        return RunBatchWorker();
    // A run is a start of the program like a window's: the translators of its folder are
    // registered first, so a first run on a fresh registry finds them. Workers and shards
    // come after a run or a plan that did it.
    if (options.merge.empty() && options.shardPlan.empty() && !g_szExeDir.empty())
        RegisterTranslators(g_szExeDir + "/Translators");
    if (!options.plan.empty())
        return WriteBatchPlan(options.plan, options.shardSize, words);
    if (!options.merge.empty())
        return MergeBatchShards(options.merge);
    if (!options.shardPlan.empty())
        return ConvertBatchShard(options.shardPlan, options.shard - 1,
                                 program.empty() ? "/proc/self/exe" : program, options);
    BatchOutputs outputs;
    const std::vector<BatchWordFiles> matched = MatchWords(words);
    int failures = 0;
    if (program.empty()) {
        // The document binds the scene graph (a process that cannot have one ends there).
        CMyKalvexDoc doc;
        if (doc.GetSceneGraph() == nullptr)
            return 1;
        const std::unique_ptr<BatchConverter> converter = MakeInProcessConverter(doc);
        failures = ConvertMatched(matched, *converter, outputs, ConversionLog());
    } else {
        const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(kx::UsableCores());
        const std::unique_ptr<BatchConverter> converter =
            MakeWorkerConverter(program, jobs, options.budgetSeconds, options.perWorker);
        failures = ConvertMatched(matched, *converter, outputs, ConversionLog());
    }
    return failures > 0 || g_logFailed ? 1 : 0;
}
