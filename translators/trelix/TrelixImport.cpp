// The import: run the reader, check what it sent, build, say what went wrong.
#include "translators/trelix/TrelixImport.h"

#include "platform/files/PathParts.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/MessageBox.h"
#include "translators/trelix/TrelixReadAhead.h"
#include "translators/trelix/TrelixSceneBuilder.h"
#include "translators/trelix/TrelixWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <signal.h>

const char* const kTrelixExtensions[] = {".STEP", ".STP", ".IGES", ".IGS",
                                         ".STL",  ".OBJ", ".GLTF", ".GLB"};
const int kTrelixExtensionCount = static_cast<int>(std::size(kTrelixExtensions));

namespace {

const char kCaption[] = "Trelix";
// The reader's exit codes.
constexpr int kUnreadable = 2;
constexpr int kCutShort = 4;

class Watcher final : public trelix::ReaderWatcher {
public:
    explicit Watcher(TrelixProgress* progress) : m_progress(progress) {}
    void Progress(int percent, const std::string& status) override {
        if (m_progress == nullptr)
            return;
        if (status != m_status) {
            m_status = status;
            m_progress->SetStatus(status);
        }
        m_progress->SetPosition(percent);
    }
    bool Cancelled() override { return m_progress != nullptr && m_progress->Cancelled(); }

private:
    TrelixProgress* m_progress;
    std::string m_status;
};

void Say(const std::string& text) {
    kx::MessageBox(text, kCaption, kx::MB_OK);
}

// The reader's messages, one a line, at most kMostMessageText bytes of them: the reader's word
// is its own, and a message box (or a batch log line) of megabytes says no more than its start.
// A line cut short ends in "..."; the lines left out are counted.
constexpr size_t kMostMessageText = size_t{64} << 10;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    size_t shown = 0;
    for (; shown < lines.size(); ++shown) {
        const std::string& line = lines[shown];
        const size_t room = kMostMessageText - std::min(kMostMessageText, text.size() + 1);
        if (!text.empty())
            text += '\n';
        if (line.size() <= room) {
            text += line;
            continue;
        }
        // Cut at the start of a UTF-8 character, so the text stays whole characters.
        size_t cut = room > 3 ? room - 3 : 0;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        text.append(line, 0, cut).append("...");
        ++shown;
        break;
    }
    if (shown < lines.size())
        text += "\n(" + std::to_string(lines.size() - shown) + " more messages left out)";
    return text;
}

// STL and OBJ files give no unit: the reader takes their numbers as millimetres. Said once an
// import of one has succeeded, in the interactive import's notices and the batch log alike.
std::string AssumedUnitsText(const std::string& path) {
    const std::string ending = kx::AsciiUpper(kx::ExtensionOf(path));
    if (ending != ".STL" && ending != ".OBJ")
        return {};
    return kx::FileNameOf(path) + ": no units in the file; millimetres assumed";
}

std::string CancelledText(const std::string& title) {
    return "The import of \"" + title + "\" was cancelled; nothing was imported";
}

// The reader's command line for one file.
std::vector<std::string> ReaderCommand(const std::string& path, const TrelixOptions& options,
                                       const std::string& readerProgram) {
    std::vector<std::string> argv{readerProgram};
    const std::vector<std::string> args = ReaderArguments(options);
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--");
    argv.push_back(path);
    return argv;
}

// With TRELIX_REPORT_TIMES set (benchmarks), the import's stages go to stderr: seconds since
// the last mark and the process's resident memory.
class StageClock {
public:
    StageClock() : m_on(std::getenv("TRELIX_REPORT_TIMES") != nullptr) {
        if (m_on)
            m_line =
                " from " +
                std::to_string(std::chrono::duration<double>(m_last.time_since_epoch()).count());
    }
    void Mark(const char* stage) {
        if (!m_on)
            return;
        const auto now = std::chrono::steady_clock::now();
        m_line += std::string(" ") + stage + " " +
                  std::to_string(std::chrono::duration<double>(now - m_last).count()).substr(0, 5) +
                  " s " + std::to_string(ResidentMb()) + " MB";
        m_last = now;
    }
    ~StageClock() {
        if (m_on)
            std::fprintf(stderr, "trelix-import:%s\n", m_line.c_str());
    }

private:
    static long ResidentMb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6) / 1024;
        return 0;
    }
    bool m_on;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    std::string m_line;
};

} // namespace

