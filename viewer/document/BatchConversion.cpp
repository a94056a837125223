// The batch conversion: matching the words, the newer-output rule, the quiet import, the plain
// .qmx output and the log entries, byte for byte.
#include "document/BatchConversion.h"

#include "document/CMyKalvexDoc.h"
#include "document/QmxFile.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/PathParts.h"
#include "platform/ui/MessageBox.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fnmatch.h>

namespace fs = std::filesystem;

namespace {

const char kLogName[] = "ConvertToQMX.log";
// An output shorter than this is taken for a broken one and written again.
constexpr std::uintmax_t kMinOutputSize = 3;

// Each entry is appended on its own, so a run that stops leaves every entry before it.
void AppendLog(const std::string& text) {
    if (std::FILE* log = std::fopen(kLogName, "ab")) {
        std::fwrite(text.data(), 1, text.size(), log);
        std::fclose(log);
    }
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
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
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
bool ConvertOne(const fs::path& source, CMyKalvexDoc& doc) {
    const std::string sourceText = source.string();
    AppendLog("Converting " + sourceText + "...");
    std::error_code ec;
    const fs::file_time_type sourceTime = fs::last_write_time(source, ec);

    if (kx::EqualsIgnoringAsciiCase(kx::ExtensionOf(sourceText), ".qmx")) {
        AppendLog("Skipped because is .qmx\n");
        return true;
    }
    const std::string outputName = kx::StemOf(sourceText) + ".qmx";
    if (OutputIsCurrent(outputName, sourceTime)) {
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

int ConvertFiles(const std::string& word, CMyKalvexDoc& doc) {
    const std::vector<fs::path> matches = MatchingFiles(word);
    if (matches.empty())
        return 0;
    AppendLog("[BEGIN SESSION CONVERSION " + word + "]\n");
    int failures = 0;
    for (const fs::path& source : matches)
        if (!ConvertOne(source, doc))
            ++failures;
    AppendLog("[END SESSION TRANSLATED " + word + "]\n");
    return failures;
}

int RunBatchConversion(const QString& argumentText) {
    QStringList words =
        argumentText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty() &&
        words.front().compare(QStringLiteral("/CONVERT"), Qt::CaseInsensitive) == 0)
        words.pop_front();

    // The document binds the scene graph (a process that cannot have one ends there).
    CMyKalvexDoc doc;
    if (doc.GetSceneGraph() == nullptr)
        return 1;
    int failures = 0;
    for (const QString& word : words) {
        failures += ConvertFiles(word.toStdString(), doc);
        doc.ResetSceneGraph();
    }
    return failures > 0 ? 1 : 0;
}
