// What registering one translator library did, kept so that a later start can do it again
// without loading the library (and the large libraries it links): the journal of the registry
// calls its registration export made, under a stamp of the files whose code made them.
//
// A record is a file "<registry folder>/Translators/<hash of the library's path>.journal":
// the line "kxtranslator 1", the stamp line, then the journal's text (RegJournal::Text). The
// stamp names the library and the platform library (whose registrar did the writing) with the
// device, inode, size, modification and change times of each, so a new, rebuilt, copied or
// replaced file never matches an old record. A record that is missing, damaged or stamped
// otherwise is not used.
#pragma once

#include "platform/registry/RegJournal.h"

#include <string>

// The stamp of `library` as it is now; empty when it cannot be taken (the file is gone, or its
// path holds a line break).
std::string TranslatorStamp(const std::string& library);

// Reads the record of `library` into `journal` when it is stamped `stamp`.
bool ReadTranslatorRecord(const std::string& library, const std::string& stamp,
                          RegJournal* journal);

// Keeps `journal` as the record of `library` (written to a temporary file and renamed, so a
// reader never sees half a record). A failure to write only costs the next start a load.
void WriteTranslatorRecord(const std::string& library, const std::string& stamp,
                           const RegJournal& journal);
