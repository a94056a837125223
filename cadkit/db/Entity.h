// One drawing entity as the database holds it: its kind and type name, layer, colour and
// visibility, and the geometry the vectoriser needs, in the entity's own coordinates (world
// coordinates or its OCS, as each kind's comment says).
#pragma once

#include "cadkit/db/Geometry.h"
#include "cadkit/db/Hatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cadkit {

// Colour numbers as the file stores them: 0 is BYBLOCK, 1 to 255 an index of the 256-entry
// colour table, 256 BYLAYER. The vectoriser resolves the first and the last. A negative number
// on an entity counts as its magnitude, any other number outside 0..256 as BYLAYER; true colours
// (group 420) are not kept, the index stands.
inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;
inline constexpr int kColorWhite = 7;

// Lineweights as the file stores them (group 370): hundredths of a millimetre from 0 to 211, or
// one of the three rules below. Anything else read from a file counts as BYLAYER.
inline constexpr int kLineWeightByLayer = -1;
inline constexpr int kLineWeightByBlock = -2;
inline constexpr int kLineWeightDefault = -3;
inline constexpr int kMaxLineWeight = 211;
// The rule or weight of a group 370 value as an entity or layer keeps it.
int lineWeightFromFile(long long value);
// The weight of a DWG lineweight index (the standard weights 0 to 23, then 29 BYLAYER,
// 30 BYBLOCK, 31 DEFAULT); other indexes count as BYLAYER.
int lineWeightFromDwgIndex(int index);

// The kinds the vectoriser treats apart; every other type (ATTDEF, ...) is Other and draws
// nothing, but keeps its type name for the counts.
enum class EntityKind : std::uint8_t {
    Other,
    Line,       // p[0] to p[1], world coordinates
    Point,      // draws nothing
    Circle,     // centre p[0] (OCS), radius
    Arc,        // centre p[0] (OCS), radius, startAngle to endAngle counter-clockwise, degrees
    Ellipse,    // centre p[0], major axis end p[1] relative to the centre (world), ratio,
                // startAngle to endAngle as parameters in radians
    LwPolyline, // vertices in OCS with bulges, z = elevation; flags bit 1 closed
    Polyline,   // 2D or 3D polyline, polyface or polygon mesh; see the flag constants below
    Face3d,     // corners p[0..3], world coordinates
    Solid,      // corners p[0..3] in OCS, drawn in the order 1, 2, 4, 3
    Trace,      // as Solid
    Spline,     // control points in vertices, knots, weights, degree; fit points; world
    Dimension,  // draws its block (blockName) untransformed
    Insert,     // blockName at p[0] (OCS) with scale, rotation and the MINSERT grid
    XLine,      // through p[0] along p[1] both ways, world coordinates
    Ray,        // from p[0] along p[1], world coordinates
    Viewport,   // draws nothing
    Image,      // IMAGE: its frame; p[0] its lower-left corner, p[1] and p[2] one pixel's
                // u and v vectors, p[3] its size in pixels (world); extra->clip its clip
    Ole,        // draws nothing
    AcisSolid,  // REGION, 3DSOLID, BODY: the solid model in extra->satText (world coordinates)
    Text,       // TEXT: extra->text at p[0] (OCS), or at the alignment point p[1] when aligned
    MText,      // MTEXT: extra->text at p[0] (world), x direction p[1] when given
    Hatch,      // HATCH: extra->hatch in its OCS at the elevation
    Wipeout,    // WIPEOUT: as IMAGE
    Leader,     // LEADER: vertices (world), arrowhead at the first when flags bit 1 (71 = 1),
                // as long as extra->textHeight (40) when it is given
    MLine,      // MLINE: vertices (world) with extra->miters and extra->elementOffsets;
                // flags bit 2 closed
    Mesh,       // MESH: vertices (world), extra->meshFaces
    Tolerance,  // TOLERANCE: extra->text at p[0] along p[1] (world)
    MLeader,    // MULTILEADER: extra->leaderLines, arrowSize, its MTEXT content in the text
                // fields (at p[0] along p[1], world) or its block content (blockName, p[2]
                // its position, scale, rotation)
    Table,      // ACAD_TABLE: its anonymous block (blockName) at p[0] along p[1], world
    Helix,      // HELIX: axis base point p[0], start point p[1], axis direction p[2] (world),
                // radius at the top, extra->helixTurns, helixTurnHeight, helixRightHanded
};

