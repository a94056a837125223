// The records of which drawing made each batch output.
#include "viewer/document/BatchSources.h"

#include "viewer/core/RegularFile.h"
#include "platform/files/FileReplace.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char* const kBatchSourcesFolder = ".kalvex-sources";

namespace {

// A full path is far shorter; anything longer is not a record this program wrote.
constexpr size_t kMaxRecordBytes = 64 * 1024;

std::string RecordPath(const std::string& outputName) {
    return std::string(kBatchSourcesFolder) + "/" + outputName;
}

} // namespace

std::string RecordedSource(const std::string& outputName) {
    RegularFileRead read = ReadRegularFile(RecordPath(outputName), kMaxRecordBytes);
    return read.status == RegularFileStatus::kOk ? std::move(read.bytes) : std::string();
}

bool RecordSource(const std::string& outputName, const std::string& source, std::string* why) {
    std::error_code ec;
    fs::create_directory(kBatchSourcesFolder, ec);
    if (ec) {
        *why = "cannot make " + std::string(kBatchSourcesFolder) + ": " + ec.message();
        return false;
    }
    return kx::ReplaceFile(RecordPath(outputName), source, why);
}

bool SameDrawing(const std::string& recorded, const std::string& source) {
    if (recorded == source)
        return true;
    std::error_code ec;
    return fs::equivalent(recorded, source, ec) && !ec;
}
