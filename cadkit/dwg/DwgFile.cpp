// The DWG container: file header, locators, header variables, classes and the object map.
#include "cadkit/dwg/DwgFile.h"

#include "cadkit/dwg/DwgDataStorage.h"
#include "cadkit/dwg/DwgSections.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace cadkit {

namespace {

constexpr std::uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                             0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr std::size_t kLocatorsAt = 0x19;
constexpr std::size_t kLocatorBytes = 9;
constexpr std::size_t kMaxMapPage = 2040;
constexpr std::uint16_t kSectionSeed = 0xC0C1;
constexpr int kEntityClassId = 0x1F2;
constexpr int kFirstClassNumber = 500;
constexpr const char* kDataStorage = "AcDb:AcDsPrototype_1b";

// What the header variables hold before FILLMODE, and after it up to INSUNITS, release by
// release: the one reader of the header section takes its differences from here.
struct HeaderLayout {
    bool sizeInBits;       // the data's size in bits first, the strings in a stream at its end
    bool requiredReleases; // then the releases required to read it (BLL)
    bool unknownShort;     // a BS after the two BLs
    bool currentViewport;  // the current viewport's handle
    bool dimsav;           // DIMSAV after DIMSHO
    bool insUnits;         // INSUNITS within reach after FILLMODE
};

constexpr HeaderLayout kHeaderLayouts[] = {
    // size, releases, BS, viewport, DIMSAV, INSUNITS
    {false, false, true, true, true, false},   // R13
    {false, false, true, true, true, false},   // R14
    {false, false, false, true, false, true},  // R2000
    {false, false, false, false, false, true}, // R2004
    {true, false, false, false, false, true},  // R2007
    {true, false, false, false, false, true},  // R2010
    {true, true, false, false, false, true},   // R2013
    {true, true, false, false, false, true},   // R2018
};
static_assert(std::size(kHeaderLayouts) == static_cast<std::size_t>(DwgVersion::R2018) + 1);

const HeaderLayout& headerLayout(DwgVersion version) {
    return kHeaderLayouts[static_cast<std::size_t>(version)];
}

// Tables for the CRC sixteen bytes at a time: table[0] is the byte-wise table, table[k] the
// effect of a byte that k more bytes follow.
constexpr int kCrcStride = 16;
using CrcTables = std::array<std::array<std::uint16_t, 256>, kCrcStride>;

constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        }
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (int k = 1; k < kCrcStride; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
        }
    }
    return t;
}

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The XOR applied to the file header's CRC, by the number of locators.
std::uint16_t headerCrcMask(std::uint32_t locators) {
    switch (locators) {
    case 3:
        return 0xA598;
    case 4:
        return 0x8101;
    case 5:
        return 0x3CC4;
    case 6:
        return 0x8461;
    default:
        return 0;
    }
}

} // namespace

std::uint16_t DwgFile::crc(const std::uint8_t* bytes, std::size_t size, std::uint16_t seed) {
    // Built by the compiler: nothing to build or fault in at run time.
    static constexpr CrcTables t = makeCrcTables();
    std::uint16_t c = seed;
    std::size_t i = 0;
    // The sixteen lookups of a step are independent of each other: only the first two
    // depend on the CRC so far, which keeps the chain from one step to the next short.
    for (; i + kCrcStride <= size; i += kCrcStride) {
        const std::uint8_t* b = bytes + i;
        const unsigned low = (c ^ b[0]) & 0xFF;
        const unsigned high = ((c >> 8) ^ b[1]) & 0xFF;
        c = static_cast<std::uint16_t>(t[15][low] ^ t[14][high] ^ t[13][b[2]] ^ t[12][b[3]] ^
                                       t[11][b[4]] ^ t[10][b[5]] ^ t[9][b[6]] ^ t[8][b[7]] ^
                                       t[7][b[8]] ^ t[6][b[9]] ^ t[5][b[10]] ^ t[4][b[11]] ^
                                       t[3][b[12]] ^ t[2][b[13]] ^ t[1][b[14]] ^ t[0][b[15]]);
    }
    for (; i < size; ++i) {
        c = static_cast<std::uint16_t>((c >> 8) ^ t[0][(c ^ bytes[i]) & 0xFF]);
    }
    return c;
}

std::string DwgFile::versionText(std::string_view data) {
    if (data.size() < 6 || data.substr(0, 2) != "AC") {
        return {};
    }
    for (char c : data.substr(2, 4)) {
        if (c < '0' || c > '9') {
            return {};
        }
    }
    return std::string(data.substr(0, 6));
}

