// The plan, the shards and the merge of a batch run spread over many machines.
#include "viewer/document/BatchShards.h"
#include "platform/base/UsableCores.h"

#include "viewer/document/BatchConversion.h"
#include "viewer/document/BatchWorkers.h"
#include "platform/files/FileReplace.h"
#include "platform/files/PathParts.h"
#include "platform/text/AsciiCase.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Holds the plan in file order. Each file's `word` indexes `words`, and the file's position in
// `files` is the index its shard log records carry.
struct Plan {
    std::vector<std::string> words;
    struct File {
        size_t word;
        int shard;
        std::string path;
    };
    std::vector<File> files;
};

// Reads the file's bytes unchanged; nullopt only when it cannot be opened.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the NUL-separated records that WriteBatchPlan writes. A file record may name only a word
// already read, so word records come first, and any malformed record rejects the whole plan. For
// example, "F\t0\t2\tdir/a b.dwg" gives word 0, shard 2 and path "dir/a b.dwg".
std::optional<Plan> ReadPlan(const std::string& path) {
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes)
        return std::nullopt;
    Plan plan;
    size_t at = 0;
    while (at < bytes->size()) {
        const size_t end = bytes->find('\0', at);
        if (end == std::string::npos)
            return std::nullopt; // cut short: not a plan this program wrote whole
        const std::string record = bytes->substr(at, end - at);
        at = end + 1;
        if (record.rfind("W\t", 0) == 0) {
            plan.words.push_back(record.substr(2));
            continue;
        }
        size_t word = 0;
        int shard = 0;
        int used = 0;
        if (record.rfind("F\t", 0) != 0 ||
            std::sscanf(record.c_str() + 2, "%zu\t%d\t%n", &word, &shard, &used) != 2 ||
            word >= plan.words.size() || shard < 0)
            return std::nullopt;
        // %n counted the bytes up to the path, so the path is the rest of the record and may hold
        // tabs.
        plan.files.push_back({word, shard, record.substr(2 + static_cast<size_t>(used))});
    }
    return plan;
}

// For example, "run.plan" and shard 3 give "run.plan.3.log".
std::string ShardLogPath(const std::string& planPath, int shard) {
    return planPath + "." + std::to_string(shard) + ".log";
}

// One drawing's record in a shard log: whether it converted, and its whole entry text.
struct ShardEntry {
    bool ok = false;
    std::string text;
};

// The whole records of a shard's log, the first for each drawing (a rerun adds none for a
// drawing that has one, but a record is never taken twice).
std::map<size_t, ShardEntry> ReadShardLog(const std::string& path) {
    std::map<size_t, ShardEntry> entries;
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes)
        return entries;
    size_t at = 0;
    while (at < bytes->size()) {
        const size_t lineEnd = bytes->find('\n', at);
        if (lineEnd == std::string::npos)
            break;
        size_t index = 0, length = 0;
        int ok = 0;
        // A record is a header "#index ok length\n" followed by exactly `length` bytes of entry.
        // Reading stops at the first header that does not parse or whose body is cut short, so a
        // record left half-written is ignored and its drawing counts as not done.
        if (std::sscanf(bytes->c_str() + at, "#%zu %d %zu\n", &index, &ok, &length) != 3 ||
            length > bytes->size() - lineEnd - 1)
            break;
        // emplace keeps an earlier record for the same index.
        entries.emplace(index, ShardEntry{ok == 1, bytes->substr(lineEnd + 1, length)});
        at = lineEnd + 1 + length;
    }
    return entries;
}

} // namespace

// Writes the plan for `words` and prints its shard count. With 250 drawings and /SHARDSIZE 100
// there are 3 shards, and drawings go to them in turn: 0, 1, 2, 0, and so on. A /SHARDSIZE below 1
// counts as 1.
int WriteBatchPlan(const std::string& planPath, int shardSize,
                   const std::vector<std::string>& words) {
    const std::vector<BatchWordFiles> matched = MatchWords(words);
    std::string bytes;
    for (const BatchWordFiles& w : matched)
        bytes += "W\t" + w.word + '\0';
    // Drawings are dealt to the shards in turn: names sort large drawings of one kind together,
    // and shards of consecutive names would leave one task with all of them.
    size_t count = 0;
    for (const BatchWordFiles& w : matched)
        count += w.files.size();
    const size_t size = static_cast<size_t>(std::max(1, shardSize));
    const int shards = static_cast<int>((count + size - 1) / size);
    std::map<std::string, int> shardOfOutput;
    size_t index = 0;
    for (size_t w = 0; w < matched.size(); ++w)
        for (const fs::path& file : matched[w].files) {
            const int own = static_cast<int>(index++ % static_cast<size_t>(shards));
            // A drawing whose output name an earlier drawing already has joins that drawing's
            // shard. For example, a.dwg and a.dxf both yield "a.qmx", so one shard sees both and
            // can log the conflict.
            const int shard =
                shardOfOutput.emplace(kx::StemOf(file.string()) + ".qmx", own).first->second;
            bytes += "F\t" + std::to_string(w) + "\t" + std::to_string(shard) + "\t" +
                     file.string() + '\0';
        }
    std::string why;
    // The plan is written whole or not at all; on failure the reason goes to standard error.
    if (!kx::ReplaceFile(planPath, bytes, &why)) {
        std::fprintf(stderr, "kalvex: %s\n", why.c_str());
        return 1;
    }
    std::printf("%d\n", shards);
    return 0;
}

