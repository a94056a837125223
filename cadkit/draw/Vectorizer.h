// The vectoriser: draws a block record's entities, with layers and colours resolved and nested
// inserts expanded, into the vector takers of the viewports it is given.
//
// Per entity, in block order: entityBegins (every entity whose layer is not frozen, drawn or
// not), then, before its first primitive only, colorChanges when its resolved colour differs
// from the last one reported in this draw call (the first primitive of a draw call always
// reports its colour), then its polylines and faces. An INSERT reports itself and then, for each
// MINSERT copy in row order, each entity of its block in turn; a DIMENSION likewise reports its
// block's entities, drawn without a transform (dimension blocks hold world coordinates).
//
// Decisions the callers leave to the kit:
// - Layers: an entity on layer "0" inside a block takes the layer of the INSERT or DIMENSION
//   that draws it; an entity whose layer (so taken) is frozen is skipped with everything it
//   would draw, with no notice. Layers that are off are drawn: the taker decides.
// - Colours: BYLAYER is the colour of the entity's layer as above; BYBLOCK the resolved colour
//   of the INSERT or DIMENSION that draws it, 7 (white) at the top; so every reported colour
//   is 1 to 255.
// - Invisible entities (group 60 = 1) get their notice with visible = false and nothing more,
//   the entities of an invisible INSERT no notice at all.
// - Inserts: the block is placed by OCS(extrusion) · move(insertion point) · rotate(rotation)
//   · move(column · column spacing, row · row spacing) · scale(x, y, z) · move(−base point),
//   composed with the transform of the INSERT that draws it. An INSERT whose block is already
//   being drawn further out (a block that inserts itself, directly or through others) draws
//   nothing, nor does one more than kMaxInsertDepth levels deep (counted in omissions(), with
//   the blocks it lay in). What the block copies of one draw call draw is held to a budget
//   of kMaxExpansionOutput: each block copy (a DIMENSION or one MINSERT copy) counts 1, each
//   entity drawn inside one 1, and each point of its polylines and corner of its faces 1; a
//   primitive that would pass the budget is not drawn, nor is anything inside a block copy
//   after it (truncated()). So a small drawing that asks for millions of copies of a large
//   block costs what the budget holds, while the entities of the block drawn itself are
//   never cut. MINSERT rows and columns count 1 to 32767. Unknown blocks draw nothing.
// - Curves follow the database's facet resolution (see Tessellation.h). The thickness of LINE,
//   CIRCLE, ARC, 2D polylines, SOLID and TRACE extrudes them along their extrusion
//   direction (unfilled quads, the outline again at the top); 2D polyline segments with a
//   width are bands of filled quads (the width going from start to end along each segment,
//   bulges followed) in place of the centre line.
// - The option is kept for the caller and changes nothing drawn; the drawing mode changes only
//   how solids draw (below).
//
// What each kind draws (points in output coordinates):
// - LINE: an open polyline of its two points.
// - CIRCLE: a closed polyline of N points (N as Tessellation.h sets it), first at angle 0 of
//   its OCS. ARC: an open polyline counter-clockwise from start to end angle; equal angles make
//   a full turn. ELLIPSE: likewise by its parameters, closed when it is whole; a zero axis or
//   radius draws nothing.
// - LWPOLYLINE and 2D POLYLINE: one polyline through the vertices at the elevation in the OCS,
//   each bulge as an arc, closed when flag 1 is set (a bulge on the last vertex adds the
//   closing arc's points); spline frame control points are left out, curve-fit and spline-fit
//   vertices drawn as they are. 3D POLYLINE: straight through its vertices.
// - Polyface mesh: one face per face record, over the corners it names (a negative number
//   hides an edge, the face is still drawn; numbers out of range are dropped); a record left
//   with two corners gives a polyline. Polygon mesh M x N: a four-corner face per cell of its
//   first M x N vertices, (M-1)(N-1) cells, a row or column more when closed in M (flag 1) or
//   N (flag 32); a smoothed surface is not evaluated again; fewer vertices than M x N draw
//   nothing.
// - 3DFACE: one face of 4 corners, 3 when the fourth repeats the third. SOLID and TRACE: the
//   corners in the order 1, 2, 4, 3 (3 corners when the fourth repeats the third), filled as
//   $FILLMODE says.
// - SPLINE: the NURBS curve (weights when there is one per control point) within the chord
//   tolerance of Tessellation.h, open, closed or periodic (a periodic one that lists each
//   control point once, with one knot more, wraps round); when the knots do not fit the
//   control points, the cubic through the fit points (with their end tangents when given),
//   straight through them when none can be made, else the control polygon.
// - HELIX: an open polyline along its curve from its start point about its axis, counter-
//   clockwise seen from the axis's tip when right-handed, rising its turn height each turn,
//   its radius going evenly from the start point's distance to the axis to its radius (40);
//   N segments per turn, N as for circles.
// - REGION, 3DSOLID and BODY (their SAT text, cadkit/solid/SolidTessellator.h): in drawing
//   mode 2 their edge curves as open polylines; in every other mode one unfilled 3-corner face
//   per triangle of their faces, with a unit normal per corner, pointing outward, and the edge
//   curves of the faces that could not be meshed. The density follows the facet resolution: N
//   segments on a full circle, N as for circles. A solid whose model data cannot be read
//   (binary data a DWG file or a damaged ACDSDATA section leaves out, damaged data, sizes
//   beyond the mesher) draws nothing and is counted in omissions(). Each solid is tessellated
//   once per vectoriser, mode and resolution, however often it is drawn.
// - TEXT and MTEXT: the outlines of their glyphs (Liberation Sans, Serif or Mono through
//   FreeType, as their text style's font names it: cadkit/text/GlyphOutlines.h) as closed
//   polylines, at their height (a capital's), width factor, oblique angle, rotation and
//   alignment (TEXT 72/73 about the alignment point, fitted or aligned between both points;
//   MTEXT's attachment point), their codes as cadkit/text/TextCodes.h turns them into
//   characters and lines; MTEXT lines are 5/3 of the height apart, and with a reference
//   width each line is broken at spaces to fit it (a word wider than it keeps a line of its
//   own).
// - ATTRIB (an INSERT's attributes): each as a TEXT, after the INSERT's block copies, with its
//   own notice one level deeper than the INSERT, in the coordinates the INSERT is drawn in (an
//   attribute holds its own place), taking the INSERT's layer and colour where it has layer
//   "0" or BYBLOCK like the block's entities; an invisible one (flag 1) gets its notice only.
// - HATCH (cadkit/draw/HatchGeometry.h): a solid fill as filled 3-corner faces of its boundary
//   loops triangulated together (odd winding rule: holes and islands); a pattern fill as open
//   2-point polylines, its pattern lines cut to the loops (a dot as two equal points). A
//   pattern that would give more than kMaxHatchPieces pieces draws its loops as closed
//   polylines instead and is counted in omissions().
// - LEADER: an open polyline through its vertices, with a filled 3-corner arrowhead at the
//   first when it has one (71 = 1), as long as its text height (40), else a fifth of the
//   first segment, and a third as wide. MULTILEADER: each leader line so (arrowhead as long
//   as the leader's arrowhead size), its landing from the last point, then its MTEXT content
//   as MTEXT (at its location, attachment and direction) or its block content as an INSERT.
//   ACAD_TABLE: its anonymous block (its cells' lines and texts) as an INSERT at its
//   insertion point, turned to its direction. ARC_DIMENSION: as DIMENSION.
// - MLINE: one open polyline per element of its style, through each vertex moved along the
//   vertex's miter by the element's offset (closed when flag 2 is set).
// - MESH: one unfilled face per level-0 face, over the vertices it names (faces naming a
//   vertex out of range, or of fewer than three corners, are left out).
// - IMAGE and WIPEOUT: their frame as a closed polyline, the clip boundary when there is one,
//   else the image's rectangle.
// - XLINE and RAY: one open polyline, the line cut to the drawing's extents (the box of the
//   points model space's lines, curves, polylines, faces, inserts and texts are placed by)
//   grown by a tenth of their largest side, so the lines reach a little beyond the drawing
//   without stretching it; nothing when it misses that box (a RAY starting outside it and
//   pointing away). A drawing without those entities takes the box of its construction lines'
//   points grown by 50 units at least.
// - TOLERANCE: its text as MTEXT at its insertion point along its direction, at the default
//   dimension text height of the drawing's measurement (2.5 metric, 0.18 imperial).
// - An INSERT of an external reference draws what its block holds in this drawing (nothing,
//   as a rule) and names the reference in omissions(): the kit does not load other drawings.
// - POINT, VIEWPORT and attribute definitions draw nothing; every other kind the kit does not
//   draw is counted by type name in omissions(). A polyline of fewer than two points is not
//   reported.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/draw/VectorTaker.h"
#include "cadkit/solid/SolidTessellator.h"
#include "cadkit/text/GlyphOutlines.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace cadkit {