DwgVersion DwgFile::releaseOf(const std::string& name) {
    static constexpr struct {
        const char* name;
        DwgVersion version;
    } kReleases[] = {
        {"AC1012", DwgVersion::R13},   {"AC1014", DwgVersion::R14},   {"AC1015", DwgVersion::R2000},
        {"AC1018", DwgVersion::R2004}, {"AC1021", DwgVersion::R2007}, {"AC1024", DwgVersion::R2010},
        {"AC1027", DwgVersion::R2013}, {"AC1032", DwgVersion::R2018},
    };
    for (const auto& r : kReleases) {
        if (name == r.name) {
            return r.version;
        }
    }
    const char* release = name < "AC1012" ? "R12 or earlier" : "later than R2018";
    throw DwgError("DWG version " + name + " (" + release +
                   ") is not read: only R13 to R2018 (AC1012 to AC1032) are");
}

const char* DwgFile::releaseName(DwgVersion version) {
    static constexpr const char* kNames[] = {"R13",   "R14",   "R2000", "R2004",
                                             "R2007", "R2010", "R2013", "R2018"};
    return kNames[static_cast<int>(version)];
}

DwgFile::DwgFile(std::string_view data, DwgReadMemory* room)
    : data_(data), bytes_(reinterpret_cast<const std::uint8_t*>(data.data())), objectData_(data),
      room_(room) {
    versionName_ = versionText(data_);
    if (versionName_.empty()) {
        throw DwgError("not a DWG file");
    }
    version_ = releaseOf(versionName_);
    if (version_ >= DwgVersion::R2004) {
        readPagedSections();
        return;
    }
    readFileHeader();
    auto locator = [&](int number) -> const Locator& {
        for (const Locator& l : locators_) {
            if (l.number == number) {
                return l;
            }
        }
        throw DwgError("the file header has no locator for section " + std::to_string(number));
    };
    readHeaderVariables(locator(0));
    readClasses(locator(1));
    const Locator& map = locator(2);
    readObjectMap(data_, map.address, map.size, objects_);
    // Section 4 holds what R2004 and later keep as their template section: the measurement
    // system, which gives an R13 or R14 drawing (no INSUNITS) its unit.
    for (const Locator& l : locators_) {
        if (l.number == 4) {
            readTemplate(data_.substr(l.address, l.size));
        }
    }
}

void DwgFile::readFileHeader() {
    if (data_.size() < kLocatorsAt) {
        throw DwgError("the file header is cut short");
    }
    codePage_ = le16(bytes_ + 0x13);
    std::uint32_t count = le32(bytes_ + 0x15);
    if (count < 3 || count > 16) {
        throw DwgError("the file header gives " + std::to_string(count) + " section locators");
    }
    std::size_t crcAt = kLocatorsAt + count * kLocatorBytes;
    if (data_.size() < crcAt + 2 + sizeof kFileHeaderEnd) {
        throw DwgError("the file header is cut short");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes_ + kLocatorsAt + i * kLocatorBytes;
        Locator l{p[0], le32(p + 1), le32(p + 5)};
        if (l.address > data_.size() || l.size > data_.size() - l.address) {
            throw DwgError("section " + std::to_string(l.number) +
                           " lies past the end of the file");
        }
        locators_.push_back(l);
    }
    std::uint16_t want = static_cast<std::uint16_t>(crc(bytes_, crcAt, 0) ^ headerCrcMask(count));
    if (le16(bytes_ + crcAt) != want) {
        throw DwgError("the file header's CRC does not match");
    }
    if (std::memcmp(bytes_ + crcAt + 2, kFileHeaderEnd, sizeof kFileHeaderEnd) != 0) {
        throw DwgError("the file header's end sentinel is missing");
    }
}

std::string_view DwgFile::framedSection(const Locator& at, const std::uint8_t* sentinel,
                                        const char* what) const {
    // Sentinel, size, data, CRC, end sentinel: the locator's size must hold them all.
    if (at.size < 16 + 4 + 2 + 16 || std::memcmp(bytes_ + at.address, sentinel, 16) != 0) {
        throw DwgError(std::string("the ") + what + " section has no start sentinel");
    }
    std::uint32_t size = le32(bytes_ + at.address + 16);
    if (size > at.size - (16 + 4 + 2 + 16)) {
        throw DwgError(std::string("the ") + what + " section's size runs past its end");
    }
    const std::uint8_t* sizeAt = bytes_ + at.address + 16;
    if (crc(sizeAt, 4 + size, kSectionSeed) != le16(sizeAt + 4 + size)) {
        throw DwgError(std::string("the ") + what + " section's CRC does not match");
    }
    return data_.substr(at.address + 20, size);
}

void DwgFile::readHeaderVariables(const Locator& at) {
    readHeaderVariables(framedSection(at, kHeaderStart, "header"));
}

