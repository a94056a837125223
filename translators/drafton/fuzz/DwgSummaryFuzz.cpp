// The drawing summary decoder and the date text on arbitrary bytes: a cookie is put in front
// of the data so every input reaches the item decoder.
#include "translators/drafton/DwgSummaryInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string record = "DWGPROPS COOKIE";
    record.append(reinterpret_cast<const char*>(data), size);
    DwgSummaryInfo info;
    const size_t used =
        info.ParseItems(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    if (used > record.size())
        __builtin_trap();
    FormatJulianDate(info.creationDate);
    FormatJulianDate(info.lastUpdateDate);
    if (size >= 8) {
        double day;
        std::memcpy(&day, data, sizeof day);
        FormatJulianDate(day);
    }
    return 0;
}
