// The container of a DWG file (R13 to R2018): the file header with its section locators,
// the header variables the database keeps, the classes section and the object map, each
// checked against its sentinel, its stated size and its CRC before anything is taken from it.
//
// File header (bytes, little-endian): 0 the version text "AC1012" / "AC1014" / "AC1015"; 11 the
// maintenance release; 13 the preview's address (RL); 19 the code page (RS); 21 the number of
// section locators (RL); then per locator its number (RC), address (RL) and size (RL); then a
// CRC (RS) of everything before it, XOR-ed with a constant chosen by the locator count; then a
// 16-byte sentinel. Locator 0 is the header variables, 1 the classes, 2 the object map.
//
// A section of header variables or classes: a 16-byte start sentinel, the size of its data
// (RL), the data, a CRC (RS, seed 0xC0C1) of the size and the data, a 16-byte end sentinel.
//
// The object map: pages of at most 2040 bytes, each a big-endian size (RS, the size bytes
// included), pairs of (handle step MC, signed address step MC) starting from handle 0 and
// address 0, and a big-endian CRC (RS, seed 0xC0C1) of the page; a page of size 2 ends it.
//
// R2004 and later keep the same three parts as named sections of a paged container
// (DwgSections.h): "AcDb:Header" and "AcDb:Classes" framed as above (R2010 and later with a
// second RL of size after the first; R2007 and later with an RL of the data's size in bits
// first in the data, the texts in a string stream at the data's end), "AcDb:Handles" the
// object map, whose addresses count from the start of "AcDb:AcDbObjects". "AcDb:Template"
// holds the template's description (RS length, then its bytes, from R2007 on its UTF-16
// characters) and the measurement system (RS); up to R2000 section locator 4 holds the same
// two fields.
#pragma once

#include "cadkit/dwg/DwgBitReader.h"
#include "cadkit/dwg/DwgSections.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cadkit {

struct DwgClass {
    int number = 0;        // 500 and up: the object type that names this class
    std::string dxfName;   // "LWPOLYLINE", "HATCH", "WIPEOUT", ...
    bool isEntity = false; // item class id 0x1F2
};

// One entry of the object map: an object's handle and the file address of its record.
struct DwgMapEntry {
    std::uint64_t handle = 0;
    std::uint32_t address = 0;
};

class DwgFile {
public:
    // Parses the container of data (the whole file); throws DwgError with the reason. From
    // R2004 on the decompressed sections are put in room where it has enough left (it must
    // outlive this).
    explicit DwgFile(std::string_view data, DwgReadMemory* room = nullptr);

    // The version text of a file's first six bytes when they look like one ("AC1009"), else "".
    static std::string versionText(std::string_view data);
    // CRC-16 (polynomial 0xA001, reflected) of the bytes, continued from seed.
    static std::uint16_t crc(const std::uint8_t* bytes, std::size_t size, std::uint16_t seed);
    // Reads the object map of size bytes at offset into entries, sorted by handle; every
    // address is checked to lie inside the data. Throws DwgError.
    static void readObjectMap(std::string_view data, std::size_t offset, std::size_t size,
                              std::vector<DwgMapEntry>& entries);
    // The object map as the bytes map, each address checked to be below addressLimit.
    static void readObjectMapPages(std::string_view map, std::size_t addressLimit,
                                   std::vector<DwgMapEntry>& entries);
    // The release of a version text ("AC1024" is R2010); throws DwgError naming the release
    // of a version this reader does not take.
    static DwgVersion releaseOf(const std::string& versionName);
    // The release's name as users know it ("R2010").
    static const char* releaseName(DwgVersion version);

    // The bytes the object map's addresses count in: the whole file up to R2000, the objects
    // section from R2004 on.
    std::string_view objectData() const { return objectData_; }

    DwgVersion version() const { return version_; }
    const std::string& versionName() const { return versionName_; }
    int codePage() const { return codePage_; }
    bool fillMode() const { return fillMode_; }
    // The drawing's measurement system as its template section (R2004 on) or section 4 (up to
    // R2000) gives it (0 imperial, 1 metric); -1 when the file does not say.
    int measurement() const { return measurement_; }
    // R2000 on: the drawing's unit as its header variables give it ($INSUNITS); -1 when they
    // do not say or could not be read that far.
    int insUnits() const { return insUnits_; }
    // Classes in file order; classFor(type) is the class of an object type of 500 and up.
    const std::vector<DwgClass>& classes() const { return classes_; }
    const DwgClass* classFor(int type) const;
    const std::vector<DwgMapEntry>& objects() const { return objects_; }
    // R2013 on: a solid's binary model (SAB) from the data storage section by the solid's
    // handle, or null.
    const std::string* binaryModel(std::uint64_t handle) const;
    // Why the data storage section could not be read; empty when it was (or has none).
    const std::string& dataStorageError() const { return dataStorageError_; }
    // Whether the data storage section holds a record of the handle whose data is not SAB.
    bool hasOtherStorageRecord(std::uint64_t handle) const {
        return otherStorageRecords_.count(handle) > 0;
    }
    // The map entry of a handle, or null.
    const DwgMapEntry* find(std::uint64_t handle) const;

private:
    struct Locator {
        std::uint8_t number = 0;
        std::uint32_t address = 0;
        std::uint32_t size = 0;
    };
    void readFileHeader();
    // The data of a sentinel-framed section, its CRC checked.
    std::string_view framedSection(const Locator& at, const std::uint8_t* sentinel,
                                   const char* what) const;
    // Before R2004: the header section framed at the locator, read as any release's.
    void readHeaderVariables(const Locator& at);
    void readClasses(const Locator& at);
    // R2004 on: the sections of the paged container.
    void readPagedSections();
    // The bit data of a framed section of the paged container, and where it starts.
    std::string_view pagedSection(const DwgSections& sections, const char* name,
                                  const std::uint8_t* sentinel) const;
    // The header variables of the section's data, the release's differences from a table.
    void readHeaderVariables(std::string_view section);
    void readClasses(std::string_view section);
    void readTemplate(std::string_view section);
    // The header variables after FILLMODE up to INSUNITS (DwgHeaderUnits.cpp): INSUNITS, or
    // -1. Throws DwgError when the data end first.
    int readInsUnits(DwgBitReader& r) const;

    std::string_view data_;
    const std::uint8_t* bytes_;
    std::string_view objectData_;
    DwgReadMemory* room_;
    DwgReadMemory sectionMemory_; // R2004 on: the sections when room_ could not hold them
    int maintenance_ = 0;
    DwgVersion version_ = DwgVersion::R2000;
    std::string versionName_;
    int codePage_ = 0;
    bool fillMode_ = true;
    int measurement_ = -1;
    int insUnits_ = -1;
    std::vector<Locator> locators_;
    std::vector<DwgClass> classes_;
    std::vector<DwgMapEntry> objects_;
    std::unordered_map<std::uint64_t, std::string> binaryModels_;
    std::string dataStorageError_;
    std::unordered_set<std::uint64_t> otherStorageRecords_;
};

} // namespace cadkit
