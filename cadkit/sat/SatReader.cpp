// The SAT reader's entry points: the parser run over the text, its failures turned into the
// result; and the transforms' application.
#include "cadkit/sat/SatReader.h"

#include "cadkit/sat/SabReader.h"
#include "cadkit/sat/SatParser.h"

#include <new>

namespace cadkit {

void SatParser::run() {
    readHeader();
    tokenize();
    collectRecords();
    checkPointers();
    sortRecords();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        current_ = i;
        readRecord(records_[i]);
    }
    resolveSubshells();
}

Point3 SatTransform::apply(const Point3& p) const {
    return applyToDirection(p) + translation;
}

Point3 SatTransform::applyToDirection(const Point3& d) const {
    return (axis[0] * d.x + axis[1] * d.y + axis[2] * d.z) * scale;
}

bool SatReader::isBinary(std::string_view data) {
    return SabReader::isSab(data);
}

ReadResult SatReader::read(std::string_view text, SatModel& model) {
    model = SatModel{};
    ReadResult result;
    if (isBinary(text)) {
        return SabReader::read(text, model);
    }
    try {
        SatParser(text, model).run();
        result.ok = true;
    } catch (const SatError& e) {
        result.error = e.what();
        model = SatModel{};
    } catch (const std::bad_alloc&) {
        result.error = "the data is too large to hold";
        model = SatModel{};
    }
    return result;
}

} // namespace cadkit
