// The entities of a DWG file: type names and kinds, and each drawn kind's own data (texts in
// DwgTextReader.cpp, the VERTEX and ATTRIB records in DwgSequenceReader.cpp, annotations in
// DwgAnnotationReader.cpp and DwgMLeaderReader.cpp, hatches in DwgHatchReader.cpp, splines and
// helixes in DwgCurveRecords.cpp).
#include "cadkit/dwg/DwgParser.h"
#include "cadkit/dwg/DwgCurveRecords.h"

#include "cadkit/sat/AcisText.h"
#include "cadkit/sat/SabReader.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace cadkit {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Type names by fixed type number, as a DXF file names the same records ("" for objects that
// are no entity).
const char* fixedTypeName(int type) {
    static constexpr const char* kNames[] = {
        "",          "TEXT",      "ATTRIB",    "ATTDEF",    "BLOCK",     "ENDBLK",    "SEQEND",
        "INSERT",    "INSERT",    "",          "VERTEX",    "VERTEX",    "VERTEX",    "VERTEX",
        "VERTEX",    "POLYLINE",  "POLYLINE",  "ARC",       "CIRCLE",    "LINE",      "DIMENSION",
        "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION", "POINT",
        "3DFACE",    "POLYLINE",  "POLYLINE",  "SOLID",     "TRACE",     "SHAPE",     "VIEWPORT",
        "ELLIPSE",   "SPLINE",    "REGION",    "3DSOLID",   "BODY",      "RAY",       "XLINE",
        "",          "OLEFRAME",  "MTEXT",     "LEADER",    "TOLERANCE", "MLINE",
    };
    if (type >= 0 && type < static_cast<int>(std::size(kNames))) {
        return kNames[type];
    }
    switch (type) {
    case kDwgOle2Frame:
        return "OLE2FRAME";
    case kDwgLwPolyline:
        return "LWPOLYLINE";
    case kDwgHatch:
        return "HATCH";
    case kDwgProxyEntity:
        return "ACAD_PROXY_ENTITY";
    default:
        return "";
    }
}

EntityKind kindOf(int type) {
    switch (type) {
    case kDwgLine:
        return EntityKind::Line;
    case kDwgPoint:
        return EntityKind::Point;
    case kDwgCircle:
        return EntityKind::Circle;
    case kDwgArc:
        return EntityKind::Arc;
    case kDwgEllipse:
        return EntityKind::Ellipse;
    case kDwgLwPolyline:
        return EntityKind::LwPolyline;
    case kDwgPolyline2d:
    case kDwgPolyline3d:
    case kDwgPolylinePface:
    case kDwgPolylineMesh:
        return EntityKind::Polyline;
    case kDwg3dFace:
        return EntityKind::Face3d;
    case kDwgSolid:
        return EntityKind::Solid;
    case kDwgTrace:
        return EntityKind::Trace;
    case kDwgSpline:
        return EntityKind::Spline;
    case kDwgInsert:
    case kDwgMinsert:
        return EntityKind::Insert;
    case kDwgViewport:
        return EntityKind::Viewport;
    case kDwgRay:
        return EntityKind::Ray;
    case kDwgXLine:
        return EntityKind::XLine;
    case kDwgOleFrame:
    case kDwgOle2Frame:
        return EntityKind::Ole;
    case kDwgRegion:
    case kDwg3dSolid:
    case kDwgBody:
        return EntityKind::AcisSolid;
    case kDwgText:
        return EntityKind::Text;
    case kDwgMText:
        return EntityKind::MText;
    case kDwgHatch:
        return EntityKind::Hatch;
    case kDwgLeader:
        return EntityKind::Leader;
    case kDwgTolerance:
        return EntityKind::Tolerance;
    case kDwgMLine:
        return EntityKind::MLine;
    default:
        return type >= kDwgDimOrdinate && type <= kDwgDimDiameter ? EntityKind::Dimension
                                                                  : EntityKind::Other;
    }
}

// The entity kinds whose data is geometry alone, each read from r into e.

void readLine(Entity& e, DwgBitReader& r, bool r2000) {
    if (r2000) {
        bool zZero = r.B();
        e.p[0].x = r.RD();
        e.p[1].x = r.DD(e.p[0].x);
        e.p[0].y = r.RD();
        e.p[1].y = r.DD(e.p[0].y);
        if (!zZero) {
            e.p[0].z = r.RD();
            e.p[1].z = r.DD(e.p[0].z);
        }
    } else {
        e.p[0] = r.threeBD();
        e.p[1] = r.threeBD();
    }
    e.thickness = r.BT();
    e.extrusion = r.BE();
}

