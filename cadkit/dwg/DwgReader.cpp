// The entry point, the opening of objects with their common data, the layer and block tables
// and the walk along each block's entity list.
#include "cadkit/dwg/DwgReader.h"

#include "platform/base/RetryInterrupted.h"
#include "cadkit/dwg/DwgParser.h"
#include "cadkit/dwg/DwgReadMemory.h"

#include "cadkit/db/ColorIndex.h"

#include <algorithm>
#include <iterator>
#include <new>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadkit {

namespace {

constexpr std::uint16_t kObjectSeed = 0xC0C1;
// The room a file's read takes beyond its bytes, for its sections: only what they fill is
// backed by memory.
constexpr std::size_t kSectionRoomFactor = 8;
constexpr std::size_t kSectionRoomLeast = std::size_t{1} << 20;
// Beyond this the sections of a very large file take memory of their own, so the reservation
// never asks the system for many times its memory.
constexpr std::size_t kSectionRoomMost = std::size_t{512} << 20;

// $DWGCODEPAGE names by the code page number of the file header.
constexpr const char* kCodePages[] = {
    "",          "ASCII",     "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5",
    "ISO8859-6", "ISO8859-7", "ISO8859-8", "ISO8859-9", "DOS437",    "DOS850",    "DOS852",
    "DOS855",    "DOS857",    "DOS860",    "DOS861",    "DOS863",    "DOS864",    "DOS865",
    "DOS869",    "DOS932",    "MACINTOSH", "BIG5",      "KSC5601",   "JOHAB",     "DOS866",
    "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312",    "ANSI_1253", "ANSI_1254", "ANSI_1255",
    "ANSI_1256", "ANSI_1257", "ANSI_874",  "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950",
    "ANSI_1361", "ANSI_1200", "ANSI_1258",
};

// The flags every table record has after its name: the 64-flag, the xref index (up to R2004)
// and whether it depends on an xref.
void skipTableEntryFlags(DwgBitReader& r) {
    r.B();
    if (!r.atLeast(DwgVersion::R2007)) {
        r.BS();
    }
    r.B();
}

const std::uint8_t* bytesOf(std::string_view data) {
    return reinterpret_cast<const std::uint8_t*>(data.data());
}

} // namespace