class Vectorizer {
public:
    static constexpr int kMaxInsertDepth = 32;
    // Block copies, entities, points and corners drawn inside block copies by one draw call.
    static constexpr long kMaxExpansionOutput = 4000000;
    static constexpr std::size_t kMaxHatchPieces = 250000;

    explicit Vectorizer(const Database& db) : db_(db) {}

    void setDrawingMode(int mode) { drawingMode_ = mode; }
    int drawingMode() const { return drawingMode_; }
    void setOption(int option) { option_ = option; }
    int option() const { return option_; }

    // Registers a viewport with the taker that receives what is drawn through it; both must
    // outlive the vectoriser's draw calls. The id asked for is kept when no viewport has it
    // yet, else the next free id above it is given; the id given is returned.
    std::int16_t addViewport(const Viewport& viewport, VectorTaker& taker, std::int16_t id);

    // Draws the block record (an index into the database's block records) into every listed
    // viewport, in list order; unknown ids and block indices draw nothing.
    void draw(int blockRecord, const std::vector<std::int16_t>& viewportIds);

    // The expansion budget of one draw call (kMaxExpansionOutput unless set lower or higher).
    void setMaxExpansionOutput(long limit) { maxExpansionOutput_ = limit; }

    // True when the last draw call stopped drawing block copies at the expansion budget.
    bool truncated() const { return truncated_; }

