// Reading SAT text (the ACIS text form, versions 106 to 2400 and the 20800 form of newer
// drawings) into a SatModel.
//
// The text: a header line "version records bodies flags", for version 200 and later a product
// line and a units line, then records up to "End-of-ACIS-data" (or "End-of-ASM-data"). A record
// is a type name, fields and "#"; from version 700 it may start with "-n", its own index.
// Fields are words, numbers, pointers "$n" (the n-th record, counted from 0; $-1 is none),
// strings "@n text" of n characters, and "{ ... }" groups of the exact curve and surface data.
// From version 700 every record carries a history number after its attribute pointer, and
// topology and geometry records one more pointer, which the parser skips.
//
// Checked: every pointer the model uses names a record that exists and is of the kind its
// place needs; the text ends with the terminator, unless the header gives the record count and
// exactly that many records came (drawings embed the text so, without the terminator; with the
// terminator the count is not checked); a
// record cut short, a number that is not one, a string running past the end all fail. Binary
// data (SAB) is read through the text SabReader makes of it. Attributes, history and records of
// kinds the tessellator does not use are skipped; curves and surfaces of other kinds are kept as
// Other.
#pragma once

#include "cadkit/io/ReadResult.h"
#include "cadkit/sat/SatModel.h"

#include <string>
#include <string_view>

namespace cadkit {

class SatReader {
public:
    // SAT text, or SAB bytes (SabReader), into model.
    static ReadResult read(std::string_view text, SatModel& model);
    // True when the data is binary ACIS (SAB).
    static bool isBinary(std::string_view data);
};

} // namespace cadkit
