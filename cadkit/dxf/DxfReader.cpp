// The file, its sections, the header variables, the LAYER, STYLE and BLOCK_RECORD tables and
// the BLOCKS section.
#include "cadkit/dxf/DxfReader.h"

#include "cadkit/dxf/DxfParser.h"
#include "platform/base/LargePages.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadkit {

// Clears the database first, so every failure below leaves it empty. Each check runs before
// mapping: a directory or device fails the regular-file test, and a size above kMaxFileSize is
// refused without being read.
ReadResult DxfReader::readFile(const std::string& path, Database& db) {
    db.reset();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {false, "cannot open " + path};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, "cannot read " + path + ": not a regular file"};
    }
    auto size = static_cast<std::size_t>(info.st_size);
    if (size > kMaxFileSize) {
        ::close(fd);
        return {false, path + " is too large to read"};
    }
    // An empty file is not mapped, because a zero-length mmap fails. The empty view goes to
    // readBuffer, where run finds no first tag and the result is false with "not a DXF file".
    if (size == 0) {
        ::close(fd);
        return readBuffer({}, db);
    }
    // The file is mapped, read-only, and read in place: no copy of a large drawing is made.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    // The descriptor is already closed here; a POSIX mapping stays valid after its descriptor is
    // closed, so only the mapping needs releasing. It is unmapped as soon as readBuffer returns.
    if (map == MAP_FAILED) {
        return {false, "cannot read " + path};
    }
    ReadResult result = readBuffer({static_cast<const char*>(map), size}, db);
    ::munmap(map, size);
    return result;
}

// The database is reset before the parse and again on failure, so a partly read drawing is never
// left behind. Only DxfError and std::bad_alloc become a false result; any other exception passes
// on to the caller.
ReadResult DxfReader::readBuffer(std::string_view data, Database& db) {
    db.reset();
    try {
        DxfParser parser(data, db);
        parser.run();
        return {true, {}};
    } catch (const DxfError& e) {
        db.reset();
        return {false, e.what()};
    } catch (const std::bad_alloc&) {
        db.reset();
        return {false, "not enough memory to hold the drawing"};
    }
}

DxfParser::DxfParser(std::string_view data, Database& db) : tokens_(data), db_(db) {}

// A pushed-back tag is handed out again from tag_ without reading, so one pushBack gives exactly
// one tag of look-ahead. Comment groups (999) are skipped in a loop, so several in a row are all
// dropped.
bool DxfParser::next() {
    if (pushedBack_) {
        pushedBack_ = false;
        return true;
    }
    while (tokens_.next(tag_)) {
        if (tag_.code != 999) {
            return true;
        }
    }
    return false;
}

// At a (0, ...) tag the tag is put back, so the record's loop ends and the caller's loop sees the
// next record's start. At the end of the data nothing is put back and the result is simply false.
bool DxfParser::nextInRecord() {
    if (!next()) {
        return false;
    }
    if (tag_.code == 0) {
        pushBack();
        return false;
    }
    return true;
}

std::string_view DxfParser::name() const {
    return DxfTokenizer::trimmed(tokens_.text(tag_));
}

namespace {
// A name from the file in double quotes, bytes outside printable ASCII as \xNN.
std::string quotedName(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}
} // namespace

void DxfParser::endsInside(std::string_view section) const {
    throw DxfError("the file ends inside the " + std::string(section) + " section");
}

