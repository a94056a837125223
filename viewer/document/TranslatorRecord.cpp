// Translator records: their place, stamp, reading and writing.
#include "viewer/document/TranslatorRecord.h"

#include "platform/registry/Registrar.h"

#include <QCryptographicHash>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRecordHeader = "kxtranslator 2";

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

std::string Digest(const std::string& stamp, const std::string& journalText) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string bytes = stamp + '\n' + journalText;
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return hash.result().toHex().toStdString();
}

bool WithinBounds(const RegJournal& journal) {
    if (journal.Calls().size() > kMaxRecordCalls)
        return false;
    for (const RegJournalCall& call : journal.Calls()) {
        if (call.name.size() > kMaxRecordValueBytes || call.data.size() > kMaxRecordValueBytes ||
            (call.op == RegJournalCall::kQueryValue && call.number > kMaxRecordValueBytes))
            return false;
    }
    return true;
}

// The record's journal when the file at `path` is a whole record stamped `stamp` within the
// bounds.
bool ReadRecordFile(const std::string& path, const std::string& stamp, RegJournal* journal) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxRecordBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string header, stampLine, digestLine;
    if (!std::getline(in, header) || header != kRecordHeader || !std::getline(in, stampLine) ||
        stampLine != stamp || !std::getline(in, digestLine))
        return false;
    std::ostringstream rest;
    rest << in.rdbuf();
    const std::string text = rest.str();
    return digestLine == Digest(stamp, text) && journal->Parse(text) && WithinBounds(*journal);
}

} // namespace

std::string TranslatorRecordBytes(const std::string& stamp, const std::string& journalText) {
    return std::string(kRecordHeader) + '\n' + stamp + '\n' + Digest(stamp, journalText) + '\n' +
           journalText;
}

std::string TranslatorStamp(const std::string& library) {
    std::string stamp;
    if (!FileStamp(library, &stamp) ||
        !FileStamp(ModulePathOf(reinterpret_cast<const void*>(&RegistrarRegister)), &stamp))
        return {};
    return stamp;
}

bool ReadTranslatorRecord(const std::string& library, const std::string& stamp,
                          RegJournal* journal) {
    const std::string path = RecordPath(library);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    if (!stamp.empty() && ReadRecordFile(path, stamp, journal))
        return true;
    // Never read again: a stale or damaged record would cost every start its reading.
    std::filesystem::remove(path, ec);
    return false;
}

void WriteTranslatorRecord(const std::string& library, const std::string& stamp,
                           const RegJournal& journal) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string path = RecordPath(library);
    const std::string bytes = journal.Foreign() || !WithinBounds(journal)
                                  ? ""
                                  : TranslatorRecordBytes(stamp, journal.Text());
    if (stamp.empty() || bytes.empty() || bytes.size() > kMaxRecordBytes) {
        // No record rather than one of another registration.
        if (fs::is_regular_file(path, ec))
            fs::remove(path, ec);
        return;
    }
    fs::create_directories(RecordFolder(), ec);
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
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
