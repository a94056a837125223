// The DWG reader's working state: the container, the database being filled, the look-ups
// from handles to layers and blocks. Objects are opened and their common data read here and
// in DwgReader.cpp (tables, blocks, entity lists); each entity's own data in
// DwgEntityReader.cpp and the files it names.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/dwg/DwgFile.h"
#include "cadkit/io/CodePageDecoder.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace cadkit {

// Object types with a fixed number (classes have 500 and up).
enum DwgType : int {
    kDwgText = 1,
    kDwgAttrib = 2,
    kDwgAttdef = 3,
    kDwgBlock = 4,
    kDwgEndblk = 5,
    kDwgSeqend = 6,
    kDwgInsert = 7,
    kDwgMinsert = 8,
    kDwgVertex2d = 10,
    kDwgVertex3d = 11,
    kDwgVertexMesh = 12,
    kDwgVertexPface = 13,
    kDwgVertexPfaceFace = 14,
    kDwgPolyline2d = 15,
    kDwgPolyline3d = 16,
    kDwgArc = 17,
    kDwgCircle = 18,
    kDwgLine = 19,
    kDwgDimOrdinate = 20,
    kDwgDimDiameter = 26,
    kDwgPoint = 27,
    kDwg3dFace = 28,
    kDwgPolylinePface = 29,
    kDwgPolylineMesh = 30,
    kDwgSolid = 31,
    kDwgTrace = 32,
    kDwgShape = 33,
    kDwgViewport = 34,
    kDwgEllipse = 35,
    kDwgSpline = 36,
    kDwgRegion = 37,
    kDwg3dSolid = 38,
    kDwgBody = 39,
    kDwgRay = 40,
    kDwgXLine = 41,
    kDwgDictionary = 42,
    kDwgOleFrame = 43,
    kDwgMText = 44,
    kDwgLeader = 45,
    kDwgTolerance = 46,
    kDwgMLine = 47,
    kDwgBlockControl = 48,
    kDwgBlockHeader = 49,
    kDwgLayerControl = 50,
    kDwgLayer = 51,
    kDwgStyleControl = 52,
    kDwgStyle = 53,
    kDwgOle2Frame = 74,
    kDwgLwPolyline = 77,
    kDwgHatch = 78,
    kDwgXRecord = 79,
    kDwgProxyEntity = 498,
    kDwgFirstClass = 500,
};

// A count read from the file, checked against the bits left: each item takes at least
// minBits, so a larger count cannot be real.
inline std::size_t checkedCount(std::int64_t count, const DwgBitReader& r, std::size_t minBits,
                                const char* what) {
    if (count < 0 || static_cast<std::uint64_t>(count) > r.remaining() / minBits) {
        throw DwgError(std::string("an entity lists more ") + what + " than it holds");
    }
    return static_cast<std::size_t>(count);
}

// The common part of one object as its record gives it. Bit positions are in the file.
struct DwgObject {
    int type = 0;
    std::uint64_t handle = 0;
    std::size_t end = 0;         // end of the object's data
    std::size_t handleStart = 0; // where its handle references begin
    bool entity = false;
    // Entities only:
    unsigned entMode = 0; // 0 owned by the first handle, 1 paper space, 2 model space
    std::uint32_t reactors = 0;
    bool byLayerLinetype = false; // R13, R14
    bool noLinks = false;
    int color = kColorByLayer;
    bool invisible = false;
    int lineWeight = kLineWeightByLayer; // R2000 on
    unsigned linetypeFlags = 0;          // R2000
    unsigned plotStyleFlags = 0;
    bool noXDictionary = false; // R2004 on: the extension dictionary reference is left out
    bool colorBook = false;     // R2004 on: a colour book reference precedes the layer
    unsigned materialFlags = 0; // R2007 on
    unsigned visualStyles = 0;  // R2010 on: how many visual style references end the links
};

// The handles every entity starts its references with.
struct DwgEntityLinks {
    std::uint64_t owner = 0;
    std::uint64_t layer = 0;
    std::uint64_t prev = 0;
    std::uint64_t next = 0;
    bool linked = false; // prev and next given in the record
};

// R2000 puts an entity's own linetype and plot style after its layer, before the references
// of its kind; R2007 its material between them, R2010 its visual styles after them.
inline void skipOwnLinetypeAndPlotStyle(const DwgObject& o, DwgBitReader& h) {
    if (o.linetypeFlags == 3) {
        h.H();
    }
    if (o.materialFlags == 3) {
        h.H();
    }
    if (o.plotStyleFlags == 3) {
        h.H();
    }
    for (unsigned i = 0; i < o.visualStyles; ++i) {
        h.H();
    }
}

class DwgParser {
public:
    // room: where the file's sections may be put (DwgFile), or null.
    DwgParser(std::string_view data, Database& db, DwgReadMemory* room = nullptr);
    void run();

private:
    // Opens the object of a handle: reads its common data into o and leaves r at its own data
    // and h at its handle references. False when the map has no such handle. inList: the object
    // is reached through an entity list, so a class type the classes section does not name is
    // read as an entity too. checked: the record's CRC is checked first (a record looked into
    // only to choose whether to read it is checked once it is chosen).
    bool open(std::uint64_t handle, DwgObject& o, DwgBitReader& r, DwgBitReader& h,
              bool inList = false, bool checked = true);
    // The object type of a handle or map entry; -1 when it cannot be read.
    int typeOf(std::uint64_t handle);
    int typeAt(const DwgMapEntry& entry);
    std::uint64_t ref(DwgBitReader& h, const DwgObject& o) { return h.H().resolve(o.handle); }
    DwgEntityLinks entityLinks(DwgBitReader& h, const DwgObject& o);
    // Skips an object's owner, reactors and extension dictionary references.
    void skipObjectLinks(DwgBitReader& h, const DwgObject& o);

