// Reading a DWG file of release R13 to R2018 (AC1012, AC1014, AC1015, AC1018, AC1021, AC1024,
// AC1027, AC1032) into the same Database that the DXF reader fills, so the vectoriser draws
// both alike. From R2004 on the file is a paged container of named sections (DwgSections.h);
// the objects keep the forms of R2000 with each release's additions.
//
// What is read: the code page, $FILLMODE and $INSUNITS of the header and the measurement
// system of the template; the layer table (name, colour, on, frozen); the block table with
// model and paper space found by name; each block's entities in the order of its entity list:
// LINE, POINT, CIRCLE, ARC, ELLIPSE, SOLID, TRACE, 3DFACE, INSERT and MINSERT (with their
// ATTRIB records and SEQEND), the 2D and 3D POLYLINE, polyface and polygon mesh with their
// VERTEX records and SEQEND, LWPOLYLINE, SPLINE and the DIMENSION kinds with their blocks, with
// geometry; TEXT, ATTRIB and MTEXT, HATCH, MULTILEADER, LEADER, TOLERANCE, MLINE, MESH,
// ACAD_TABLE and the frames of IMAGE and WIPEOUT in the fields the DXF reader fills; REGION,
// 3DSOLID and BODY with their model data (SAT text, or the SAB binary model a record or the data
// storage section holds); every other entity is kept by its type name only, its size skipping
// its data. The drawing summary record (DWGPROPS), where the file
// holds one, is kept as its bytes in Database::summaryRecord.
//
// Failure: another version (R12 and earlier, later than R2018) fails with a message naming it;
// a damaged file (a size, address, handle or count that does not fit the file, a CRC or page
// checksum that does not match, an entity list that runs in a loop) fails with a message that
// names the release ("DWG R2010 (AC1024) drawing: ...", readFile puts "cannot read PATH: " in
// front) and leaves the default drawing. Nothing is allocated from a count before it is
// checked against the data.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/io/ReadResult.h"

#include <string>
#include <string_view>

namespace cadkit {

class DwgReadMemory;

class DwgReader {
public:
    static constexpr std::size_t kMaxFileSize = std::size_t{1} << 31;

    // Reads the file whole into room that the paged releases' sections share, backed by large
    // pages and kept for the next read (DwgReadMemory.h).
    static ReadResult readFile(const std::string& path, Database& db);
    // data must hold the whole file; the sections take memory of their own.
    static ReadResult readBuffer(std::string_view data, Database& db);

private:
    // readBuffer with room for the sections (readFile's, after the file's bytes), or null.
    static ReadResult readBytes(std::string_view data, Database& db, DwgReadMemory* room);
};

} // namespace cadkit