void readPoint(Entity& e, DwgBitReader& r) {
    e.p[0] = r.threeBD();
    r.BT();
    e.extrusion = r.BE();
}

void readCircleOrArc(Entity& e, DwgBitReader& r, bool arc) {
    e.p[0] = r.threeBD();
    e.radius = r.BD();
    e.thickness = r.BT();
    e.extrusion = r.BE();
    if (arc) {
        e.startAngle = r.BD() * kDegrees;
        e.endAngle = r.BD() * kDegrees;
    }
}

void readEllipse(Entity& e, DwgBitReader& r) {
    e.p[0] = r.threeBD();
    e.p[1] = r.threeBD();
    e.extrusion = r.threeBD();
    e.radius = r.BD();
    e.startAngle = r.BD();
    e.endAngle = r.BD();
}

void readSolidOrTrace(Entity& e, DwgBitReader& r) {
    e.thickness = r.BT();
    double elevation = r.BD();
    for (Point3& p : e.p) {
        p = r.twoRD();
        p.z = elevation;
    }
    e.extrusion = r.BE();
}

void read3dFace(Entity& e, DwgBitReader& r, bool r2000) {
    if (r2000) {
        bool noFlags = r.B();
        bool zZero = r.B();
        e.p[0].x = r.RD();
        e.p[0].y = r.RD();
        e.p[0].z = zZero ? 0.0 : r.RD();
        for (int i = 1; i < 4; ++i) {
            e.p[i].x = r.DD(e.p[i - 1].x);
            e.p[i].y = r.DD(e.p[i - 1].y);
            e.p[i].z = r.DD(e.p[i - 1].z);
        }
        e.flags = noFlags ? 0 : r.BS();
    } else {
        for (Point3& p : e.p) {
            p = r.threeBD();
        }
        e.flags = r.BS();
    }
}

void readLwPolyline(Entity& e, DwgBitReader& r, bool r2000) {
    int flags = static_cast<std::uint16_t>(r.BS());
    if (flags & 4) {
        e.startWidth = e.endWidth = r.BD();
    }
    if (flags & 8) {
        e.elevation = r.BD();
    }
    if (flags & 2) {
        e.thickness = r.BD();
    }
    if (flags & 1) {
        e.extrusion = r.threeBD();
    }
    std::size_t points = checkedCount(r.BL(), r, 2 * 2, "points");
    std::size_t bulges = (flags & 16) ? checkedCount(r.BL(), r, 2, "bulges") : 0;
    // R2010 on: vertex identifiers, which nothing here uses.
    std::size_t ids = (r.atLeast(DwgVersion::R2010) && (flags & 1024))
                          ? checkedCount(r.BL(), r, 2, "vertex identifiers")
                          : 0;
    std::size_t widths = (flags & 32) ? checkedCount(r.BL(), r, 2 * 2, "widths") : 0;
    e.flags = (flags & 512) ? kPolylineClosed : 0;
    e.vertices.resize(points);
    for (std::size_t i = 0; i < points; ++i) {
        Point3& p = e.vertices[i].p;
        if (r2000 && i > 0) {
            p.x = r.DD(e.vertices[i - 1].p.x);
            p.y = r.DD(e.vertices[i - 1].p.y);
        } else {
            p = r.twoRD();
        }
        p.z = e.elevation;
    }
    for (std::size_t i = 0; i < bulges; ++i) {
        double bulge = r.BD();
        if (i < points) {
            e.vertices[i].bulge = bulge;
        }
    }
    for (std::size_t i = 0; i < ids; ++i) {
        r.BL();
    }
    for (std::size_t i = 0; i < widths; ++i) {
        const double start = r.BD();
        const double end = r.BD();
        if (i < points) {
            e.vertices[i].startWidth = start;
            e.vertices[i].endWidth = end;
        }
    }
}

} // namespace

std::string DwgParser::typeName(const DwgObject& o) const {
    if (o.type >= kDwgFirstClass) {
        const DwgClass* c = file_.classFor(o.type);
        return c ? c->dxfName : std::string("ACAD_PROXY_ENTITY");
    }
    return fixedTypeName(o.type);
}