    // What the draw calls since the vectoriser was made left out, for the caller to report.
    struct Omissions {
        int unreadableSolids = 0;   // solids, each counted once, whose model data was not read
        std::string solidNote;      // why the first of them was not
        int tooDeepInserts = 0;     // inserts not drawn for lying deeper than kMaxInsertDepth
        std::string tooDeepBlock;   // the block the first of them inserts
        std::string tooDeepPath;    // the blocks it lay in, outermost first, joined by " > "
        int truncatedDraws = 0;     // draw calls that stopped at the expansion budget
        std::string truncatedBlock; // the block whose copy was being drawn at the first stop
        // Inserts of external references, whose drawings the kit does not load: their block
        // names and the paths the file gives, each block once, in the order first met.
        std::vector<std::pair<std::string, std::string>> externalReferences;
        int denseHatches = 0;          // pattern hatches drawn by their boundary, too dense to draw
        std::string denseHatchPattern; // the pattern name of the first of them
        // Entities of kinds the kit does not draw (every type it has no drawing for but
        // ATTDEF, VIEWPORT and POINT, which draw nothing by design), by type name, each
        // entity counted once.
        std::map<std::string, int> undrawnKinds;
    };
    const Omissions& omissions() const { return omissions_; }
    // Forgets them, before the same blocks are drawn again.
    void clearOmissions() {
        omissions_ = Omissions{};
        unreadableSolids_.clear();
        undrawn_.clear();
    }

private:
    struct Registered {
        std::int16_t id;
        const Viewport* viewport;
        VectorTaker* taker;
    };
    // The state one level of insert nesting passes to the next.
    struct Context {
        Transform xf;         // block coordinates to output coordinates
        int insertLayer = -1; // the layer entities on "0" take; -1 at the top
        int blockColor = kColorWhite;
        int blockLineWeight = kLineWeightDefault; // what BYBLOCK weights take
        int depth = 0;
    };

