// Translator records: their place, stamp, reading and writing.
#include "viewer/document/TranslatorRecord.h"

#include "platform/registry/Registrar.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRecordHeader = "kxtranslator 1";
// A record larger than this is taken for damage: a registration's journal is a few kilobytes.
constexpr std::uintmax_t kMaxRecordSize = 16u << 20;

std::string RecordFolder() {
    return RegistryDirectory() + "/Translators";
}

// FNV-1a: the record's file name must stay the same from one run to the next.
std::string PathHash(const std::string& path) {
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

std::string RecordPath(const std::string& library) {
    return RecordFolder() + "/" + PathHash(library) + ".journal";
}

bool FileStamp(const std::string& path, std::string* stamp) {
    struct stat st {};
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos ||
        stat(path.c_str(), &st) != 0)
        return false;
    *stamp += path + ' ' + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
              std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
              std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ctim.tv_sec) + '.' +
              std::to_string(st.st_ctim.tv_nsec) + ';';
    return true;
}

} // namespace

std::string TranslatorStamp(const std::string& library) {
    std::string stamp;
    if (!FileStamp(library, &stamp) ||
        !FileStamp(ModulePathOf(reinterpret_cast<const void*>(&RegistrarRegister)), &stamp))
        return {};
    return stamp;
}

bool ReadTranslatorRecord(const std::string& library, const std::string& stamp,
                          RegJournal* journal) {
    if (stamp.empty())
        return false;
    const std::string path = RecordPath(library);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > kMaxRecordSize || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string header, stampLine;
    if (!std::getline(in, header) || header != kRecordHeader || !std::getline(in, stampLine) ||
        stampLine != stamp)
        return false;
    std::ostringstream rest;
    rest << in.rdbuf();
    return journal->Parse(rest.str());
}

void WriteTranslatorRecord(const std::string& library, const std::string& stamp,
                           const RegJournal& journal) {
    if (stamp.empty() || journal.Foreign())
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(RecordFolder(), ec);
    const std::string path = RecordPath(library);
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kRecordHeader << '\n' << stamp << '\n' << journal.Text();
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec)
        fs::remove(temporary, ec);
}