void DwgParser::readEntity(int block, DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                           const DwgEntityLinks& links) {
    // A class entity that is a lightweight polyline or a hatch reads as the fixed type.
    if (o.type >= kDwgFirstClass) {
        const std::string name = typeName(o);
        if (name == "LWPOLYLINE") {
            o.type = kDwgLwPolyline;
        } else if (name == "HATCH") {
            o.type = kDwgHatch;
        }
    }
    // Records that belong to a sequence or frame a block are no entities of the list.
    switch (o.type) {
    case kDwgAttrib:
    case kDwgBlock:
    case kDwgEndblk:
    case kDwgSeqend:
    case kDwgVertex2d:
    case kDwgVertex3d:
    case kDwgVertexMesh:
    case kDwgVertexPface:
    case kDwgVertexPfaceFace:
        return;
    default:
        break;
    }
    std::vector<Entity>& list = db_.blockRecords()[block].entities;
    list.emplace_back();
    Entity& e = list.back();
    e.kind = kindOf(o.type);
    const std::string name = typeName(o);
    if (o.type >= kDwgFirstClass) {
        if (name == "IMAGE" || name == "WIPEOUT") {
            e.kind = name == "IMAGE" ? EntityKind::Image : EntityKind::Wipeout;
        } else if (name == "MESH") {
            e.kind = EntityKind::Mesh;
        } else if (name == "ACAD_TABLE") {
            e.kind = EntityKind::Table;
        } else if (name == "MULTILEADER") {
            e.kind = EntityKind::MLeader;
        } else if (name == "HELIX") {
            e.kind = EntityKind::Helix;
        } else if (name == "ARC_DIMENSION") {
            // Drawn by its block, which the references of every dimension give.
            e.kind = EntityKind::Dimension;
        }
    }
    e.typeIndex = db_.typeIndexFor(name);
    readCommon(e, o, links);
    readEntityData(e, o, r, h);
}

void DwgParser::readCommon(Entity& e, const DwgObject& o, const DwgEntityLinks& links) {
    int color = o.color;
    if (color < -kColorByLayer || color > kColorByLayer) {
        color = kColorByLayer;
    }
    e.color = static_cast<std::int16_t>(color < 0 ? -color : color);
    e.invisible = o.invisible;
    e.lineWeight = static_cast<std::int16_t>(o.lineWeight);
    e.paperSpace = o.entMode == 1;
    e.layer = layerOf(links.layer);
}

void DwgParser::readEntityData(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h) {
    const bool r2000 = file_.version() >= DwgVersion::R2000;
    // The caller read the common references up to the layer.
    if (r2000) {
        skipOwnLinetypeAndPlotStyle(o, h);
    }
    switch (o.type) {
    case kDwgLine:
        readLine(e, r, r2000);
        return;
    case kDwgPoint:
        readPoint(e, r);
        return;
    case kDwgCircle:
    case kDwgArc:
        readCircleOrArc(e, r, o.type == kDwgArc);
        return;
    case kDwgEllipse:
        readEllipse(e, r);
        return;
    case kDwgRay:
    case kDwgXLine:
        // Its point and direction, as DXF's 10 and 11.
        e.p[0] = r.threeBD();
        e.p[1] = r.threeBD();
        return;
    case kDwgSolid:
    case kDwgTrace:
        readSolidOrTrace(e, r);
        return;
    case kDwgLeader:
        readLeader(e, o, r, h);
        return;
    case kDwgTolerance:
        readTolerance(e, r);
        return;
    case kDwgMLine:
        readMLine(e, r);
        return;
    case kDwg3dFace:
        read3dFace(e, r, r2000);
        return;
    case kDwgInsert:
    case kDwgMinsert:
        readInsert(e, o, r, h, r2000);
        return;
    case kDwgPolyline2d:
    case kDwgPolyline3d:
    case kDwgPolylinePface:
    case kDwgPolylineMesh:
        readPolyline(e, o, r, h);
        return;
    case kDwgLwPolyline:
        readLwPolyline(e, r, r2000);
        return;
    case kDwgSpline:
        readSplineRecord(e, r);
        return;
    case kDwgRegion:
    case kDwg3dSolid:
    case kDwgBody:
        readAcisData(e, o, r);
        return;
    case kDwgText:
        readText(e, r, r2000);
        readStyleRef(e, o, h);
        return;
    case kDwgMText:
        readMText(e, r);
        readStyleRef(e, o, h);
        return;
    case kDwgHatch:
        readHatch(e, r);
        return;
    default:
        if (e.kind == EntityKind::Image || e.kind == EntityKind::Wipeout) {
            readImageFrame(e, r);
            return;
        }
        if (e.kind == EntityKind::Mesh) {
            readMesh(e, r);
            return;
        }
        if (e.kind == EntityKind::Table) {
            readTable(e, o, r, h);
            return;
        }
        if (e.kind == EntityKind::Helix) {
            readHelixRecord(e, r);
            return;
        }
        if (e.kind == EntityKind::MLeader) {
            // Writers vary this record more than any other: one that does not read is
            // reported among the kinds left undrawn rather than costing the drawing.
            try {
                readMLeader(e, o, r, h);
            } catch (const DwgError&) {
                e.kind = EntityKind::Other;
                e.extra.reset();
            }
            return;
        }
        if (e.kind == EntityKind::Dimension) {
            h.H(); // dimension style
            linkBlock(e, ref(h, o));
        }
        return;
    }
}