void ReadExchangeFileAhead(const std::string& path, const TrelixOptions& options,
                           const std::string& readerProgram, const void* owner) {
    trelix::PutReadAhead(owner, std::make_unique<trelix::ReadAhead>(
                                    ReaderCommand(path, options, readerProgram), options.timeLimit,
                                    trelix::StreamLimit(path, options.triangleBudget)));
}

HRESULT ImportExchangeFile(const std::string& path, const TrelixOptions& options,
                           const std::string& readerProgram, ISceneGraph* scene,
                           TrelixProgress* progress, LONG* rootNode) {
    if (scene == nullptr)
        return E_FAIL;
    const std::string title = kx::FileNameOf(path);
    if (progress != nullptr) {
        progress->SetCaption("Import " + title);
        progress->SetStatus("Starting the reader...");
    }
    const std::vector<std::string> argv = ReaderCommand(path, options, readerProgram);
    StageClock clock;
    Watcher watcher(progress);
    // A reader started ahead on this very command is taken over; any other is stopped.
    std::unique_ptr<trelix::ReadAhead> ahead = trelix::TakeReadAhead(argv);
    const uint64_t streamLimit = trelix::StreamLimit(path, options.triangleBudget);
    trelix::ReaderRun run = ahead
                                ? ahead->Collect(&watcher)
                                : trelix::RunReader(argv, options.timeLimit, &watcher, streamLimit);
    ahead.reset();
    clock.Mark("collect");
    const std::string named = "\"" + title + "\"";
    switch (run.end) {
    case trelix::ReaderEnd::notStarted:
        Say("Cannot start the exchange-file reader " + readerProgram + " to read " + named);
        return E_FAIL;
    case trelix::ReaderEnd::cancelled:
        Say(CancelledText(title));
        return E_FAIL;
    case trelix::ReaderEnd::timedOut:
        Say("Reading " + named + " took longer than " + std::to_string(options.timeLimit) +
            " seconds and was stopped; nothing was imported");
        return E_FAIL;
    case trelix::ReaderEnd::signalled:
        Say("The reader stopped while reading " + named + " (" + strsignal(run.code) +
            "); nothing was imported");
        return E_FAIL;
    case trelix::ReaderEnd::overLimit:
        Say("The reader sent more for " + named + " than the file can hold (" +
            std::to_string(streamLimit >> 20) + " MB with a budget of " +
            std::to_string(options.triangleBudget) +
            " triangles a part) and was stopped; nothing was imported");
        return E_FAIL;
    case trelix::ReaderEnd::outputClosed:
    case trelix::ReaderEnd::exited:
        break;
    }
    trelix::StreamSummary summary = trelix::CheckStream(run.bytes);
    clock.Mark("check");
    // A reader ended once its output closed has no exit code: its stream says whether it
    // finished.
    if (run.end == trelix::ReaderEnd::outputClosed)
        run.code = summary.complete ? 0 : kCutShort;
    if (run.code == kUnreadable || (run.code != 0 && !summary.messages.empty())) {
        Say("Error reading " + named + ":\n" + Joined(summary.messages));
        return E_FAIL;
    }
    if (run.code != 0 || !summary.complete) {
        Say("The reader's output for " + named + " is incomplete (" +
            (summary.complete ? "exit code " + std::to_string(run.code) : summary.fault) +
            "); nothing was imported");
        return E_FAIL;
    }
    if (progress != nullptr) {
        progress->SetStatus("Building the scene...");
        progress->SetPosition(96);
    }
    // Cancel stops the build between meshes and slices of a mesh, and takes back what was built.
    trelix::BuildWatch watch;
    if (progress != nullptr)
        watch = [progress, total = std::max(summary.triangles, 1LL)](long long built) {
            progress->SetPosition(96 + static_cast<int>(std::min(3 * built / total, 3LL)));
            return !progress->Cancelled();
        };
    const LONG top = trelix::BuildScene(run.bytes, title, scene, watch);
    std::vector<char>().swap(run.bytes);
    clock.Mark("build");
    if (top < 0) {
        Say(CancelledText(title));
        return E_FAIL;
    }
    *rootNode = top;
    if (progress != nullptr)
        progress->SetPosition(100);
    if (!summary.messages.empty())
        Say("Some of " + named + " could not be read:\n" + Joined(summary.messages));
    if (const std::string units = AssumedUnitsText(path); !units.empty())
        Say(units);
    return S_OK;
}