    // One pass over the object map for the table controls and the extended records.
    void survey();
    // The records a table control object lists, h left after them.
    std::vector<std::uint64_t> tableEntries(std::uint64_t control, const char* what, DwgObject& o,
                                            DwgBitReader& h);
    void readLayers();
    // The text styles' names and fonts; a style table that cannot be read leaves the texts
    // in the default font rather than losing the drawing.
    void readTextStyles();
    // A TEXT's, ATTRIB's or MTEXT's style reference, next among its references.
    void readStyleRef(Entity& e, const DwgObject& o, DwgBitReader& h);
    void readBlocks();
    // The drawing summary record: the extended record whose data opens with its cookie.
    void readSummaryRecord();
    // The entities of a block, first to last through the entity links.
    void readEntityList(int block, std::uint64_t first, std::uint64_t last);
    // R2004 on: the entities of a block as its record lists them.
    void readEntityList(int block, const std::vector<std::uint64_t>& handles);
    // R2004 on: count owned references, checked against the references left.
    std::vector<std::uint64_t> ownedRefs(DwgBitReader& h, const DwgObject& o, std::int64_t count);
    bool r2004() const { return file_.version() >= DwgVersion::R2004; }
    // The next handle of an entity chain; 0 at its end. Catches a chain that loops.
    std::uint64_t nextInChain(const DwgObject& o, const DwgEntityLinks& links,
                              std::unordered_set<std::uint64_t>& seen);
    void readEntity(int block, DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                    const DwgEntityLinks& links);
    // An entity's own data by its kind: the geometry kinds in one function each, the kinds
    // that refer to other objects below.
    void readEntityData(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h);
    void readInsert(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h, bool r2000);
    // ACAD_TABLE: its block, placed as an insert's, and its direction.
    void readTable(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h);
    // The header of a 2D or 3D polyline, polyface or polygon mesh, then its vertices.
    void readPolyline(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h);
    // The block that an INSERT or DIMENSION draws, by its block header's handle; an unknown
    // handle leaves the entity without one.
    void linkBlock(Entity& e, std::uint64_t blockHeader);
    // VERTEX or ATTRIB records of a polyline or an insert, and its SEQEND.
    void readSequence(Entity& owner, std::uint64_t first, std::uint64_t last, std::uint64_t seqend);
    // R2004 on: the records listed by handle.
    void readSequence(Entity& owner, const std::vector<std::uint64_t>& handles,
                      std::uint64_t seqend);
    // One VERTEX or ATTRIB record of a sequence; false when it is neither.
    bool readSequenceRecord(Entity& owner, const DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                            const DwgEntityLinks& links);
    // The references a polyline's or insert's sequence is given by, and its SEQEND.
    void readOwnedSequence(Entity& e, const DwgObject& o, DwgBitReader& h, std::int64_t owned);
    void readVertex(Entity& owner, const DwgObject& o, DwgBitReader& r);
    // A solid's model data as SAT text, or from R2013 on its binary model from the data
    // storage section.
    void readAcisData(Entity& e, const DwgObject& o, DwgBitReader& r);
    // The binary model (SAB) inside an R2004 to R2010 record.
    void readBinaryAcisData(Entity& e, DwgBitReader& r);
    // TEXT and MTEXT: angles from radians to the degrees of the DXF form (MTEXT keeps its x
    // direction).
    void readText(Entity& e, DwgBitReader& r, bool r2000);
    void readMText(Entity& e, DwgBitReader& r);
    // An ATTRIB of an insert: a TEXT's data, then its tag, field length and flags.
    void readAttrib(Entity& owner, const DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                    const DwgEntityLinks& links);
    // LEADER, TOLERANCE, MLINE, MESH, and the frames of IMAGE and WIPEOUT
    // (DwgAnnotationReader.cpp).
    void readLeader(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h);
    // The height of a LEADER's annotation (all its lines) when it is an MTEXT; 0 otherwise.
    double annotationHeight(std::uint64_t handle);
    void readTolerance(Entity& e, DwgBitReader& r);
    void readMLine(Entity& e, DwgBitReader& r);
    void readMesh(Entity& e, DwgBitReader& r);
    void readImageFrame(Entity& e, DwgBitReader& r);
    // HATCH (DwgHatchReader.cpp).
    void readHatch(Entity& e, DwgBitReader& r);
    // MULTILEADER: its context data, as the DXF form's CONTEXT_DATA{ (DwgMLeaderReader.cpp).
    void readMLeader(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h);
    // The kind-independent fields of an entity from its common data.
    void readCommon(Entity& e, const DwgObject& o, const DwgEntityLinks& links);
    std::string typeName(const DwgObject& o) const;
    int layerOf(std::uint64_t handle) const;
    // R2007 on texts are read as UTF-8 already.
    std::string text(std::string_view raw) const {
        return file_.version() >= DwgVersion::R2007 ? std::string(raw) : decoder_.decode(raw);
    }

    std::string_view data_;
    Database& db_;
    DwgFile file_;
    CodePageDecoder decoder_;
    std::unordered_map<std::uint64_t, int> layers_; // layer handle -> database index
    std::unordered_map<std::uint64_t, int> blocks_; // block header handle -> database index
    std::uint64_t layerControl_ = 0;
    std::uint64_t blockControl_ = 0;
    std::uint64_t styleControl_ = 0;
    std::unordered_map<std::uint64_t, int> styles_; // style handle -> database index
    std::vector<std::uint64_t> xrecords_;
};

} // namespace cadkit