void DwgParser::linkBlock(Entity& e, std::uint64_t blockHeader) {
    auto it = blocks_.find(blockHeader);
    if (it != blocks_.end()) {
        EntityExtra& x = e.ensureExtra();
        x.block = it->second;
        x.blockName = db_.blockRecords()[it->second].name;
    }
}

void DwgParser::readInsert(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h,
                           bool r2000) {
    EntityExtra& x = e.ensureExtra();
    e.p[0] = r.threeBD();
    if (r2000) {
        switch (r.BB()) {
        case 0:
            x.scale[0] = r.RD();
            x.scale[1] = r.DD(x.scale[0]);
            x.scale[2] = r.DD(x.scale[0]);
            break;
        case 1:
            x.scale[1] = r.DD(1.0);
            x.scale[2] = r.DD(1.0);
            break;
        case 2:
            x.scale[0] = x.scale[1] = x.scale[2] = r.RD();
            break;
        default:
            break;
        }
    } else {
        Point3 s = r.threeBD();
        x.scale[0] = s.x;
        x.scale[1] = s.y;
        x.scale[2] = s.z;
    }
    x.rotation = r.BD() * kDegrees;
    e.extrusion = r.threeBD();
    bool attribs = r.B();
    const std::int64_t owned = attribs && r2004() ? r.BL() : 0;
    if (o.type == kDwgMinsert) {
        x.columns = r.BS();
        x.rows = r.BS();
        x.columnSpacing = r.BD();
        x.rowSpacing = r.BD();
    }
    linkBlock(e, ref(h, o));
    if (attribs && r2004()) {
        readOwnedSequence(e, o, h, owned);
    } else if (attribs) {
        std::uint64_t first = ref(h, o);
        std::uint64_t last = ref(h, o);
        std::uint64_t seqend = ref(h, o);
        readSequence(e, first, last, seqend);
    }
}

void DwgParser::readPolyline(Entity& e, const DwgObject& o, DwgBitReader& r, DwgBitReader& h) {
    switch (o.type) {
    case kDwgPolyline2d:
        e.flags =
            static_cast<std::uint16_t>(r.BS()) & ~(kPolyline3d | kPolylineMesh | kPolylinePolyface);
        r.BS(); // curve type
        e.startWidth = r.BD();
        e.endWidth = r.BD();
        e.thickness = r.BT();
        e.elevation = r.BD();
        e.extrusion = r.BE();
        break;
    case kDwgPolyline3d:
        r.RC(); // spline flags
        e.flags = kPolyline3d | (r.RC() & kPolylineClosed);
        break;
    case kDwgPolylinePface:
        e.flags = kPolylinePolyface;
        e.meshM = static_cast<std::uint16_t>(r.BS());
        e.meshN = static_cast<std::uint16_t>(r.BS());
        break;
    default: // kDwgPolylineMesh
        e.flags = (static_cast<std::uint16_t>(r.BS()) & (kPolylineClosed | kPolylineMeshClosedN)) |
                  kPolylineMesh;
        r.BS(); // curve type
        e.meshM = static_cast<std::uint16_t>(r.BS());
        e.meshN = static_cast<std::uint16_t>(r.BS());
        if (r2004()) {
            r.BS(); // surface densities
            r.BS();
        }
        break;
    }
    // Its vertices and SEQEND.
    if (r2004()) {
        readOwnedSequence(e, o, h, r.BL());
        return;
    }
    std::uint64_t first = ref(h, o);
    std::uint64_t last = ref(h, o);
    std::uint64_t seqend = ref(h, o);
    readSequence(e, first, last, seqend);
}

