// trelix-reader: the worker program the plug-in starts for each import, so that a crash or a
// hang of a foreign reader costs this process only. It reads one file, meshes its parts on the
// threads it is given and writes the stream of TrelixWire.h to its standard output; anything
// the libraries print goes to standard error instead.
//
// Usage: trelix-reader [--relative R] [--absolute A] [--angle RAD] [--budget N] [--threads N]
// [--] FILE. Exit 0 after the end record; 2 when the file cannot be read (a message record says
// why); 3 on bad arguments.
#include "translators/trelix/TrelixWire.h"
#include "platform/base/RetryInterrupted.h"
#include "translators/trelix/reader/TrelixCafWalker.h"
#include "translators/trelix/reader/TrelixDocumentReader.h"
#include "translators/trelix/reader/TrelixFolderFile.h"
#include "translators/trelix/reader/TrelixGltfCheck.h"
#include "translators/trelix/reader/TrelixObjLines.h"
#include "translators/trelix/reader/TrelixPartMesher.h"
#include "translators/trelix/reader/TrelixStepScan.h"
#include "translators/trelix/reader/TrelixStlStream.h"
#include "platform/base/UsableCores.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Standard_Failure.hxx>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Open CASCADE keeps process-wide tables (allocators, driver tables) that it never frees; in the
// sanitizer build the leak checker would fail every read on them, so leaks reached only through
// its libraries are not reported. Without the leak checker the function is never called.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libTK\n";
}

using namespace trelix;