// The first tag is read inside a try, so a tokenizer error on arbitrary bytes also becomes "not a
// DXF file". After the check the tag is pushed back, so the main loop reads the same (0, SECTION)
// again.
void DxfParser::run() {
    // Whatever the first tag is, a file that does not open with (0, SECTION) is not a DXF.
    bool section = false;
    try {
        section = next() && tag_.code == 0 && !tag_.numeric && name() == "SECTION";
    } catch (const DxfError&) {
    }
    if (!section) {
        throw DxfError("not a DXF file");
    }
    pushBack();
    while (next()) {
        if (tag_.code != 0) {
            throw DxfError("group " + std::to_string(tag_.code) + " outside a section at " +
                           tokens_.where());
        }
        std::string_view record = name();
        if (record == "EOF") {
            break;
        }
        if (record != "SECTION") {
            throw DxfError("record " + std::string(record.substr(0, 40)) +
                           " outside a section at " + tokens_.where());
        }
        if (!next()) {
            endsInside("unnamed");
        }
        // The section name is taken from group 2. When that group is missing, the tag is put back
        // so that it is not lost, and the empty name sends the section to skipSection as
        // "unnamed".
        std::string section = tag_.code == 2 ? std::string(name()) : std::string();
        if (tag_.code != 2) {
            pushBack();
        }
        if (section == "HEADER") {
            readHeader();
        } else if (section == "TABLES") {
            readTables();
        } else if (section == "BLOCKS") {
            readBlocks();
        } else if (section == "ACDSDATA") {
            readAcdsData();
        } else if (section == "ENTITIES") {
            // Room for the entities the rest of the file can hold at a rough 96 bytes each
            // (capped): reserved, not touched, so a large drawing is not moved as it grows.
            auto& model = db_.blockRecords()[Database::kModelSpace].entities;
            const std::size_t before = model.capacity();
            // For example, 9,600,000 bytes left gives room for 100,000 more entities; the cap is
            // 1,048,576. AdviseLargePages gets the unused tail only when reserve actually changed
            // the capacity.
            model.reserve(model.size() + std::min<std::size_t>(tokens_.remaining() / 96, 1u << 20));
            if (model.capacity() != before) {
                kx::AdviseLargePages(model.data() + model.size(),
                                     (model.capacity() - model.size()) * sizeof(Entity));
            }
            while (true) {
                if (!next()) {
                    endsInside("ENTITIES");
                }
                // Any group other than 0 between entities is passed over. Each (0, type) tag
                // starts one entity, and readEntity consumes that entity's groups together with
                // any VERTEX or ATTRIB records after it.
                if (tag_.code == 0 && name() == "ENDSEC") {
                    break;
                }
                if (tag_.code != 0) {
                    continue; // stray group between entities
                }
                readEntity(-1, true);
            }
        } else {
            skipSection(section.empty() ? "unnamed" : section);
        }
    }
    // Block references are resolved only after the whole file is read, so a block defined later
    // than the entity that names it is still found. ACIS data is attached last.
    resolveInserts();
    attachAcisData();
}

// Each record inside a skipped section is still counted through countObject. Running out of data
// before ENDSEC throws, naming the section.
void DxfParser::skipSection(std::string_view section) {
    while (true) {
        if (!next()) {
            endsInside(section);
        }
        if (tag_.code == 0) {
            if (!tag_.numeric && name() == "ENDSEC") {
                return;
            }
            db_.countObject();
        }
    }
}

// This depends on nextInRecord putting the next (0, ...) tag back, which leaves the following
// record for the caller.
void DxfParser::skipRecord() {
    while (nextInRecord()) {
    }
}

