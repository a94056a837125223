// The batch conversion: matching the words, the newer-output rule, the quiet import, the plain
// .qmx output and the log entries, byte for byte.
#include "viewer/document/BatchConversion.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/QmxFile.h"
#include "platform/files/FileReplace.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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

void KeepHeapRoom() {
    mallopt(M_TOP_PAD, kBatchHeapStep);
    mallopt(M_TRIM_THRESHOLD, 2 * kBatchHeapStep);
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
// folders are left out.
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
    fs::directory_iterator it(base, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!NameMatches(pattern, name))
            continue;
        std::error_code typeError;
        if (fs::is_directory(it->path(), typeError))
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

bool CanOpenForReading(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

const char* QuietFailureEntry(int result) {
    switch (result) {
    case kImportUnknownExtension:
        return "File Extension not known.\n";
    case kImportNoTranslator:
        return "Cannot find translator.\n";
    default:
        return "Error in reading the file.\n";
    }
}

// Converts one match; returns false when it failed. Messages the translator raises meanwhile
// go to standard error at once and into the log after the file's outcome.
bool ConvertOne(const fs::path& source, CMyKalvexDoc& doc, BatchOutputs& outputs) {
    const std::string sourceText = source.string();
    AppendLog("Converting " + sourceText + "...");
    std::error_code ec;
    const fs::file_time_type sourceTime = fs::last_write_time(source, ec);

    if (kx::EqualsIgnoringAsciiCase(kx::ExtensionOf(sourceText), ".qmx")) {
        AppendLog("Skipped because is .qmx\n");
        return true;
    }
    const std::string outputName = kx::StemOf(sourceText) + ".qmx";
    // An output that another drawing of this run wrote or kept holds that drawing, whatever its
    // time: this one is not in it.
    if (const auto claim = outputs.find(outputName);
        claim != outputs.end() && claim->second != sourceText) {
        const std::string conflict = outputName + " is the output of " + claim->second + ".\n";
        AppendLog("Not converted: " + conflict);
        std::fprintf(stderr, "kalvex: %s not converted: %s", sourceText.c_str(), conflict.c_str());
        return false;
    }
    if (OutputIsCurrent(outputName, sourceTime)) {
        outputs.emplace(outputName, sourceText);
        AppendLog("Skipped because " + outputName + " is newer.\n");
        return true;
    }

    std::vector<std::string> messages;
    kx::MessageBoxHook previous =
        kx::SetMessageBoxHook([&messages](const std::string& text, const std::string&, UINT) {
            std::fprintf(stderr, "%s\n", text.c_str());
            messages.push_back(text);
            return kx::IDOK;
        });
    const int result = CanOpenForReading(source) ? doc.ImportFileQuiet(sourceText) : kImportFailed;
    kx::SetMessageBoxHook(std::move(previous));

    bool ok = false;
    if (result != kImportDone) {
        AppendLog(QuietFailureEntry(result));
    } else {
        std::string error;
        ok = SaveQmxPlainFile(doc, outputName, &error);
        if (ok)
            outputs.emplace(outputName, sourceText);
        AppendLog(ok ? "Succesfully Converted to  " + outputName + ".\n"
                     : "Cannot write " + outputName + ".\n");
        if (!ok)
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    for (const std::string& message : messages)
        AppendLog(message + "\n");
    // What a failed import built must not reach the next file's output.
    doc.ResetSceneGraph();
    return ok;
}

} // namespace

int ConvertFiles(const std::string& word, CMyKalvexDoc& doc, BatchOutputs& outputs) {
    const std::vector<fs::path> matches = MatchingFiles(word);
    if (matches.empty())
        return 0;
    AppendLog("[BEGIN SESSION CONVERSION " + word + "]\n");
    int failures = 0;
    for (const fs::path& source : matches)
        if (!ConvertOne(source, doc, outputs))
            ++failures;
    AppendLog("[END SESSION TRANSLATED " + word + "]\n");
    return failures;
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

int RunBatchConversion(const std::vector<std::string>& arguments) {
    kx::IgnoreFileSizeSignal();
    KeepHeapRoom();
    g_logFailed = false;
    // The document binds the scene graph (a process that cannot have one ends there).
    CMyKalvexDoc doc;
    if (doc.GetSceneGraph() == nullptr)
        return 1;
    int failures = 0;
    BatchOutputs outputs;
    for (const std::string& word : BatchWords(arguments)) {
        failures += ConvertFiles(word, doc, outputs);
        doc.ResetSceneGraph();
    }
    return failures > 0 || g_logFailed ? 1 : 0;
}