void DwgFile::readClasses(const Locator& at) {
    std::string_view section = framedSection(at, kClassesStart, "classes");
    DwgBitReader r(reinterpret_cast<const std::uint8_t*>(section.data()), section.size(), version_);
    // Classes follow each other to the end of the data; trailing bits shorter than a class
    // are padding.
    while (r.remaining() >= 8 * 8) {
        DwgClass c;
        c.number = static_cast<std::uint16_t>(r.BS());
        r.BS(); // proxy flags
        r.T();  // application name
        r.T();  // C++ class name
        c.dxfName = r.T();
        r.B(); // was a zombie
        c.isEntity = r.BS() == kEntityClassId;
        if (c.number < kFirstClassNumber) {
            throw DwgError("a class has the number " + std::to_string(c.number));
        }
        classes_.push_back(std::move(c));
    }
}

const DwgClass* DwgFile::classFor(int type) const {
    for (const DwgClass& c : classes_) {
        if (c.number == type) {
            return &c;
        }
    }
    return nullptr;
}

void DwgFile::readObjectMap(std::string_view data, std::size_t offset, std::size_t size,
                            std::vector<DwgMapEntry>& entries) {
    if (offset > data.size() || size > data.size() - offset) {
        throw DwgError("the object map lies past the end of the file");
    }
    readObjectMapPages(data.substr(offset, size), data.size(), entries);
}

void DwgFile::readObjectMapPages(std::string_view map, std::size_t addressLimit,
                                 std::vector<DwgMapEntry>& entries) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(map.data());
    std::size_t at = 0;
    const std::size_t end = map.size();
    while (true) {
        if (end - at < 2) {
            throw DwgError("the object map ends without its last page");
        }
        std::size_t pageSize = (bytes[at] << 8) | bytes[at + 1];
        if (pageSize == 2) {
            break;
        }
        if (pageSize < 2 || pageSize > kMaxMapPage || pageSize + 2 > end - at) {
            throw DwgError("an object map page's size runs past the map");
        }
        std::uint16_t stored =
            static_cast<std::uint16_t>((bytes[at + pageSize] << 8) | bytes[at + pageSize + 1]);
        if (crc(bytes + at, pageSize, kSectionSeed) != stored) {
            throw DwgError("an object map page's CRC does not match");
        }
        DwgBitReader r(bytes + at, pageSize, DwgVersion::R2000);
        r.seek(16);
        std::uint64_t handle = 0;
        std::int64_t address = 0;
        while (r.remaining() > 0) {
            handle += r.MC();
            address += r.signedMC();
            if (address < 0 || static_cast<std::uint64_t>(address) >= addressLimit) {
                throw DwgError("the object map points past the end of the objects");
            }
            entries.push_back({handle, static_cast<std::uint32_t>(address)});
        }
        at += pageSize + 2;
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DwgMapEntry& a, const DwgMapEntry& b) { return a.handle < b.handle; });
    // A handle given twice keeps its first address.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const DwgMapEntry& a, const DwgMapEntry& b) {
                                  return a.handle == b.handle;
                              }),
                  entries.end());
}

void DwgFile::readPagedSections() {
    // Only the sections the drawing is read from are decompressed.
    // The data storage holds the solids' models from R2013 on; before, nothing is taken from it.
    const std::initializer_list<std::string_view> read = {
        "AcDb:Header",   "AcDb:Classes",
        "AcDb:Handles",  "AcDb:AcDbObjects",
        "AcDb:Template", version_ >= DwgVersion::R2013 ? kDataStorage : "AcDb:Template"};
    DwgSections sections = version_ == DwgVersion::R2007 ? readDwg2007Sections(data_, read, room_)
                                                         : readDwg2004Sections(data_, read, room_);
    codePage_ = sections.codePage;
    maintenance_ = sections.maintenanceRelease;
    readHeaderVariables(pagedSection(sections, "AcDb:Header", kHeaderStart));
    readClasses(pagedSection(sections, "AcDb:Classes", kClassesStart));
    if (const std::string_view* t = sections.find("AcDb:Template")) {
        readTemplate(*t);
    }
    const std::string_view* objects = sections.find("AcDb:AcDbObjects");
    const std::string_view* map = sections.find("AcDb:Handles");
    if (!objects || !map) {
        throw DwgError(std::string("the file has no ") + (objects ? "object map" : "objects") +
                       " section");
    }
    objectData_ = *objects;
    readObjectMapPages(*map, objectData_.size(), objects_);
    // Damaged solid data leave the solids without a model, not the drawing unread.
    if (const std::string_view* storage = sections.find(kDataStorage);
        storage && version_ >= DwgVersion::R2013) {
        try {
            binaryModels_ = readDwgDataStorage(*storage, &otherStorageRecords_);
        } catch (const DwgError& e) {
            dataStorageError_ = e.what();
        }
    }
    sectionMemory_ = std::move(sections.memory); // objectData_ lies in it
}