// POLYLINE flags (group 70).
inline constexpr int kPolylineClosed = 1;       // closed; for a mesh: closed in M
inline constexpr int kPolyline3d = 8;           // 3D polyline: vertices in world coordinates
inline constexpr int kPolylineMesh = 16;        // M x N polygon mesh
inline constexpr int kPolylineMeshClosedN = 32; // mesh closed in N
inline constexpr int kPolylinePolyface = 64;    // polyface mesh
// VERTEX flags (group 70).
inline constexpr int kVertexSplineFrame = 16;    // spline frame control point: not drawn
inline constexpr int kVertexPolyfaceVertex = 64; // with 128: a polyface vertex, else a face record
inline constexpr int kVertexPolyface = 128;
// SPLINE flags (group 70).
inline constexpr int kSplineClosed = 1;
inline constexpr int kSplinePeriodic = 2;

struct Vertex {
    Point3 p;
    double bulge = 0.0;
    // Widths of the segment from this vertex (40, 41); negative: the polyline's own.
    double startWidth = -1.0;
    double endWidth = -1.0;
    int flags = 0;
    // A polyface face record: 1-based vertex numbers of its corners (71 to 74); a negative
    // number hides the edge that starts at that corner, 0 means no corner.
    int index[4] = {0, 0, 0, 0};
};

struct Entity;

// The fields only INSERT, DIMENSION, SPLINE, the solids, texts and hatches have, kept apart so
// the many lines, arcs and faces of a drawing stay small.
struct EntityExtra {
    // INSERT, DIMENSION: the block by name; block is its index once the file is read (-1: none).
    std::string blockName;
    int block = -1;
    double scale[3] = {1.0, 1.0, 1.0};
    double rotation = 0.0; // degrees
    int columns = 1;       // MINSERT grid (70, 71) and spacing (44, 45)
    int rows = 1;
    double columnSpacing = 0.0;
    double rowSpacing = 0.0;

    // SPLINE: degree (71), knots (40), weights (41, none when all are 1), fit points (11); the
    // control points are the entity's vertices.
    int degree = 0;
    std::vector<double> knots;
    std::vector<double> weights;
    std::vector<Point3> fitPoints;
    // The tangents at the first and last fit point (12, 13); zero: none given.
    Point3 startTangent;
    Point3 endTangent;

    // HELIX: its turns (41), the rise of one turn along the axis (42), and whether it turns
    // counter-clockwise about its axis seen from the axis's tip (290 = 1).
    double helixTurns = 0.0;
    double helixTurnHeight = 0.0;
    bool helixRightHanded = true;

    // REGION, 3DSOLID, BODY: the solid model as SAT text, already freed of the drawing file's
    // character obfuscation (cadkit/sat/AcisText.h), or as binary ACIS (SAB) bytes, which
    // SatReader::read reads alike. satBinary is set when the file keeps the model as binary
    // data (newer files); satText is empty then when that data was not found.
    std::string satText;
    bool satBinary = false;
    std::uint64_t handle = 0; // the entity's handle (group 5), which binary data is found by
    // Why the reader has no model for the solid where it can say more than that it is missing
    // (a damaged data storage section); empty otherwise.
    std::string satNote;
    int satBody = -1; // the body of satText this entity is (read from a SAT file); -1: all

