// What registering one translator library did, kept so that a later start can do it again
// without loading the library (and the large libraries it links): the journal of the registry
// calls its registration export made, under a stamp of the files whose code made them.
//
// A record is a file "<registry folder>/Translators/<hash of the library's path>.journal":
// the line "kxtranslator 2", the stamp line, the digest line (SHA-256 of the stamp line and the
// journal's text, in hex), then the journal's text (RegJournal::Text). The stamp names the
// library and the platform library (whose registrar did the writing) with the device, inode,
// size, modification and change times of each, so a new, rebuilt, copied or replaced file never
// matches an old record; the digest makes a record damaged since it was written fail, however
// well the damage still parses. A record is bounded: at most kMaxRecordBytes, kMaxRecordCalls
// calls, and no name, value or query buffer past kMaxRecordValueBytes (a registration makes a
// few hundred calls on short values). A record that is missing, damaged, past a bound or stamped
// otherwise is not used, and one that is there is removed: the start then loads the library,
// whose own registration is recorded afresh.
#pragma once

#include "platform/registry/RegJournal.h"

#include <cstddef>
#include <string>

constexpr size_t kMaxRecordBytes = size_t{1} << 20;
constexpr size_t kMaxRecordCalls = 4096;
constexpr size_t kMaxRecordValueBytes = 64 * 1024;

// The stamp of `library` as it is now; empty when it cannot be taken (the file is gone, or its
// path holds a line break).
std::string TranslatorStamp(const std::string& library);

// Reads the record of `library` into `journal` when it is stamped `stamp`, whole and within the
// bounds; otherwise removes it and returns false.
bool ReadTranslatorRecord(const std::string& library, const std::string& stamp,
                          RegJournal* journal);

// Keeps `journal` as the record of `library` (written to a temporary file and renamed, so a
// reader never sees half a record). A journal past the bounds is not kept. A failure to write
// only costs the next start a load.
void WriteTranslatorRecord(const std::string& library, const std::string& stamp,
                           const RegJournal& journal);

// The bytes of a record stamped `stamp` holding `journalText`.
std::string TranslatorRecordBytes(const std::string& stamp, const std::string& journalText);