// A group-9 name applies to every group after it until the next 9. The project name is kept raw
// and decoded only after ENDSEC, because $DWGCODEPAGE or $ACADVER may come after $PROJECTNAME and
// change the decoder.
void DxfParser::readHeader() {
    std::string variable;
    std::string rawProjectName;
    while (true) {
        if (!next()) {
            endsInside("HEADER");
        }
        if (tag_.code == 0) {
            if (name() == "ENDSEC") {
                break;
            }
            // The name is quoted and escaped: a binary file read out of step gives names
            // that are empty or not text at all, and the variable before it shows where.
            std::string what = "record " + quotedName(name().substr(0, 40));
            // Any record other than ENDSEC inside HEADER is an error.
            if (!variable.empty()) {
                what +=
                    " after the variable " + quotedName(std::string_view(variable).substr(0, 40));
            }
            throw DxfError(what + " inside the HEADER section at " + tokens_.where());
        }
        if (tag_.code == 9) {
            variable = name();
        } else if (variable == "$ACADVER" && tag_.code == 1) {
            db_.version = name();
            // AC1021 (R2007) and later store their text as UTF-8.
            decoder_.setUtf8(db_.version.size() == 6 && db_.version >= "AC1021");
        } else if (variable == "$DWGCODEPAGE" && tag_.code == 3) {
            db_.codePage = name();
            decoder_.setCodePage(db_.codePage);
        } else if (variable == "$PROJECTNAME" && tag_.code == 1) {
            rawProjectName = tokens_.text(tag_);
        } else if (variable == "$LWDEFAULT" && tag_.code == 370) {
            const int weight = lineWeightFromFile(tokens_.integer(tag_));
            // Any negative weight from lineWeightFromFile is stored as -1.
            db_.lineWeightDefault = weight >= 0 ? weight : -1;
        } else if (variable == "$FILLMODE" && tag_.code == 70) {
            db_.fillMode = tokens_.integer(tag_) != 0;
        } else if (variable == "$INSUNITS" && tag_.code == 70) {
            // The value is clamped to [-1, 1000], so a wild value still fits an int.
            db_.insUnits =
                static_cast<int>(std::clamp<std::int64_t>(tokens_.integer(tag_), -1, 1000));
        } else if (variable == "$MEASUREMENT" && tag_.code == 70) {
            db_.measurement =
                static_cast<int>(std::clamp<std::int64_t>(tokens_.integer(tag_), -1, 1000));
        }
    }
    db_.projectName = decoder_.decode(rawProjectName);
}

void DxfParser::readTables() {
    while (true) {
        if (!next()) {
            endsInside("TABLES");
        }
        if (tag_.code != 0) {
            continue; // the groups of a TABLE or ENDTAB record
        }
        std::string_view record = name();
        if (record == "ENDSEC") {
            return;
        }
        // The groups of TABLE and ENDTAB records are skipped by the code-not-0 test above. Every
        // other record is counted, including ones that are skipped.
        if (record == "TABLE" || record == "ENDTAB") {
            continue;
        }
        db_.countObject();
        if (record == "LAYER") {
            readLayer();
        } else if (record == "STYLE") {
            readTextStyle();
        } else if (record == "BLOCK_RECORD") {
            std::string blockName;
            std::uint64_t handle = 0;
            while (nextInRecord()) {
                if (tag_.code == 2) {
                    blockName = decoder_.decode(name());
                } else if (tag_.code == 5) {
                    handle = parseHandle(tokens_.text(tag_));
                }
            }
            // A named BLOCK_RECORD registers its block even when it has no entities. The
            // handle-to-name map is what resolveInserts uses for MULTILEADER block content; a
            // record with handle 0 is left out of the map.
            if (!blockName.empty()) {
                db_.blockFor(blockName);
                if (handle != 0) {
                    blockRecordNames_[handle] = blockName;
                }
            }
        } else {
            skipRecord();
        }
    }
}

void DxfParser::readLayer() {
    std::string layerName;
    std::int64_t color = kColorWhite;
    std::int64_t flags = 0;
    int lineWeight = kLineWeightDefault;
    while (nextInRecord()) {
        switch (tag_.code) {
        case 2:
            layerName = decoder_.decode(name());
            break;
        case 370:
            lineWeight = lineWeightFromFile(tokens_.integer(tag_));
            break;
        case 62:
            color = tokens_.integer(tag_);
            break;
        case 70:
            flags = tokens_.integer(tag_);
            break;
        default:
            break;
        }
    }
    // A layer without a name is dropped.
    if (layerName.empty()) {
        return;
    }
    Layer& layer = db_.layers()[db_.layerFor(layerName)];
    // A negative colour means the layer is off, and its absolute value is the colour: 62 = -3
    // gives an off layer with colour 3. A colour of 0, or one beyond ±255, falls back to
    // kColorWhite.
    layer.on = color >= 0;
    layer.color = color >= -255 && color <= 255 && color != 0
                      ? static_cast<int>(color < 0 ? -color : color)
                      : kColorWhite;
    layer.frozen = (flags & 1) != 0;
    layer.lineWeight = lineWeight >= 0 ? lineWeight : kLineWeightDefault;
}