// Converts, or resumes, shard `shard`. Drawings that already have a record in the shard log are
// not converted again, and those recorded as converted (unless their source is .qmx) keep their
// output name in `outputs`.
int ConvertBatchShard(const std::string& planPath, int shard, const std::string& program,
                      const BatchOptions& options) {
    const std::optional<Plan> plan = ReadPlan(planPath);
    if (!plan) {
        std::fprintf(stderr, "kalvex: %s is not a whole plan.\n", planPath.c_str());
        return 1;
    }
    const std::string logPath = ShardLogPath(planPath, shard);
    const std::map<size_t, ShardEntry> done = ReadShardLog(logPath);
    // The shard's drawings not yet done, grouped by word in list order; what an earlier attempt
    // converted or kept still holds its output against later drawings of the same output.
    std::vector<BatchWordFiles> words;
    std::vector<size_t> globalIndex;
    BatchOutputs outputs;
    std::vector<std::string> settled;
    // lastWord starts at SIZE_MAX so the first file opens a group. globalIndex maps a drawing's
    // place in this run's list to its plan index; for plan indices {1, 4, 7}, log index 2 is
    // written as "#7".
    size_t lastWord = SIZE_MAX;
    for (size_t i = 0; i < plan->files.size(); ++i) {
        const Plan::File& file = plan->files[i];
        if (file.shard != shard)
            continue;
        if (const auto entry = done.find(i); entry != done.end()) {
            settled.push_back(file.path);
            if (entry->second.ok &&
                !kx::EqualsIgnoringAsciiCase(kx::ExtensionOf(file.path), ".qmx"))
                outputs.emplace(kx::StemOf(file.path) + ".qmx", file.path);
            continue;
        }
        if (file.word != lastWord)
            words.push_back({plan->words[file.word], {}});
        lastWord = file.word;
        words.back().files.emplace_back(file.path);
        globalIndex.push_back(i);
    }
    bool logFailed = false;
    // Only drawings are recorded here; MergeBatchShards writes the word headers and the no-match
    // entries. Each record is appended whole, so a rerun can pick up after the last complete one.
    // A write failure is reported once.
    const BatchLog log = [&](bool isFile, size_t index, const std::string& entry, bool ok) {
        if (!isFile)
            return;
        const std::string record = "#" + std::to_string(globalIndex[index]) + " " +
                                   (ok ? "1 " : "0 ") + std::to_string(entry.size()) + "\n" + entry;
        std::string why;
        if (!kx::AppendToFile(logPath, record, &why) && !logFailed) {
            logFailed = true;
            std::fprintf(stderr, "kalvex: %s\n", why.c_str());
        }
    };
    // /JOBS 0 means one worker per usable core.
    const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(kx::UsableCores());
    const std::unique_ptr<BatchConverter> converter =
        MakeWorkerConverter(program, jobs, options.budgetSeconds, options.perWorker);
    // The failure count is not the exit code here: failures surface at the merge, and the shard
    // fails only when its log could not be written.
    ConvertMatched(words, *converter, outputs, log, settled);
    return logFailed ? 1 : 0;
}

// Builds the final log in plan order from every shard's log, reading each shard's log once. Files
// are grouped by word in the plan, so one index `i` walks them alongside the words.
int MergeBatchShards(const std::string& planPath) {
    const std::optional<Plan> plan = ReadPlan(planPath);
    if (!plan) {
        std::fprintf(stderr, "kalvex: %s is not a whole plan.\n", planPath.c_str());
        return 1;
    }
    std::map<int, std::map<size_t, ShardEntry>> shardLogs;
    for (const Plan::File& file : plan->files)
        if (!shardLogs.count(file.shard))
            shardLogs.emplace(file.shard, ReadShardLog(ShardLogPath(planPath, file.shard)));
    bool failed = false;
    bool logged = true;
    size_t i = 0;
    for (size_t w = 0; w < plan->words.size(); ++w) {
        const std::string& word = plan->words[w];
        // A word with no files: a pattern logs nothing, and a plain name is logged as naming no
        // file and counts as a failure.
        if (i == plan->files.size() || plan->files[i].word != w) {
            if (!IsPattern(word)) {
                // The append comes before `&& logged` so that every entry is still attempted after
                // one write fails.
                logged = AppendBatchLog(NoSuchFileEntry(word)) && logged;
                failed = true;
            }
            continue;
        }
        logged = AppendBatchLog("[BEGIN SESSION CONVERSION " + word + "]\n") && logged;
        for (; i < plan->files.size() && plan->files[i].word == w; ++i) {
            const Plan::File& file = plan->files[i];
            // Every shard named by a file was read above, so this lookup finds loaded records.
            const auto& entries = shardLogs[file.shard];
            const auto entry = entries.find(i);
            // A drawing with no record, because its shard never ran or stopped early, is logged as
            // not converted and fails the merge.
            if (entry == entries.end()) {
                std::fprintf(stderr, "kalvex: %s: its shard %d did not finish it.\n",
                             file.path.c_str(), file.shard);
                logged = AppendBatchLog("Converting " + file.path +
                                        "...Not converted: its shard did not finish.\n") &&
                         logged;
                failed = true;
                continue;
            }
            failed = failed || !entry->second.ok;
            logged = AppendBatchLog(entry->second.text) && logged;
        }
        logged = AppendBatchLog("[END SESSION TRANSLATED " + word + "]\n") && logged;
    }
    // Exit code 1 when any drawing failed or was missing, or when any log write failed.
    return failed || !logged ? 1 : 0;
}
