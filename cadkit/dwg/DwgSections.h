// The named sections of a DWG file of release R2004 and later, as the paged containers give
// them: each section's pages decompressed and joined in order, keyed by the section's name
// ("AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects", "AcDb:SummaryInfo", ...).
// The bytes of every section lie in one block (DwgReadMemory.h), the caller's or the sections'
// own, so a move keeps the sections' views good.
//
// Two containers fill it: the one of AC1018, AC1024, AC1027 and AC1032 (DwgSectionPages.cpp)
// and the one of AC1021 (Dwg2007Pages.cpp). Both take the whole file's bytes and throw DwgError
// with a reason in lower case and without the file's name or release ("the section map's page
// 7 lies past the end of the file"); the reader puts the file and release in front. Neither
// reads outside the file nor allocates from a size before checking it against what remains.
#pragma once

#include "cadkit/dwg/DwgBitReader.h"
#include "cadkit/dwg/DwgReadMemory.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace cadkit {

struct DwgSections {
    std::string versionName;    // the first six bytes: "AC1018", "AC1021", ...
    int maintenanceRelease = 0; // byte 11 of the file header
    int codePage = 0;           // the file header's code page (RS at 19)
    // Decompressed bytes by section name; a section the file lacks is absent.
    std::map<std::string, std::string_view, std::less<>> byName;
    // What holds the bytes when the caller's room did not (else empty).
    DwgReadMemory memory;

    // Room for bytes from room or, when it has too few left, from memory; not cleared.
    char* takeRoom(std::size_t bytes, DwgReadMemory* room) {
        constexpr auto unset = DwgReadMemory::Fill::Unset;
        if (char* piece = room ? room->take(bytes, unset) : nullptr) {
            return piece;
        }
        memory = DwgReadMemory(bytes);
        return memory.take(bytes, unset);
    }

    // The bytes of a named section, or null when the file has none.
    const std::string_view* find(std::string_view name) const {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : &it->second;
    }
};

// The container of AC1018, AC1024, AC1027 and AC1032; with names given, only those sections
// are decompressed (the others are left out). The sections are put in room when it has enough
// left (it must outlive them), else in memory of their own. Throws DwgError.
DwgSections readDwg2004Sections(std::string_view file,
                                std::initializer_list<std::string_view> only = {},
                                DwgReadMemory* room = nullptr);
// The container of AC1021; with names given, only those sections are decoded (the others are
// left out). room as above. Throws DwgError.
DwgSections readDwg2007Sections(std::string_view file,
                                std::initializer_list<std::string_view> only = {},
                                DwgReadMemory* room = nullptr);

} // namespace cadkit
