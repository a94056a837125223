// The groups of one entity, by kind, and the VERTEX, ATTRIB and SEQEND records of a sequence.
#include "cadkit/dxf/DxfParser.h"

#include "cadkit/sat/AcisText.h"

#include <string>
#include <string_view>

namespace cadkit {

namespace {

struct KindName {
    std::string_view name;
    EntityKind kind;
};

constexpr KindName kKinds[] = {
    {"LINE", EntityKind::Line},
    {"POINT", EntityKind::Point},
    {"CIRCLE", EntityKind::Circle},
    {"ARC", EntityKind::Arc},
    {"ELLIPSE", EntityKind::Ellipse},
    {"LWPOLYLINE", EntityKind::LwPolyline},
    {"POLYLINE", EntityKind::Polyline},
    {"3DFACE", EntityKind::Face3d},
    {"SOLID", EntityKind::Solid},
    {"TRACE", EntityKind::Trace},
    {"SPLINE", EntityKind::Spline},
    {"DIMENSION", EntityKind::Dimension},
    {"INSERT", EntityKind::Insert},
    {"XLINE", EntityKind::XLine},
    {"RAY", EntityKind::Ray},
    {"VIEWPORT", EntityKind::Viewport},
    {"IMAGE", EntityKind::Image},
    {"OLE2FRAME", EntityKind::Ole},
    {"OLEFRAME", EntityKind::Ole},
    {"3DSOLID", EntityKind::AcisSolid},
    {"REGION", EntityKind::AcisSolid},
    {"BODY", EntityKind::AcisSolid},
    {"TEXT", EntityKind::Text},
    {"MTEXT", EntityKind::MText},
    {"HATCH", EntityKind::Hatch},
    {"WIPEOUT", EntityKind::Wipeout},
    {"LEADER", EntityKind::Leader},
    {"MLINE", EntityKind::MLine},
    {"MESH", EntityKind::Mesh},
    {"TOLERANCE", EntityKind::Tolerance},
    {"MULTILEADER", EntityKind::MLeader},
    {"MLEADER", EntityKind::MLeader},
    {"ACAD_TABLE", EntityKind::Table},
    {"ARC_DIMENSION", EntityKind::Dimension},
    {"HELIX", EntityKind::Helix},
};

EntityKind kindOf(std::string_view type) {
    for (const KindName& k : kKinds) {
        if (k.name == type) {
            return k.kind;
        }
    }
    return EntityKind::Other;
}

// Ends the last line of a solid's model data. Writers differ in the blanks they leave at line
// ends (the same drawing as ASCII and binary DXF); they carry nothing, so they go.
void endSatLine(std::string& lines) {
    while (!lines.empty() && lines.back() == ' ') {
        lines.pop_back();
    }
    lines.push_back('\n');
}

bool hasCorners(EntityKind k) {
    return k == EntityKind::Face3d || k == EntityKind::Solid || k == EntityKind::Trace;
}

} // namespace

int DxfParser::layerIndex(std::string_view rawName) {
    rawName = DxfTokenizer::trimmed(rawName);
    // Entities mostly come in runs on one layer: the last name read is kept to skip the look-up.
    if (lastLayer_ >= 0 && rawName == lastLayerRaw_) {
        return lastLayer_;
    }
    lastLayerRaw_ = rawName;
    lastLayer_ = db_.layerFor(rawName.empty() ? std::string("0") : decoder_.decode(rawName));
    return lastLayer_;
}

void DxfParser::readEntity(int block, bool entitiesSection) {
    std::string_view type = name();
    // The entity is built where it will stay (entities of the ENTITIES section in model space
    // until group 67 says otherwise; those of no block in a scratch entity), so a large drawing
    // is not copied entity by entity.
    std::vector<Entity>* list = nullptr;
    if (entitiesSection) {
        block = Database::kModelSpace;
    }
    if (block >= 0) {
        list = &db_.blockRecords()[block].entities;
        list->emplace_back();
    } else {
        scratch_ = Entity{};
    }
    Entity& e = list ? list->back() : scratch_;
    e.typeIndex = db_.typeIndexFor(type);
    e.kind = kindOf(type);
    db_.countObject();
    if (e.kind == EntityKind::Hatch) {
        readHatchGroups(e);
    } else if (e.kind == EntityKind::MLine) {
        readMLineGroups(e);
    } else if (e.kind == EntityKind::Mesh) {
        readMeshGroups(e);
    } else if (e.kind == EntityKind::MLeader) {
        readMLeaderGroups(e);
    } else {
        readEntityGroups(e, type);
    }

    // A POLYLINE owns the VERTEX records that follow it and the SEQEND that closes them; an
    // INSERT owns its ATTRIB records and, after at least one, their SEQEND.
    const bool polyline = e.kind == EntityKind::Polyline;
    if (polyline || e.kind == EntityKind::Insert) {
        const std::string_view member = polyline ? "VERTEX" : "ATTRIB";
        while (next()) {
            std::string_view record = tag_.code == 0 ? name() : std::string_view{};
            if (record == member) {
                db_.countObject();
                if (polyline) {
                    readVertex(e);
                } else {
                    readAttrib(e);
                }
                continue;
            }
            if (record == "SEQEND" && (polyline || e.attribRecords > 0)) {
                db_.countObject();
                e.seqEnd = true;
                skipRecord();
            } else {
                pushBack();
            }
            break;
        }
    }

    if (entitiesSection && e.paperSpace) {
        db_.blockRecords()[Database::kPaperSpace].entities.push_back(std::move(e));
        list->pop_back();
    }
}

bool DxfParser::readCommonGroup(Entity& e) {
    switch (tag_.code) {
    case 8:
        e.layer = layerIndex(tokens_.text(tag_));
        return true;
    case 62: {
        // A negative number (the layer-off form of the table) counts as its magnitude;
        // anything outside the colour numbers as BYLAYER.
        std::int64_t c = tokens_.integer(tag_);
        if (c < -kColorByLayer || c > kColorByLayer) {
            c = kColorByLayer;
        }
        e.color = static_cast<std::int16_t>(c < 0 ? -c : c);
        return true;
    }
    case 60:
        e.invisible = tokens_.integer(tag_) == 1;
        return true;
    case 370:
        e.lineWeight = static_cast<std::int16_t>(lineWeightFromFile(tokens_.integer(tag_)));
        return true;
    case 67:
        e.paperSpace = tokens_.integer(tag_) == 1;
        return true;
    case 210:
        e.extrusion.x = tokens_.real(tag_);
        return true;
    case 220:
        e.extrusion.y = tokens_.real(tag_);
        return true;
    case 230:
        e.extrusion.z = tokens_.real(tag_);
        return true;
    default:
        return false;
    }
}

void DxfParser::readAttrib(Entity& insert) {
    ++insert.attribRecords;
    Entity& a = insert.ensureExtra().attribs.emplace_back();
    a.kind = EntityKind::Text;
    a.typeIndex = db_.typeIndexFor("ATTRIB");
    readEntityGroups(a, "ATTRIB");
}

void DxfParser::readEntityGroups(Entity& e, std::string_view type) {
    bool cornerGiven[4] = {false, false, false, false};
    const EntityKind kind = e.kind;
    const bool attrib = type == "ATTRIB";
    std::string satLines; // a solid's model data as the file has it, one line per group 1
    bool helixGroups = false;
    while (nextInRecord()) {
        const int code = tag_.code;
        if (code >= 1000) {
            continue; // extended data
        }
        if (code == 101) {
            skipRecord(); // an embedded object (newer ATTRIBs): its groups are not this one's
            break;
        }
        if (readCommonGroup(e)) {
            continue;
        }
        if (code == 39 &&
            (kind == EntityKind::Line || kind == EntityKind::Circle || kind == EntityKind::Arc ||
             kind == EntityKind::Solid || kind == EntityKind::Trace)) {
            e.thickness = tokens_.real(tag_);
            continue;
        }

        if (readAnnotationGroup(e, code)) {
            continue;
        }
        // A HELIX holds a spline's groups, then from its own subclass marker on its own.
        if (kind == EntityKind::Helix && code == 100) {
            helixGroups = DxfTokenizer::trimmed(tokens_.text(tag_)) == "AcDbHelix";
            continue;
        }
        if (helixGroups) {
            readHelixGroup(e, code);
            continue;
        }
        switch (kind) {
        case EntityKind::LwPolyline:
            if (code == 10) {
                e.vertices.emplace_back();
                e.vertices.back().p.x = tokens_.real(tag_);
            } else if (code == 20 && !e.vertices.empty()) {
                e.vertices.back().p.y = tokens_.real(tag_);
            } else if (code == 42 && !e.vertices.empty()) {
                e.vertices.back().bulge = tokens_.real(tag_);
            } else if ((code == 40 || code == 41) && !e.vertices.empty()) {
                (code == 40 ? e.vertices.back().startWidth : e.vertices.back().endWidth) =
                    tokens_.real(tag_);
            } else if (code == 43) {
                e.startWidth = e.endWidth = tokens_.real(tag_);
            } else if (code == 38) {
                e.elevation = tokens_.real(tag_);
            } else if (code == 39) {
                e.thickness = tokens_.real(tag_);
            } else if (code == 70) {
                e.flags = static_cast<int>(tokens_.integer(tag_));
            }
            continue;
        case EntityKind::Spline:
        case EntityKind::Helix:
            if (code == 10) {
                e.vertices.emplace_back();
                e.vertices.back().p.x = tokens_.real(tag_);
            } else if (code == 20 && !e.vertices.empty()) {
                e.vertices.back().p.y = tokens_.real(tag_);
            } else if (code == 30 && !e.vertices.empty()) {
                e.vertices.back().p.z = tokens_.real(tag_);
            } else if (code == 11) {
                e.ensureExtra().fitPoints.push_back({tokens_.real(tag_), 0.0, 0.0});
            } else if (code == 21 && e.extra && !e.extra->fitPoints.empty()) {
                e.extra->fitPoints.back().y = tokens_.real(tag_);
            } else if (code == 31 && e.extra && !e.extra->fitPoints.empty()) {
                e.extra->fitPoints.back().z = tokens_.real(tag_);
            } else if (code == 12 || code == 22 || code == 32 || code == 13 || code == 23 ||
                       code == 33) {
                Point3& t =
                    code % 10 == 2 ? e.ensureExtra().startTangent : e.ensureExtra().endTangent;
                (code < 20 ? t.x : code < 30 ? t.y : t.z) = tokens_.real(tag_);
            } else if (code == 40) {
                e.ensureExtra().knots.push_back(tokens_.real(tag_));
            } else if (code == 41) {
                e.ensureExtra().weights.push_back(tokens_.real(tag_));
            } else if (code == 70) {
                e.flags = static_cast<int>(tokens_.integer(tag_));
            } else if (code == 71) {
                e.ensureExtra().degree = static_cast<int>(tokens_.integer(tag_));
            }
            continue;
        case EntityKind::Insert:
        case EntityKind::Dimension:
            switch (code) {
            case 2:
                e.ensureExtra().blockName = decoder_.decode(name());
                continue;
            case 41:
            case 42:
            case 43:
                if (kind == EntityKind::Insert) {
                    e.ensureExtra().scale[code - 41] = tokens_.real(tag_);
                }
                continue;
            case 50:
                e.ensureExtra().rotation = tokens_.real(tag_);
                continue;
            case 70:
                if (kind == EntityKind::Insert) {
                    e.ensureExtra().columns = static_cast<int>(tokens_.integer(tag_));
                }
                continue;
            case 71:
                e.ensureExtra().rows = static_cast<int>(tokens_.integer(tag_));
                continue;
            case 44:
                e.ensureExtra().columnSpacing = tokens_.real(tag_);
                continue;
            case 45:
                e.ensureExtra().rowSpacing = tokens_.real(tag_);
                continue;
            default:
                break;
            }
            break;
        case EntityKind::Polyline:
            if (code == 70) {
                e.flags = static_cast<int>(tokens_.integer(tag_));
            } else if (code == 71) {
                e.meshM = static_cast<int>(tokens_.integer(tag_));
            } else if (code == 72) {
                e.meshN = static_cast<int>(tokens_.integer(tag_));
            } else if (code == 30) {
                e.elevation = tokens_.real(tag_);
            } else if (code == 39) {
                e.thickness = tokens_.real(tag_);
            } else if (code == 40 || code == 41) {
                (code == 40 ? e.startWidth : e.endWidth) = tokens_.real(tag_);
            }
            continue;
        case EntityKind::Circle:
        case EntityKind::Arc:
        case EntityKind::Ellipse:
            if (code == 40) {
                e.radius = tokens_.real(tag_);
                continue;
            }
            if ((kind == EntityKind::Arc && (code == 50 || code == 51)) ||
                (kind == EntityKind::Ellipse && (code == 41 || code == 42))) {
                (code == 50 || code == 41 ? e.startAngle : e.endAngle) = tokens_.real(tag_);
                continue;
            }
            break;
        case EntityKind::AcisSolid:
            // Group 1 starts a line, group 3 continues it (lines longer than a group holds);
            // group 2, the handle of binary model data kept elsewhere, only newer files have.
            if (code == 1 || code == 3) {
                if (code == 1 && !satLines.empty()) {
                    endSatLine(satLines);
                }
                std::string_view raw = tokens_.text(tag_);
                satLines += tokens_.isBinary() ? std::string(raw) : undoDxfCaretEscapes(raw);
            } else if (code == 2) {
                e.ensureExtra().satBinary = true;
            } else if (code == 5) {
                e.ensureExtra().handle = parseHandle(tokens_.text(tag_));
            }
            continue;
        case EntityKind::Text:
        case EntityKind::MText:
            if (readTextGroup(e, code, attrib)) {
                continue;
            }
            break;
        case EntityKind::Face3d:
        case EntityKind::Solid:
        case EntityKind::Trace:
            if (code == 70) {
                e.flags = static_cast<int>(tokens_.integer(tag_));
                continue;
            }
            break;
        default:
            break;
        }

        // Points: 10 to 13 and their 20s and 30s.
        if (code >= 10 && code <= 33 && code % 10 <= 3 && kind != EntityKind::Dimension &&
            kind != EntityKind::Other) {
            int index = code % 10;
            double v = tokens_.real(tag_);
            Point3& p = e.p[index];
            (code < 20 ? p.x : code < 30 ? p.y : p.z) = v;
            cornerGiven[index] = true;
        }
    }
    if (kind == EntityKind::AcisSolid && !satLines.empty()) {
        endSatLine(satLines);
        EntityExtra& extra = e.ensureExtra();
        extra.satText = acisTextFromDrawing(satLines);
        extra.satBinary = false;
    }
    // A fourth corner left out repeats the third.
    if (hasCorners(kind) && !cornerGiven[3]) {
        e.p[3] = e.p[2];
    }
}

bool DxfParser::readTextGroup(Entity& e, int code, bool attrib) {
    EntityExtra& x = e.ensureExtra();
    const bool mtext = e.kind == EntityKind::MText;
    if (attrib) {
        // An ATTRIB's flags (1: invisible), field length and vertical alignment.
        switch (code) {
        case 70:
            e.invisible = e.invisible || (tokens_.integer(tag_) & 1) != 0;
            return true;
        case 73:
            return true;
        case 74:
            x.vAlign = static_cast<int>(tokens_.integer(tag_));
            return true;
        default:
            break;
        }
    }
    switch (code) {
    case 1:
    case 3:
        // MTEXT gives its text in pieces of 250 characters: groups 3, then the last in 1.
        x.text += decoder_.decode(tokens_.text(tag_));
        return true;
    case 11:
        x.secondPointGiven = true;
        return false; // the point itself with the others
    case 40:
        x.textHeight = tokens_.real(tag_);
        return true;
    case 41:
        (mtext ? x.boxWidth : x.widthFactor) = tokens_.real(tag_);
        return true;
    case 50:
        x.rotation = tokens_.real(tag_);
        return true;
    case 51:
        x.oblique = tokens_.real(tag_);
        return true;
    case 71:
        if (mtext) {
            x.hAlign = static_cast<int>(tokens_.integer(tag_));
        }
        return true;
    case 72:
        if (!mtext) {
            x.hAlign = static_cast<int>(tokens_.integer(tag_));
        }
        return true;
    case 73:
        if (!mtext) {
            x.vAlign = static_cast<int>(tokens_.integer(tag_));
        }
        return true;
    case 7:
        x.style = db_.findTextStyle(decoder_.decode(name()));
        return true;
    default:
        return false;
    }
}

void DxfParser::readVertex(Entity& owner) {
    Vertex v;
    while (nextInRecord()) {
        const int code = tag_.code;
        switch (code) {
        case 10:
            v.p.x = tokens_.real(tag_);
            break;
        case 20:
            v.p.y = tokens_.real(tag_);
            break;
        case 30:
            v.p.z = tokens_.real(tag_);
            break;
        case 42:
            v.bulge = tokens_.real(tag_);
            break;
        case 40:
            v.startWidth = tokens_.real(tag_);
            break;
        case 41:
            v.endWidth = tokens_.real(tag_);
            break;
        case 70:
            v.flags = static_cast<int>(tokens_.integer(tag_));
            break;
        case 71:
        case 72:
        case 73:
        case 74:
            v.index[code - 71] = static_cast<int>(tokens_.integer(tag_));
            break;
        default:
            break;
        }
    }
    owner.vertices.push_back(v);
    ++owner.vertexRecords;
}

void DxfParser::readHelixGroup(Entity& e, int code) {
    EntityExtra& x = e.ensureExtra();
    switch (code) {
    case 10:
    case 11:
    case 12:
        e.p[code - 10].x = tokens_.real(tag_);
        return;
    case 20:
    case 21:
    case 22:
        e.p[code - 20].y = tokens_.real(tag_);
        return;
    case 30:
    case 31:
    case 32:
        e.p[code - 30].z = tokens_.real(tag_);
        return;
    case 40:
        e.radius = tokens_.real(tag_);
        return;
    case 41:
        x.helixTurns = tokens_.real(tag_);
        return;
    case 42:
        x.helixTurnHeight = tokens_.real(tag_);
        return;
    case 290:
        x.helixRightHanded = tokens_.integer(tag_) != 0;
        return;
    default:
        return;
    }
}

} // namespace cadkit
