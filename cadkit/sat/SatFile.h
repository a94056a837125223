// SAT files into a drawing database: each body of the file becomes a BODY entity holding the
// file's text and the body's index, on layer "0" in colour BYLAYER, as the translator's SAT
// branch appends them to model space. A file without bodies but with loose edges gives one
// entity that draws them all.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/sat/SatReader.h"

#include <string>
#include <vector>

namespace cadkit {

class SatFile {
public:
    // Files above this size are refused before they are read.
    static constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

    // The new entities are appended to entities (their type names registered in db); nothing is
    // appended when the file cannot be read or does not parse. header, when given, receives the
    // file's header.
    static ReadResult acisIn(const std::string& path, Database& db, std::vector<Entity>& entities,
                             SatHeader* header = nullptr);
    // acisIn, the entities then appended to db's model space.
    static ReadResult readFile(const std::string& path, Database& db, SatHeader* header = nullptr);
};

} // namespace cadkit