    // TEXT and MTEXT: the text as the file has it (UTF-8, its codes still in it), its height,
    // width factor (41; MTEXT: none), oblique angle (51, degrees), rotation above; TEXT's
    // horizontal (72) and vertical (73) alignment, MTEXT's attachment point (71, 1 to 9) in
    // hAlign; whether p[1] was given (TEXT alignment point, MTEXT x direction).
    std::string text;
    double textHeight = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0;
    int hAlign = 0;
    int vAlign = 0;
    bool secondPointGiven = false;
    // MTEXT: the reference rectangle's width (41) its lines wrap at; 0 or less: no wrapping.
    double boxWidth = 0.0;
    // TEXT, MTEXT, ATTRIB: the text style, an index into Database::textStyles() (-1: none).
    int style = -1;

    // INSERT: its visible and invisible attributes (ATTRIB records) as Text entities of type
    // "ATTRIB", in world coordinates like the INSERT itself (not in the block's); an
    // invisible one (flag 1) is marked invisible.
    std::vector<Entity> attribs;

    // HATCH.
    Hatch hatch;

    // IMAGE and WIPEOUT: the clip boundary (14) in pixel coordinates, the pixel (0, 0) centred
    // on (0, 0) and v counted down the image; two corners of a rectangle (clipType 1) or a
    // polygon's corners (clipType 2). None: the whole image.
    std::vector<Point3> clip;
    int clipType = 0;

    // MULTILEADER: each leader line from its arrowhead on (world), its landing last; the
    // arrowhead's length along the line.
    std::vector<std::vector<Point3>> leaderLines;
    double arrowSize = 0.0;
    bool blockContent = false;     // MULTILEADER: its content is a block, not a text
    std::uint64_t blockHandle = 0; // MULTILEADER: its block's record by handle, until resolved

    // MLINE: per vertex the miter direction (13) and, for each of the style's elements, its
    // offset along the miter (the first 41 of the element): vertex-major, elementCount each.
    std::vector<Point3> miters;
    std::vector<double> elementOffsets;
    int elementCount = 0;

    // MESH: its level-0 faces, each as its corner count followed by that many vertex indices
    // (0-based into the entity's vertices), as the file lists them (group 90 after 93).
    std::vector<std::int32_t> meshFaces;
};

struct Entity {
    EntityKind kind = EntityKind::Other;
    std::uint16_t typeIndex = 0; // into Database::typeNames()
    std::int16_t color = kColorByLayer;
    std::int16_t lineWeight = kLineWeightByLayer; // group 370
    bool invisible = false;                       // group 60 = 1
    bool paperSpace = false;                      // group 67 = 1
    int layer = 0;                                // index into Database::layers()
    int flags = 0;                                // group 70 of the kinds that have one

    Point3 p[4];
    Point3 extrusion = kWorldZ;
    double radius = 0.0;     // CIRCLE, ARC; ELLIPSE ratio of minor to major axis
    double startAngle = 0.0; // ARC degrees, ELLIPSE parameter
    double endAngle = 0.0;
    double elevation = 0.0; // LWPOLYLINE 38, 2D POLYLINE z of group 30
    // LINE, CIRCLE, ARC, SOLID, TRACE, 2D POLYLINE, LWPOLYLINE: the extent along the extrusion
    // direction (39), and for polylines the widths of segments whose vertex gives none
    // (POLYLINE 40, 41; LWPOLYLINE 43 for both).
    double thickness = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;

    int meshM = 0; // POLYLINE 71, 72: mesh size, or polyface vertex and face counts
    int meshN = 0;

    std::vector<Vertex> vertices; // polyline vertices, spline control points

    // Records of the file that belong to this entity: VERTEX and ATTRIB records, and whether a
    // SEQEND closed the sequence. Kept so counts match the file's own record counts.
    std::uint32_t vertexRecords = 0;
    std::uint32_t attribRecords = 0;
    bool seqEnd = false;

    // INSERT, DIMENSION, SPLINE and solid fields; none for the other kinds.
    std::unique_ptr<EntityExtra> extra;
    EntityExtra& ensureExtra() {
        if (!extra) {
            extra = std::make_unique<EntityExtra>();
        }
        return *extra;
    }
};

} // namespace cadkit
