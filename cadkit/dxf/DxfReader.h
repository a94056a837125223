// Reading a DXF file, ASCII or binary, into a Database.
//
// What is read: HEADER ($ACADVER, $PROJECTNAME, $LWDEFAULT, $FILLMODE, $INSUNITS,
// $MEASUREMENT, $DWGCODEPAGE), TABLES (LAYER, STYLE and BLOCK_RECORD; the other tables are
// skipped), BLOCKS (each block's base point and entities), ACDSDATA (the solids' binary models,
// DxfAcdsReader.cpp), ENTITIES (into "*PAPER_SPACE" when group 67 is 1, else "*MODEL_SPACE");
// other sections are skipped, their records counted as objects. A POLYLINE takes the VERTEX records
// that follow it, an INSERT the ATTRIB records, each up to and including the SEQEND; such records
// found alone are kept as entities of their own type, which draw nothing.
//
// Failure: a file that is not a DXF (its first tag is not (0, SECTION)), that ends inside a
// section or a tag, whose group code is not a number, or whose value does not fit its code
// fails with a message naming the line or byte; the database is then the default drawing
// again. Nothing is allocated from a count in the file: every list grows with the tags read.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/io/ReadResult.h"

#include <string>
#include <string_view>

namespace cadkit {

class DxfReader {
public:
    // Files above this size are refused before they are read (a drawing of that size is not a
    // DXF that this kit can hold in memory anyway).
    static constexpr std::size_t kMaxFileSize = std::size_t{1} << 31;

    static ReadResult readFile(const std::string& path, Database& db);
    // data must hold the whole file.
    static ReadResult readBuffer(std::string_view data, Database& db);
};

} // namespace cadkit