void DwgParser::readAcisData(Entity& e, const DwgObject& o, DwgBitReader& r) {
    if (r.B()) {
        // From R2013 on the model data lie, in binary form, in the file's data storage
        // section rather than in the entity, found by the entity's handle.
        if (file_.version() >= DwgVersion::R2013) {
            EntityExtra& extra = e.ensureExtra();
            extra.satBinary = true;
            extra.handle = o.handle;
            if (const std::string* model = file_.binaryModel(o.handle)) {
                extra.satText = *model;
            } else if (!file_.dataStorageError().empty()) {
                extra.satNote = "the drawing's data storage section could not be read (" +
                                file_.dataStorageError() + ")";
            } else if (file_.hasOtherStorageRecord(o.handle)) {
                extra.satNote = "its record in the data storage section is not binary ACIS "
                                "data (a model spread over blob segments is not read)";
            }
        }
        return;
    }
    r.B();
    int format = r.BS();
    if (format == 2) {
        readBinaryAcisData(e, r);
        return;
    }
    if (format != 1) {
        e.ensureExtra().satBinary = true;
        e.extra->satNote =
            "its model data is in a form (" + std::to_string(format) + ") the reader does not know";
        return;
    }
    // The obfuscated text in blocks, each its length (BL) and bytes, up to a length of 0.
    std::string raw;
    std::string block;
    for (std::int32_t size = r.BL(); size != 0; size = r.BL()) {
        if (size < 0 || static_cast<std::size_t>(size) > r.remaining() / 8) {
            throw DwgError("the model data of a solid runs past its record");
        }
        r.bytes(static_cast<std::size_t>(size), block);
        raw += block;
    }
    // Blanks at line ends carry nothing and writers differ in them: they go.
    std::string text = acisTextFromDrawing(raw);
    std::string& sat = e.ensureExtra().satText;
    sat.reserve(text.size());
    for (char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            while (!sat.empty() && sat.back() == ' ') {
                sat.pop_back();
            }
        }
        sat.push_back(c);
    }
}

void DwgParser::readBinaryAcisData(Entity& e, DwgBitReader& r) {
    // Before R2013 the binary model (SAB) follows in the record itself, its length unsaid:
    // it runs to its terminator record, after which the record goes on with the solid's
    // wireframe and silhouettes, which are not needed.
    EntityExtra& extra = e.ensureExtra();
    extra.satBinary = true;
    std::string data;
    r.bytes(r.remaining() / 8, data);
    if (!SabReader::isSab(data)) {
        extra.satNote = "its record holds no binary ACIS data where the model should begin";
        return;
    }
    // The terminator as one name or, as writers of this data put it, as name parts: each part
    // a tag (0x0E, the last 0x0D) and its 8-bit length before its letters.
    static const std::vector<std::string> kTerminators = [] {
        const std::vector<std::vector<std::string_view>> names = {{"End-of-ACIS-data"},
                                                                  {"End-of-ASM-data"},
                                                                  {"End", "of", "ACIS", "data"},
                                                                  {"End", "of", "ASM", "data"}};
        std::vector<std::string> bytes;
        for (const auto& parts : names) {
            std::string& t = bytes.emplace_back();
            for (std::size_t i = 0; i < parts.size(); ++i) {
                t += static_cast<char>(i + 1 == parts.size() ? 0x0D : 0x0E);
                t += static_cast<char>(parts[i].size());
                t += parts[i];
            }
        }
        return bytes;
    }();
    std::size_t end = std::string::npos;
    for (const std::string& terminator : kTerminators) {
        const std::size_t at = data.find(terminator);
        if (at != std::string::npos && (end == std::string::npos || at < end)) {
            end = at + terminator.size();
        }
    }
    if (end == std::string::npos) {
        extra.satNote = "the binary ACIS data in its record has no terminator (cut short)";
        return;
    }
    data.resize(end);
    extra.satText = std::move(data);
}

} // namespace cadkit