namespace {

int g_out = -1;

void WriteAll(const char* p, size_t left) {
    while (left > 0) {
        const ssize_t n = kx::RetryInterrupted([&] { return ::write(g_out, p, left); });
        if (n <= 0)
            std::_Exit(4); // the plug-in has gone
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void WriteAll(const std::vector<char>& bytes) {
    WriteAll(bytes.data(), bytes.size());
}

void SendProgress(int percent, const std::string& status) {
    WireWriter w;
    w.Progress(percent, status);
    WriteAll(w.Bytes());
}

// Open CASCADE's progress of the reading step, sent as whole percents from `from` to `to`.
class StreamProgress final : public Message_ProgressIndicator {
public:
    StreamProgress(int from, int to, std::string status)
        : m_from(from), m_to(to), m_status(std::move(status)) {}

protected:
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {
        const int percent = m_from + static_cast<int>(GetPosition() * (m_to - m_from));
        if (percent != m_last) {
            m_last = percent;
            SendProgress(percent, m_status);
        }
    }

private:
    int m_from, m_to;
    std::string m_status;
    int m_last = -1;
};

const char* StatusOf(FileFormat format) {
    switch (format) {
    case FileFormat::step:
        return "Reading STEP File...";
    case FileFormat::iges:
        return "Reading IGES File...";
    case FileFormat::stl:
        return "Reading STL File...";
    case FileFormat::obj:
        return "Reading OBJ File...";
    case FileFormat::gltf:
        return "Reading glTF File...";
    }
    return "";
}

// Meshes every part, `threads` at a time, reporting from 50 to 95 percent. The parts start
// largest first, one to a thread, so the long ones do not come last; the last ones (fewer left
// than threads) mesh their faces in parallel as well, so the threads that run out of parts are
// not left idle behind a long part. Each part's mesh does not depend on which thread or how
// many mesh it: the output is the same as on one thread.
void MeshParts(const WalkResult& walk, const MeshSettings& settings, unsigned threads,
               std::vector<PartOutput>& outputs) {
    const size_t count = walk.parts.size();
    outputs.resize(count);
    std::vector<size_t> order(count);
    std::vector<size_t> weight(count);
    for (size_t i = 0; i < count; ++i) {
        order[i] = i;
        weight[i] = PartWeight(walk.parts[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&weight](size_t a, size_t b) { return weight[a] > weight[b]; });
    const unsigned workers =
        static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
    std::atomic<size_t> next{0}, done{0};
    auto meshNext = [&](size_t at) {
        MeshSettings s = settings;
        s.parallel = threads > 1 && count - at < threads;
        MeshPart(walk.parts[order[at]], s, outputs[order[at]]);
        ++done;
    };
    auto work = [&] {
        for (size_t at = next++; at < count; at = next++)
            meshNext(at);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers; ++i)
        pool.emplace_back(work);
    int last = -1;
    for (size_t at = next++; at < count; at = next++) {
        meshNext(at);
        const int percent = 50 + static_cast<int>(45.0 * done / count);
        if (percent != last) {
            last = percent;
            SendProgress(percent, "Meshing...");
        }
    }
    for (std::thread& t : pool)
        t.join();
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's name without its folder and extension, as the part of a one-part file is named.
std::string TitleOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    return name.substr(0, name.find_last_of('.'));
}

// A binary STL goes from the file to the stream as it is read: Open CASCADE's reader would
// merge equal corners into nodes, which the scene graph's weld does again anyway, and the
// triangulation and its record would each hold the whole mesh once more. Exit code as main's.
int SendStl(const std::string& path, const BinaryStlSize& stl, bool reportTimes) {
    const auto start = std::chrono::steady_clock::now();
    SendProgress(0, StatusOf(FileFormat::stl));
    const StlSent sent = SendBinaryStl(path, stl.held, TitleOf(path),
                                       [](const char* data, size_t size) { WriteAll(data, size); });
    if (sent == StlSent::cutShort) {
        // The part record is cut short: the stream ends without its end record.
        std::fprintf(stderr, "trelix-reader: %s could not be read to its end\n", path.c_str());
        return 4;
    }
    if (sent != StlSent::whole) {
        WireWriter w;
        w.Message(sent == StlSent::tooMany
                      ? "\"" + FileNameOf(path) + "\" holds " + std::to_string(stl.held) +
                            " triangles, more than one part can carry"
                      : "\"" + FileNameOf(path) + "\" cannot be opened");
        WriteAll(w.Bytes());
        return 2;
    }
    WireWriter tail;
    if (stl.held < stl.counted)
        tail.Message("The file ends after " + std::to_string(stl.held) + " of the " +
                     std::to_string(stl.counted) + " triangles its header counts; those were read");
    tail.End();
    WriteAll(tail.Bytes());
    if (reportTimes) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(
            stderr, "trelix-reader: read and send %.3f peak %ld kB\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            usage.ru_maxrss);
    }
    return 0;
}

// The messages, then exit 2: the file is not read.
int Refuse(const std::vector<std::string>& messages) {
    WireWriter w;
    for (const std::string& m : messages)
        w.Message(m);
    WriteAll(w.Bytes());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The stream keeps the real standard output; the libraries' printing goes to stderr.
    g_out = ::dup(1);
    ::dup2(2, 1);
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));

    MeshSettings settings;
    unsigned threads = kx::UsableCores();
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--" && hasValue && path.empty() && i + 2 == argc)
            path = argv[++i];
        else if (arg == "--relative" && hasValue)
            settings.relative = std::atof(argv[++i]);
        else if (arg == "--absolute" && hasValue)
            settings.absolute = std::atof(argv[++i]);
        else if (arg == "--angle" && hasValue)
            settings.angle = std::atof(argv[++i]);
        else if (arg == "--budget" && hasValue)
            settings.triangleBudget = std::atoll(argv[++i]);
        else if (arg == "--threads" && hasValue)
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (path.empty())
            path = arg;
        else
            return 3;
    }
    FileFormat format;
    if (path.empty() || !FormatOfPath(path, format))
        return 3;

    // With TRELIX_REPORT_TIMES set, the stage times and the peak memory go to stderr at the end
    // (benchmarks).
    const bool reportTimes = std::getenv("TRELIX_REPORT_TIMES") != nullptr;
    WireWriter head;
    head.Header();
    WriteAll(head.Bytes());
    // A FIFO or a device named as the model would block the readers that open it; refused here.
    std::string why;
    if (!OpenRegularFile(path, why).IsOpen())
        return Refuse({"\"" + FileNameOf(path) + "\" cannot be opened: " + why});
    BinaryStlSize stl;
    if (format == FileFormat::stl && ProbeBinaryStl(path, stl) && stl.held > 0)
        return SendStl(path, stl, reportTimes);
    auto clock = std::chrono::steady_clock::now();
    auto lap = [&clock] {
        const auto now = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(now - clock).count();
        clock = now;
        return s;
    };
    std::vector<std::string> messages;
    GltfFacts gltf;
    if (format == FileFormat::gltf && !CheckGltf(path, gltf, messages))
        return Refuse(messages);
    if (gltf.primitivesLeftOut > 0)
        messages.push_back(std::to_string(gltf.primitivesLeftOut) +
                           " primitives drawn as points, lines, strips or fans were left out");
    std::string entity;
    if (format == FileFormat::step && !StepEntitiesWithinLimit(path, entity))
        return Refuse({"\"" + FileNameOf(path) + "\" is not read: its entity " + entity +
                       " has more than " + std::to_string(kMostStepParameters) +
                       " parameters, more than the STEP parser can take in reasonable time"});
    ObjLines objLines;
    if (format == FileFormat::obj)
        ReadObjLines(path, objLines);
    Handle(TDocStd_Document) doc;
    bool read = false;
    try {
        Handle(StreamProgress) progress = new StreamProgress(0, 50, StatusOf(format));
        read = ReadDocument(path, format, progress->Start(), doc, messages);
    } catch (const Standard_Failure& failure) {
        messages.push_back(std::string("The file could not be read (") +
                           failure.GetMessageString() + ")");
    }
    // An OBJ of lines alone has no mesh for the mesh reader to read: its lines still are.
    if (!read && objLines.Empty())
        return Refuse(messages);
    WalkResult walk;
    if (read)
        WalkDocument(doc, format == FileFormat::step || format == FileFormat::iges, walk,
                     &gltf.vertexColours);
    else
        messages.clear();
    const double readSeconds = lap();
    std::vector<PartOutput> outputs;
    MeshParts(walk, settings, threads, outputs);
    const double meshSeconds = lap();
    doc.Nullify();
    long long triangles = 0;
    int emptyParts = 0;
    for (const PartOutput& out : outputs) {
        triangles += out.triangles;
        emptyParts += out.triangles == 0 ? 1 : 0;
    }
    // A file whose meshes all failed (accessors past their data, faces that would not mesh)
    // is not read, however well its tree came through.
    if (!walk.parts.empty() && triangles == 0 && objLines.Empty()) {
        WireWriter w;
        w.Message("No triangles could be read from the file's " +
                  std::to_string(walk.parts.size()) + " parts");
        WriteAll(w.Bytes());
        return 2;
    }
    if (emptyParts > 0)
        messages.push_back(std::to_string(emptyParts) + " of " + std::to_string(walk.parts.size()) +
                           " parts hold no triangles that could be read");
    for (PartOutput& out : outputs) {
        WriteAll(out.record);
        std::vector<char>().swap(out.record);
        messages.insert(messages.end(), out.messages.begin(), out.messages.end());
    }
    // Nothing to show is no success: the import says so instead of adding an empty model.
    if (walk.parts.empty() && objLines.Empty()) {
        messages.push_back("The file holds no shape that can be shown");
        return Refuse(messages);
    }
    WriteAll(walk.nodes.Bytes());
    if (!objLines.Empty()) {
        WireWriter lines;
        WriteObjLines(objLines, TitleOf(path), static_cast<int32_t>(walk.parts.size()), lines);
        WriteAll(lines.Bytes());
    }
    WireWriter tail;
    for (const std::string& m : messages)
        tail.Message(m);
    tail.End();
    WriteAll(tail.Bytes());
    if (reportTimes) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "trelix-reader: read %.3f mesh %.3f send %.3f peak %ld kB\n",
                     readSeconds, meshSeconds, lap(), usage.ru_maxrss);
    }
    return 0;
}
