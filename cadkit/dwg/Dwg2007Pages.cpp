// The container of AC1021 files: until it is written, such files are refused with a reason.
#include "cadkit/dwg/DwgSections.h"

namespace cadkit {

DwgSections readDwg2007Sections(std::string_view /*file*/) {
    throw DwgError("the R2007 container is not yet readable");
}

} // namespace cadkit
