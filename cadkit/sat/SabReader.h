// Binary ACIS (SAB), as drawings of R2013 and later keep their solids (the DXF ACDSDATA
// section, the DWG 3DSOLID, REGION and BODY model data), turned into the SAT text that
// SatReader parses, so both forms fill the same SatModel and mesh by the same path.
//
// The data: "ACIS BinaryFile" or "ASM BinaryFile4", four little-endian 32-bit numbers
// (version, records, bodies, flags), then tagged values. Each value starts with one tag byte:
//   0x02 char, 0x03 16-bit, 0x04 32-bit integer; 0x05 float, 0x06 double;
//   0x07, 0x08, 0x09 a string with an 8-, 16- or 32-bit length before its bytes;
//   0x0A true, 0x0B false (whatever words the field's text form uses for them);
//   0x0C a pointer (32-bit record number); 0x0D a name, 0x0E a name part that joins the
//   following ones with "-" ("plane" "surface" -> "plane-surface");
//   0x0F "{" and 0x10 "}" around sub-type data; 0x11 the record's end "#";
//   0x12 a literal piece of SAT text (32-bit length); 0x13 a position and 0x14 a vector
//   (three doubles); 0x15 an enumeration value (32-bit); 0x16 a 2D vector (two doubles).
// The header's strings (product, modeller, date) and doubles (units in mm, tolerances) come
// first, as the SAT text's second and third lines.
//
// In the text made, true and false are written "true" and "false", which the SAT parser takes
// for the words of each field ("reversed"/"forward", "double"/"single", "F"/"I" of an interval
// end); the spline forms and closures of exact spline data are written as their words
// ("nubs", "nurbs", "open", "periodic", ...). Every length is checked against the bytes left:
// data cut short or holding an unknown tag is refused with the offset where it went wrong.
#pragma once

#include "cadkit/io/ReadResult.h"
#include "cadkit/sat/SatModel.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cadkit {

class SabReader {
public:
    // Data larger than this is refused before its text is made.
    static constexpr std::size_t kMaxDataSize = std::size_t{1} << 30;

    // True when data starts as binary ACIS does.
    static bool isSab(std::string_view data);
    // data (SAB) as SAT text; on failure text is empty and the result says why.
    static ReadResult toSatText(std::string_view data, std::string& text);
    // data (SAB) into model, through its SAT text: what SatReader::read does with SAB.
    static ReadResult read(std::string_view data, SatModel& model);
};

} // namespace cadkit