ReadResult DwgReader::readFile(const std::string& path, Database& db) {
    db.reset();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {false, "cannot open " + path};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, "cannot read " + path + ": not a regular file"};
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > kMaxFileSize) {
        ::close(fd);
        return {false, path + " is too large to read"};
    }
    // Read whole (a DWG is read in many small jumps) into memory that is not filled first, with
    // room after it for the sections of a paged file: those of real drawings decompress to a
    // few times the file's size.
    DwgReadMemory room;
    char* bytes = nullptr;
    try {
        room = DwgReadMemory(
            size + std::clamp(kSectionRoomFactor * size, kSectionRoomLeast, kSectionRoomMost));
        bytes = room.take(size, DwgReadMemory::Fill::Unset);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return {false, "cannot read " + path + ": not enough memory to hold the file"};
    }
    for (std::size_t done = 0; done < size;) {
        const ssize_t got =
            kx::RetryInterrupted([&] { return ::read(fd, bytes + done, size - done); });
        if (got <= 0) {
            ::close(fd);
            return {false, "cannot read " + path};
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    ReadResult r = readBytes({bytes, size}, db, &room);
    if (!r.ok) {
        r.error = "cannot read " + path + ": " + r.error;
    }
    return r;
}

ReadResult DwgReader::readBuffer(std::string_view data, Database& db) {
    return readBytes(data, db, nullptr);
}

ReadResult DwgReader::readBytes(std::string_view data, Database& db, DwgReadMemory* room) {
    db.reset();
    // A failure in a release this reader takes names the release, so a damaged R2018 file
    // is told apart from an unread one.
    auto failure = [&](const std::string& reason) -> ReadResult {
        db.reset();
        const std::string version = DwgFile::versionText(data);
        try {
            const DwgVersion release = DwgFile::releaseOf(version);
            return {false, std::string("DWG ") + DwgFile::releaseName(release) + " (" + version +
                               ") drawing: " + reason};
        } catch (const DwgError&) {
            return {false, reason};
        }
    };
    try {
        DwgParser parser(data, db, room);
        parser.run();
        return {true, {}};
    } catch (const DwgError& e) {
        return failure(e.what());
    } catch (const std::bad_alloc&) {
        return failure("not enough memory to hold the drawing");
    }
}

DwgParser::DwgParser(std::string_view data, Database& db, DwgReadMemory* room)
    : data_(data), db_(db), file_(data, room) {
    data_ = file_.objectData();
}

void DwgParser::run() {
    db_.version = file_.versionName();
    int page = file_.codePage();
    if (page >= 0 && page < static_cast<int>(std::size(kCodePages))) {
        db_.codePage = kCodePages[page];
    }
    decoder_.setCodePage(db_.codePage);
    db_.fillMode = file_.fillMode();
    db_.measurement = file_.measurement();
    db_.insUnits = file_.insUnits();
    for (std::size_t i = 0; i < file_.objects().size(); ++i) {
        db_.countObject();
    }
    survey();
    readLayers();
    readTextStyles();
    readBlocks();
    readSummaryRecord();
}

void DwgParser::survey() {
    for (const DwgMapEntry& m : file_.objects()) {
        int type = typeAt(m);
        if (type == kDwgLayerControl && !layerControl_) {
            layerControl_ = m.handle;
        } else if (type == kDwgBlockControl && !blockControl_) {
            blockControl_ = m.handle;
        } else if (type == kDwgStyleControl && !styleControl_) {
            styleControl_ = m.handle;
        } else if (type == kDwgXRecord || (type >= kDwgFirstClass && file_.classFor(type) &&
                                           file_.classFor(type)->dxfName == "XRECORD")) {
            xrecords_.push_back(m.handle);
        }
    }
}

void DwgParser::readSummaryRecord() {
    // The record's data are group codes and values: code 1 (RS), the cookie's length (RS),
    // its code page byte, then the cookie text, which the summary record starts with.
    static constexpr std::string_view kCookie = "DWGPROPS COOKIE";
    static constexpr std::size_t kCookieAt = 5;
    DwgBitReader r(nullptr, 0, file_.version());
    DwgBitReader h = r;
    for (std::uint64_t handle : xrecords_) {
        DwgObject o;
        // Only the record that is kept has its CRC checked: an extended record can be large,
        // and a drawing holds many that are only looked into for the cookie.
        if (!open(handle, o, r, h, false, false)) {
            continue;
        }
        std::int32_t size = r.BL();
        if (size < 0 || static_cast<std::size_t>(size) > r.remaining() / 8) {
            throw DwgError("an extended record's data run past its end");
        }
        // Only the record that opens with the cookie is copied whole.
        if (static_cast<std::size_t>(size) < kCookieAt + kCookie.size()) {
            continue;
        }
        std::string data;
        r.bytes(kCookieAt + kCookie.size(), data);
        if (data.compare(kCookieAt, kCookie.size(), kCookie) == 0) {
            open(handle, o, r, h);
            r.BL();
            r.bytes(static_cast<std::size_t>(size), data);
            db_.summaryRecord = data.substr(kCookieAt);
            return;
        }
    }
}

bool DwgParser::open(std::uint64_t handle, DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                     bool inList, bool checked) {
    const DwgMapEntry* entry = file_.find(handle);
    if (!entry) {
        return false;
    }
    const DwgVersion version = file_.version();
    r = DwgBitReader(bytesOf(data_), data_.size(), version);
    r.seek(std::size_t{entry->address} * 8);
    std::size_t size = r.MS();
    // R2010 on: the size in bits of the handle references, which end the object.
    const std::size_t handleBits = version >= DwgVersion::R2010 ? r.MC() : 0;
    const std::size_t start = r.position();
    if (size + 2 > r.remaining() / 8) {
        throw DwgError("the object of handle " + std::to_string(handle) +
                       " runs past the end of the objects");
    }
    const std::size_t end = start + size * 8;
    const std::uint8_t* record = bytesOf(data_) + entry->address;
    const std::size_t recordBytes = start / 8 - entry->address + size;
    const std::uint8_t* stored = record + recordBytes;
    if (checked && DwgFile::crc(record, recordBytes, kObjectSeed) !=
                       static_cast<std::uint16_t>(stored[0] | (stored[1] << 8))) {
        throw DwgError("the CRC of the object of handle " + std::to_string(handle) +
                       " does not match");
    }
    r.setEnd(end);
    o = DwgObject{};
    o.end = end;
    o.type = version >= DwgVersion::R2010 ? r.OT() : static_cast<std::uint16_t>(r.BS());
    auto handlesAt = [&](std::size_t bits) {
        if (bits > size * 8) {
            throw DwgError("the object of handle " + std::to_string(handle) +
                           " places its references past its end");
        }
        o.handleStart = start + bits;
    };
    if (version >= DwgVersion::R2010) {
        if (handleBits > size * 8) {
            throw DwgError("the object of handle " + std::to_string(handle) +
                           " has more references than bits");
        }
        handlesAt(size * 8 - handleBits);
    } else if (version >= DwgVersion::R2000) {
        handlesAt(r.RL());
    }
    o.handle = r.H().value;
    if (o.handle != handle) {
        throw DwgError("the object map sends handle " + std::to_string(handle) +
                       " to the object of handle " + std::to_string(o.handle));
    }
    for (auto eed = static_cast<std::uint16_t>(r.BS()); eed != 0;
         eed = static_cast<std::uint16_t>(r.BS())) {
        r.H();
        r.skipBytes(eed);
    }
    const DwgClass* cls = o.type >= kDwgFirstClass ? file_.classFor(o.type) : nullptr;
    // The fixed entity types run from TEXT to MLINE, but for the dictionary (42).
    o.entity = (o.type >= kDwgText && o.type <= kDwgMLine && o.type != kDwgDictionary) ||
               o.type == kDwgOle2Frame || o.type == kDwgLwPolyline || o.type == kDwgHatch ||
               o.type == kDwgProxyEntity || (cls && cls->isEntity) ||
               (inList && o.type >= kDwgFirstClass && !cls);
    if (o.entity && r.B()) {
        const std::uint64_t graphics = version >= DwgVersion::R2010 ? r.BLL() : r.RL();
        if (graphics > r.remaining() / 8) {
            throw DwgError("the graphics of the object of handle " + std::to_string(handle) +
                           " run past its end");
        }
        r.seek(r.position() + static_cast<std::size_t>(graphics) * 8);
    }
    if (version < DwgVersion::R2000) {
        handlesAt(r.RL());
    }
    // From R2007 on the texts lie between the data and the references.
    r.locateStrings(o.handleStart);
    const bool r2004 = version >= DwgVersion::R2004;
    if (o.entity) {
        o.entMode = r.BB();
        o.reactors = static_cast<std::uint32_t>(r.BL());
        if (r2004) {
            o.noXDictionary = r.B();
        }
        if (version >= DwgVersion::R2013) {
            r.B(); // binary data follow the object
        }
        if (version < DwgVersion::R2000) {
            o.byLayerLinetype = r.B();
        }
        o.noLinks = r2004 || r.B();
        if (r2004) {
            // The colour index with flags: 0x8000 a colour value follows, unless 0x4000 says
            // a colour book's entry among the links gives it; 0x2000 a transparency follows.
            const unsigned flags = static_cast<std::uint16_t>(r.BS());
            o.color = static_cast<int>(flags & 0x1FF);
            if ((flags & 0xC000) == 0x8000) {
                const auto rgb = static_cast<std::uint32_t>(r.BL());
                if ((rgb >> 24) == 0xC3) {
                    o.color = static_cast<int>(rgb & 0xFF);
                } else if ((rgb >> 24) == 0xC2) {
                    o.color = nearestColorIndex(rgb & 0xFFFFFF);
                }
            }
            o.colorBook = (flags & 0x4000) != 0;
            if (flags & 0x2000) {
                r.BL();
            }
        } else {
            o.color = r.CMC();
        }
        r.BD(); // linetype scale
        if (version >= DwgVersion::R2000) {
            o.linetypeFlags = r.BB();
            o.plotStyleFlags = r.BB();
        }
        if (version >= DwgVersion::R2007) {
            o.materialFlags = r.BB();
            r.RC(); // shadow flags
        }
        if (version >= DwgVersion::R2010) {
            for (int i = 0; i < 3; ++i) {
                o.visualStyles += r.B() ? 1 : 0;
            }
        }
        o.invisible = (r.BS() & 1) != 0;
        if (version >= DwgVersion::R2000) {
            o.lineWeight = lineWeightFromDwgIndex(r.RC());
        }
    } else {
        o.reactors = static_cast<std::uint32_t>(r.BL());
        if (r2004) {
            o.noXDictionary = r.B();
        }
        if (version >= DwgVersion::R2013) {
            r.B(); // binary data follow the object
        }
    }
    h = DwgBitReader(bytesOf(data_), data_.size(), version);
    h.setEnd(end);
    h.seek(o.handleStart);
    if (o.reactors > h.remaining() / 8) {
        throw DwgError("the object of handle " + std::to_string(handle) +
                       " lists more reactors than it holds");
    }
    return true;
}

int DwgParser::typeOf(std::uint64_t handle) {
    const DwgMapEntry* entry = file_.find(handle);
    return entry ? typeAt(*entry) : -1;
}

int DwgParser::typeAt(const DwgMapEntry& entry) {
    DwgBitReader r(bytesOf(data_), data_.size(), file_.version());
    r.seek(std::size_t{entry.address} * 8);
    std::size_t size = r.MS();
    if (file_.version() >= DwgVersion::R2010) {
        r.MC();
    }
    if (size * 8 > r.remaining()) {
        return -1;
    }
    r.setEnd(r.position() + size * 8);
    return file_.version() >= DwgVersion::R2010 ? r.OT() : static_cast<std::uint16_t>(r.BS());
}

void DwgParser::skipObjectLinks(DwgBitReader& h, const DwgObject& o) {
    h.H(); // owner
    for (std::uint32_t i = 0; i < o.reactors; ++i) {
        h.H();
    }
    if (!o.noXDictionary) {
        h.H();
    }
}

DwgEntityLinks DwgParser::entityLinks(DwgBitReader& h, const DwgObject& o) {
    DwgEntityLinks links;
    if (o.entMode == 0) {
        links.owner = ref(h, o);
    }
    for (std::uint32_t i = 0; i < o.reactors; ++i) {
        h.H();
    }
    if (!o.noXDictionary) {
        h.H();
    }
    // R13 and R14 give the layer (and linetype) before the entity links, R2000 after them.
    const bool r2000 = file_.version() >= DwgVersion::R2000;
    if (!r2000) {
        links.layer = ref(h, o);
        if (!o.byLayerLinetype) {
            h.H();
        }
    }
    if (!o.noLinks) {
        links.prev = ref(h, o);
        links.next = ref(h, o);
        links.linked = true;
    }
    if (o.colorBook) {
        h.H();
    }
    if (r2000) {
        links.layer = ref(h, o);
    }
    return links;
}

std::vector<std::uint64_t> DwgParser::tableEntries(std::uint64_t control, const char* what,
                                                   DwgObject& o, DwgBitReader& h) {
    DwgBitReader r(nullptr, 0, file_.version());
    if (!control || !open(control, o, r, h)) {
        throw DwgError(std::string("the file has no ") + what + " table");
    }
    auto count = static_cast<std::uint32_t>(r.BL());
    skipObjectLinks(h, o);
    if (count > h.remaining() / 8) {
        throw DwgError(std::string("the ") + what + " table lists more records than it holds");
    }
    std::vector<std::uint64_t> entries(count);
    for (auto& e : entries) {
        e = ref(h, o);
    }
    return entries;
}

void DwgParser::readLayers() {
    DwgObject o;
    DwgBitReader r(nullptr, 0, file_.version());
    DwgBitReader h = r;
    std::vector<std::uint64_t> entries = tableEntries(layerControl_, "layer", o, h);
    const bool r2000 = file_.version() >= DwgVersion::R2000;
    for (std::uint64_t handle : entries) {
        DwgObject layer;
        if (!open(handle, layer, r, h) || layer.type != kDwgLayer) {
            continue;
        }
        std::string name = text(r.T());
        skipTableEntryFlags(r);
        bool frozen = false;
        bool on = true;
        int lineWeight = kLineWeightDefault;
        if (r2000) {
            int flags = r.BS();
            frozen = (flags & 1) != 0;
            on = (flags & 2) == 0;
            // Bits 5 to 9 hold the layer's lineweight index.
            lineWeight = lineWeightFromDwgIndex((flags >> 5) & 0x1F);
        } else {
            frozen = r.B();
            on = !r.B();
            r.B(); // frozen in new viewports
            r.B(); // locked
        }
        int color = r.CMC();
        if (name.empty()) {
            continue;
        }
        int index = db_.layerFor(name);
        Layer& l = db_.layers()[index];
        l.on = on && color >= 0;
        int magnitude = color < 0 ? -color : color;
        l.color = magnitude >= 1 && magnitude <= 255 ? magnitude : kColorWhite;
        l.frozen = frozen;
        l.lineWeight = lineWeight >= 0 ? lineWeight : kLineWeightDefault;
        layers_[handle] = index;
    }
}

void DwgParser::readTextStyles() {
    if (!styleControl_) {
        return;
    }
    try {
        DwgObject o;
        DwgBitReader r(nullptr, 0, file_.version());
        DwgBitReader h = r;
        std::vector<std::uint64_t> entries = tableEntries(styleControl_, "text style", o, h);
        for (std::uint64_t handle : entries) {
            DwgObject style;
            if (!open(handle, style, r, h) || style.type != kDwgStyle) {
                continue;
            }
            TextStyle s;
            s.name = text(r.T());
            skipTableEntryFlags(r);
            r.B();  // vertical
            r.B();  // shape file
            r.BD(); // fixed height
            r.BD(); // width factor
            r.BD(); // oblique angle
            r.RC(); // generation
            r.BD(); // last height
            s.fontFile = text(r.T());
            if (!s.name.empty()) {
                styles_[handle] = db_.addTextStyle(std::move(s));
            }
        }
    } catch (const DwgError&) {
        styles_.clear();
    }
}

void DwgParser::readStyleRef(Entity& e, const DwgObject& o, DwgBitReader& h) {
    try {
        auto it = styles_.find(ref(h, o));
        if (it != styles_.end()) {
            e.ensureExtra().style = it->second;
        }
    } catch (const DwgError&) {
        // No reference left: the default font.
    }
}

int DwgParser::layerOf(std::uint64_t handle) const {
    auto it = layers_.find(handle);
    return it == layers_.end() ? 0 : it->second;
}

void DwgParser::readBlocks() {
    DwgObject o;
    DwgBitReader r(nullptr, 0, file_.version());
    DwgBitReader h = r;
    std::vector<std::uint64_t> entries = tableEntries(blockControl_, "block", o, h);
    // Model and paper space follow the listed records.
    entries.push_back(ref(h, o));
    entries.push_back(ref(h, o));

    struct List {
        int block;
        std::uint64_t first;
        std::uint64_t last;
        std::vector<std::uint64_t> owned; // R2004 on
    };
    std::vector<List> lists;
    int anonymous = 0;
    int layouts = 0;
    const std::uint64_t paperSpace = entries.back();
    const bool r2000 = file_.version() >= DwgVersion::R2000;
    for (std::uint64_t handle : entries) {
        DwgObject b;
        if (!open(handle, b, r, h) || b.type != kDwgBlockHeader || blocks_.count(handle)) {
            continue;
        }
        std::string name = text(r.T());
        skipTableEntryFlags(r);
        r.B(); // anonymous
        r.B(); // has attribute definitions
        bool xref = r.B();
        bool overlaid = r.B();
        if (r2000) {
            r.B(); // loaded xref
        }
        std::int64_t owned = 0;
        if (r2004() && !xref && !overlaid) {
            owned = r.BL();
        }
        Point3 base = r.threeBD();
        const std::string xrefPath = text(r.T()); // where an external reference's drawing is
        if (name.empty()) {
            continue;
        }
        // Anonymous blocks are stored by their letter alone ("*D", "*U"), the layouts after
        // the first by the paper space's own name: both are numbered in table order, as a
        // DXF file names them.
        if (name.size() == 2 && name[0] == '*') {
            name += std::to_string(++anonymous);
        } else if (handle != paperSpace && Database::canonicalBlockName(name) == "*PAPER_SPACE") {
            name = "*PAPER_SPACE" + std::to_string(layouts++);
        }
        int index = db_.blockFor(name);
        db_.blockRecords()[index].base = base;
        db_.blockRecords()[index].xref = xref || overlaid;
        db_.blockRecords()[index].xrefPath = xref || overlaid ? xrefPath : std::string();
        blocks_[handle] = index;
        skipObjectLinks(h, b);
        h.H(); // a null reference
        h.H(); // the BLOCK entity
        if (r2004()) {
            lists.push_back({index, 0, 0, ownedRefs(h, b, owned)});
        } else if (!xref && !overlaid) {
            std::uint64_t first = ref(h, b);
            std::uint64_t last = ref(h, b);
            lists.push_back({index, first, last, {}});
        }
    }
    // Every block is known by its handle before any INSERT or DIMENSION names one. Room for
    // as many model-space entities as the file has objects (capped) is reserved, not touched,
    // so a large drawing is not moved as it grows.
    db_.blockRecords()[Database::kModelSpace].entities.reserve(
        std::min<std::size_t>(file_.objects().size(), std::size_t{1} << 20));
    for (const List& l : lists) {
        if (r2004()) {
            readEntityList(l.block, l.owned);
        } else {
            readEntityList(l.block, l.first, l.last);
        }
    }
}

std::uint64_t DwgParser::nextInChain(const DwgObject& o, const DwgEntityLinks& links,
                                     std::unordered_set<std::uint64_t>& seen) {
    std::uint64_t next = 0;
    if (links.linked) {
        next = links.next;
    } else {
        // Without links the next entity is the next object of the map.
        const DwgMapEntry* here = file_.find(o.handle);
        if (here && here + 1 < file_.objects().data() + file_.objects().size()) {
            next = here[1].handle;
        }
    }
    if (next && !seen.insert(next).second) {
        throw DwgError("an entity list runs in a loop at handle " + std::to_string(next));
    }
    return next;
}

std::vector<std::uint64_t> DwgParser::ownedRefs(DwgBitReader& h, const DwgObject& o,
                                                std::int64_t count) {
    if (count < 0 || static_cast<std::uint64_t>(count) > h.remaining() / 8) {
        throw DwgError("the object of handle " + std::to_string(o.handle) +
                       " owns more objects than it lists");
    }
    std::vector<std::uint64_t> handles(static_cast<std::size_t>(count));
    for (auto& handle : handles) {
        handle = ref(h, o);
    }
    return handles;
}

void DwgParser::readEntityList(int block, const std::vector<std::uint64_t>& handles) {
    DwgBitReader r(nullptr, 0, file_.version());
    DwgBitReader h = r;
    for (std::uint64_t handle : handles) {
        DwgObject o;
        if (!open(handle, o, r, h, true) || !o.entity) {
            continue;
        }
        try {
            DwgEntityLinks links = entityLinks(h, o);
            readEntity(block, o, r, h, links);
        } catch (const DwgError& e) {
            throw DwgError("the " + typeName(o) + " of handle " + std::to_string(handle) + ": " +
                           e.what());
        }
    }
}

void DwgParser::readEntityList(int block, std::uint64_t first, std::uint64_t last) {
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t handle = first;
    seen.insert(first);
    DwgBitReader r(nullptr, 0, file_.version());
    DwgBitReader h = r;
    while (handle) {
        DwgObject o;
        if (!open(handle, o, r, h, true) || !o.entity) {
            break;
        }
        DwgEntityLinks links = entityLinks(h, o);
        readEntity(block, o, r, h, links);
        if (handle == last) {
            break;
        }
        handle = nextInChain(o, links, seen);
    }
}

} // namespace cadkit
