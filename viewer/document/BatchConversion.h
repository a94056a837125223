// The batch conversion of `kalvex /CONVERT`: every matching drawing imported quietly through its
// translator and saved as a plain .qmx archive in the current folder, with a log of what
// happened in "ConvertToQMX.log" there. No window is shown; the translators' messages go to the
// log and to standard error.
#pragma once

#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class BatchConverter;
class CMyKalvexDoc;

// The outputs one run wrote or found up to date, each with its drawing (the full path).
using BatchOutputs = std::map<std::string, std::string>;

// One word of a run and the files it matched, in name order.
struct BatchWordFiles {
    std::string word;
    std::vector<std::filesystem::path> files;
};

// Where a run's log entries go, each whole: `isFile` tells a drawing's entry (its `index` in
// the run's list of files) from a word's begin and end and a word that matched nothing; `ok`
// is false for a failure.
using BatchLog = std::function<void(bool isFile, size_t index, const std::string& entry, bool ok)>;

// The switches before the first word: /JOBS N (worker processes; 0 means one per available
// core), /TIMEOUT S (seconds one drawing may take), /PERWORKER N (drawings one worker process
// converts before a fresh one follows it; 0, the default, sets no limit, and 1 gives each
// drawing a process of its own), and the worker's own /WORKER; for runs over
// many machines /PLAN FILE with /SHARDSIZE N (write the plan), /SHARD FILE K (convert shard K,
// counted from 1) and /MERGE FILE (log the shards' entries).
struct BatchOptions {
    int jobs = 0;
    int budgetSeconds = 600;
    int perWorker = 0;
    bool worker = false;
    int shardSize = 100;
    std::string plan;
    std::string merge;
    std::string shardPlan;
    int shard = 0;
    std::string error; // a switch without its number
};
// Takes the leading switches off `words`.
BatchOptions ParseBatchOptions(std::vector<std::string>& words);

// Whether a word is a pattern (its last part holds * or ?) rather than one file's name.
bool IsPattern(const std::string& word);
// The whole log text of a plain name that names no file; says so on standard error too.
std::string NoSuchFileEntry(const std::string& word);
// Appends one whole entry to "ConvertToQMX.log"; false once the log could not be written.
bool AppendBatchLog(const std::string& entry);

// The files each word matches.
std::vector<BatchWordFiles> MatchWords(const std::vector<std::string>& words);

// Converts matched words with `converter`, logging each entry whole and in list order; returns
// the number of failures. `settled` are drawings of the same run already done elsewhere (a
// shard's earlier attempt): an output recorded as theirs is not taken for another run's.
int ConvertMatched(const std::vector<BatchWordFiles>& words, BatchConverter& converter,
                   BatchOutputs& outputs, const BatchLog& log,
                   const std::vector<std::string>& settled = {});

// Converts the files that match `word`: a file name or a pattern with * and ? in its last
// part, matched ignoring case, directories skipped, in name order; relative words resolve
// against the current folder. A pattern without a match writes nothing; a plain name that
// names no file is logged and counts as a failure. A drawing whose output
// another drawing of the run wrote or kept is not converted: that is logged as a conflict. Returns
// the number of files that failed (a skipped file is no failure).
int ConvertFiles(const std::string& word, CMyKalvexDoc& doc, BatchOutputs& outputs);
// The same as a run of its own.
int ConvertFiles(const std::string& word, CMyKalvexDoc& doc);

// The words of a batch command line: `arguments` are the program's arguments after its name, as
// the bytes they are; the first begins with "/CONVERT" (what follows it there is a word too), and
// every other argument is one word, whatever characters it holds.
std::vector<std::string> BatchWords(const std::vector<std::string>& arguments);

// The batch run: makes the document, converts each word and resets the scene after it. Returns
// the exit code: 0 when every file converted or was skipped, 1 when any failed or conflicted,
// the log could not be written or the scene graph cannot be had.
// This form converts in the calling process, one drawing at a time.
int RunBatchConversion(const std::vector<std::string>& arguments);
// This form converts in worker processes of `program` (the program itself), as many as /JOBS
// says or one per available core.
int RunBatchConversion(const std::vector<std::string>& arguments, const std::string& program);