void DwgFile::readTemplate(std::string_view section) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(section.data());
    if (section.size() < 2) {
        return;
    }
    const std::size_t length = le16(p) * (version_ >= DwgVersion::R2007 ? 2u : 1u);
    if (length > section.size() - 4) {
        return; // a template that does not say leaves the reader's own unit
    }
    const int measurement = le16(p + 2 + length);
    if (measurement == 0 || measurement == 1) {
        measurement_ = measurement;
    }
}

const std::string* DwgFile::binaryModel(std::uint64_t handle) const {
    auto it = binaryModels_.find(handle);
    return it == binaryModels_.end() ? nullptr : &it->second;
}

std::string_view DwgFile::pagedSection(const DwgSections& sections, const char* name,
                                       const std::uint8_t* sentinel) const {
    const std::string_view* s = sections.find(name);
    if (!s) {
        throw DwgError(std::string("the file has no ") + name + " section");
    }
    // Sentinel, size (and a second size word from R2010 on), the data, its CRC.
    const bool sizeHigh =
        version_ >= DwgVersion::R2013 || (version_ == DwgVersion::R2010 && maintenance_ > 3);
    const std::size_t dataAt = 16 + 4 + (sizeHigh ? 4 : 0);
    if (s->size() < dataAt + 2 || std::memcmp(s->data(), sentinel, 16) != 0) {
        throw DwgError(std::string("the ") + name + " section has no start sentinel");
    }
    const std::uint32_t size = le32(reinterpret_cast<const std::uint8_t*>(s->data()) + 16);
    if (size > s->size() - dataAt) {
        throw DwgError(std::string("the ") + name + " section's size runs past its end");
    }
    // The CRC is left unchecked: its seed differs among writers of these releases.
    return s->substr(dataAt, size);
}

void DwgFile::readHeaderVariables(std::string_view section) {
    const HeaderLayout layout = headerLayout(version_);
    DwgBitReader r(reinterpret_cast<const std::uint8_t*>(section.data()), section.size(), version_);
    if (layout.sizeInBits) {
        const std::size_t bits = r.RL();
        if (bits > r.end()) {
            throw DwgError("the header section's size in bits runs past its end");
        }
        r.locateStrings(bits);
    }
    if (layout.requiredReleases) {
        r.BLL();
    }
    for (int i = 0; i < 4; ++i) {
        r.BD();
    }
    for (int i = 0; i < 4; ++i) {
        r.T();
    }
    r.BL();
    r.BL();
    if (layout.unknownShort) {
        r.BS();
    }
    if (layout.currentViewport) {
        r.H();
    }
    r.B(); // DIMASO
    r.B(); // DIMSHO
    if (layout.dimsav) {
        r.B();
    }
    r.B(); // PLINEGEN
    r.B(); // ORTHOMODE
    r.B(); // REGENMODE
    fillMode_ = r.B();
    if (layout.insUnits) {
        // A unit that cannot be reached leaves the reader's own, not the drawing unread.
        try {
            insUnits_ = readInsUnits(r);
        } catch (const DwgError&) {
            insUnits_ = -1;
        }
    }
}

void DwgFile::readClasses(std::string_view section) {
    DwgBitReader r(reinterpret_cast<const std::uint8_t*>(section.data()), section.size(), version_);
    if (version_ >= DwgVersion::R2007) {
        const std::size_t bits = r.RL();
        if (bits > r.end()) {
            throw DwgError("the classes section's size in bits runs past its end");
        }
        r.locateStrings(bits);
    }
    const int last = static_cast<std::uint16_t>(r.BS());
    r.RC();
    r.RC();
    r.B();
    for (int n = kFirstClassNumber; n <= last; ++n) {
        DwgClass c;
        c.number = static_cast<std::uint16_t>(r.BS());
        r.BS(); // proxy flags
        r.T();  // application name
        r.T();  // C++ class name
        c.dxfName = r.T();
        r.B(); // was a zombie
        c.isEntity = r.BS() == kEntityClassId;
        for (int i = 0; i < 5; ++i) {
            r.BL(); // instance count, release, maintenance release and two unused
        }
        if (c.number < kFirstClassNumber) {
            throw DwgError("a class has the number " + std::to_string(c.number));
        }
        classes_.push_back(std::move(c));
    }
}

const DwgMapEntry* DwgFile::find(std::uint64_t handle) const {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), handle,
                               [](const DwgMapEntry& e, std::uint64_t h) { return e.handle < h; });
    return it != objects_.end() && it->handle == handle ? &*it : nullptr;
}

} // namespace cadkit