void DxfParser::readTextStyle() {
    TextStyle style;
    bool family = false;
    while (nextInRecord()) {
        switch (tag_.code) {
        case 2:
            style.name = decoder_.decode(name());
            break;
        case 3:
            style.fontFile = decoder_.decode(name());
            break;
        case 1001:
            // A later 1001 group with another application name turns family off again, so only
            // 1000 groups under ACAD are used. Only the first of those 1000 groups is kept.
            family = name() == "ACAD"; // the TrueType family follows in the ACAD extended data
            break;
        case 1000:
            if (family && style.family.empty()) {
                style.family = decoder_.decode(name());
            }
            break;
        default:
            break;
        }
    }
    if (!style.name.empty()) {
        db_.addTextStyle(std::move(style));
    }
}

void DxfParser::readBlocks() {
    while (true) {
        if (!next()) {
            endsInside("BLOCKS");
        }
        if (tag_.code != 0) {
            continue;
        }
        std::string_view record = name();
        if (record == "ENDSEC") {
            return;
        }
        // Here -2 marks an entity that belongs to no block. It is still read in full, so that its
        // groups do not break the record loop.
        if (record != "BLOCK") {
            // An entity outside BLOCK ... ENDBLK belongs to no block: read past it.
            readEntity(-2, false);
            continue;
        }
        db_.countObject();
        std::string blockName;
        std::string altName;
        std::string xrefPath;
        bool xref = false;
        Point3 base;
        while (nextInRecord()) {
            switch (tag_.code) {
            case 70:
                // Either xref bit marks the block as an external reference.
                xref = (tokens_.integer(tag_) & (kBlockXref | kBlockXrefOverlay)) != 0;
                break;
            case 1:
                xrefPath = decoder_.decode(DxfTokenizer::trimmed(tokens_.text(tag_)));
                break;
            case 2:
                blockName = decoder_.decode(name());
                break;
            case 3:
                altName = decoder_.decode(name());
                break;
            case 10:
                base.x = tokens_.real(tag_);
                break;
            case 20:
                base.y = tokens_.real(tag_);
                break;
            case 30:
                base.z = tokens_.real(tag_);
                break;
            default:
                break;
            }
        }
        // The name comes from group 2 and falls back to group 3. A block left with no name is read
        // with -2 too, so its entities are consumed but kept nowhere.
        if (blockName.empty()) {
            blockName = altName;
        }
        // A block without a name keeps no entities: nothing could insert it.
        int block = blockName.empty() ? -2 : db_.blockFor(blockName);
        if (block >= 0) {
            BlockRecord& record = db_.blockRecords()[block];
            record.base = base;
            record.xref = xref;
            // The path from group 1 is kept only for an xref block and cleared otherwise.
            record.xrefPath = xref ? xrefPath : std::string();
        }
        while (true) {
            if (!next()) {
                endsInside("BLOCKS");
            }
            if (tag_.code != 0) {
                continue;
            }
            std::string_view inner = name();
            if (inner == "ENDBLK") {
                // The ENDBLK record's own groups are read past before the next BLOCK is looked
                // for.
                skipRecord();
                break;
            }
            if (inner == "ENDSEC" || inner == "BLOCK") {
                pushBack(); // a block left open: the next record carries on
                break;
            }
            readEntity(block, false);
        }
    }
}

// For a MULTILEADER with block content and no name, the name is first looked up by its block
// handle, in the same pass and before the name lookup below, so that lookup can use it. A handle
// with no BLOCK_RECORD leaves the name empty and the block unset.
void DxfParser::resolveInserts() {
    for (BlockRecord& record : db_.blockRecords()) {
        for (Entity& e : record.entities) {
            if (e.kind == EntityKind::MLeader && e.extra && e.extra->blockContent &&
                e.extra->blockName.empty()) {
                const auto found = blockRecordNames_.find(e.extra->blockHandle);
                if (found != blockRecordNames_.end()) {
                    e.extra->blockName = found->second;
                }
            }
            if ((e.kind == EntityKind::Insert || e.kind == EntityKind::Dimension ||
                 e.kind == EntityKind::Table || e.kind == EntityKind::MLeader) &&
                e.extra && !e.extra->blockName.empty()) {
                e.extra->block = db_.findBlock(e.extra->blockName);
            }
        }
    }
}

} // namespace cadkit