    void drawBlock(int block, const Context& ctx);
    void drawEntity(const Entity& e, const Context& ctx);
    void drawInsert(const Entity& e, int layer, int color, const Context& ctx);
    // What an entity of a drawn kind gives, by its kind.
    void drawPrimitive(const Entity& e, const Transform& xf);
    void drawCircleOrArc(const Entity& e, const Transform& xf);
    void drawEllipse(const Entity& e, const Transform& xf);
    void drawPolyface(const Entity& e, const Transform& xf);
    void drawPolygonMesh(const Entity& e, const Transform& xf);
    // A 2D polyline (with its bulges) or a 3D one, as one line.
    void drawPolylinePath(const Entity& e, const Transform& xf);
    void drawSolidOrTrace(const Entity& e, const Transform& xf);
    // Widths and thickness (VectorizerWidths.cpp), in the entity's coordinates through
    // toOutput. A 2D polyline segment with a width is a band of filled quads, its width going
    // from the start to the end width along the segment (bulges followed); a thickness
    // extrudes the outline by offset into unfilled quads, with the outline again at the top.
    bool hasWidth(const Entity& e) const;
    void drawWidePath(const Entity& e, const std::vector<Point3>& vertices,
                      const std::vector<const Vertex*>& drawn, bool closed,
                      const Transform& toOutput);
    void extrudeOutline(const std::vector<Point3>& outline, bool closed, Point3 offset,
                        bool topLine, const Transform& toOutput);
    void drawSpline(const Entity& e, const Transform& xf);
    void drawHelix(const Entity& e, const Transform& xf);
    void drawSolid(const Entity& e, const Transform& xf); // REGION, 3DSOLID and BODY
    void drawHatch(const Entity& e, const Transform& xf); // VectorizerHatch.cpp
    // Annotations and frames (VectorizerAnnotations.cpp).
    void drawLeader(const Entity& e, const Transform& xf);
    // Each line from its arrowhead on; arrowSize 0: a fifth of the first segment.
    void drawLeaderLines(const std::vector<std::vector<Point3>>& lines, double arrowSize,
                         bool arrows, const Transform& xf);
    void drawMLeader(const Entity& e, int layer, int color, const Context& ctx);
    void drawMLine(const Entity& e, const Transform& xf);
    void drawMesh(const Entity& e, const Transform& xf);
    void drawImageFrame(const Entity& e, const Transform& xf);
    void drawInfiniteLine(const Entity& e, const Transform& xf); // XLINE, RAY
    void drawTolerance(const Entity& e, const Transform& xf);
    void noteUndrawn(const Entity& e);
    // The box XLINE and RAY are cut to: the points of model space's finite entities, grown;
    // found once.
    const std::pair<Point3, Point3>& drawingExtents();
    // TEXT and MTEXT (VectorizerText.cpp); one line of glyphs from offset, in text units.
    void drawText(const Entity& e, const Transform& xf);
    void drawMText(const Entity& e, const Transform& xf);
    void drawTextLine(GlyphOutlines& font, const std::u32string& line, const Transform& toOutput,
                      double height, double widthFactor, double oblique, Point3 offset);
    // The font of the text's style (cadkit/text/GlyphOutlines.h), Liberation Sans without one.
    GlyphOutlines& fontOf(const EntityExtra& x) const;
    // The glyph's area as triangles in its own units (three corners each, counter-clockwise
    // seen from +z), its contours' insides filled by the odd winding rule; made once per glyph.
    const std::vector<Point3>& glyphFill(const Glyph& g);
    int resolveColor(int color, int layer, int blockColor) const;
    // A weight of the file to hundredths of a millimetre, or -1 for none.
    int resolveLineWeight(int weight, int layer, int blockWeight) const;

    // Output of the entity being drawn: the colour notice on first use, then the record.
    void emitPolyline(std::vector<Point3>& points, bool closed, const Transform& xf);
    void emitFace(Point3* corners, std::size_t count, bool filled, const Transform& xf);
    void reportColor();
    // Takes count from the expansion budget when the entity being drawn lies inside a block
    // copy; false (and the draw call truncated) when that would pass the budget.
    bool spend(long count);

    const Database& db_;
    std::vector<Registered> viewports_;
    int drawingMode_ = 0;
    int option_ = 0;

    // Per draw call and viewport.
    VectorTaker* taker_ = nullptr;
    std::vector<int> blockStack_;
    long expansionOutput_ = 0;
    long maxExpansionOutput_ = kMaxExpansionOutput;
    int depth_ = 0; // the insert depth of the entity being drawn
    bool truncated_ = false;
    int reportedColor_ = -1;
    int entityColor_ = kColorWhite;
    int entityLineWeight_ = -1;
    std::vector<Point3> points_; // scratch, reused by every primitive
    std::unordered_map<const Glyph*, std::vector<Point3>> glyphFills_;

    // Tessellated solids by entity, wireframe and segments per circle.
    using SolidKey = std::tuple<const Entity*, bool, int>;
    std::map<SolidKey, std::shared_ptr<const SolidMesh>> solids_;
    std::set<const Entity*> unreadableSolids_;
    std::set<const Entity*> undrawn_;
    Omissions omissions_;
    std::optional<std::pair<Point3, Point3>> extents_;
};

} // namespace cadkit
