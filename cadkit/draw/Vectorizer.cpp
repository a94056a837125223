// Block traversal, insert transforms, layer and colour resolution, and the output of what each
// kind draws (VectorizerPrimitives.cpp, VectorizerSolid.cpp).
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/db/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadkit {

namespace {

// MINSERT grids are bounded like the file's 16-bit counts.
int gridCount(int n) {
    // A count of zero or below becomes 1, so a plain INSERT whose rows and columns are 0 still
    // draws one copy; 40000 becomes 32767.
    return std::clamp(n, 1, 32767);
}

} // namespace

std::int16_t Vectorizer::addViewport(const Viewport& viewport, VectorTaker& taker,
                                     std::int16_t id) {
    auto taken = [&](std::int16_t candidate) {
        return std::any_of(viewports_.begin(), viewports_.end(),
                           [&](const Registered& r) { return r.id == candidate; });
    };
    // Probes upward from the id asked for: with 3 and 4 registered, asking for 3 gives 5.
    while (taken(id)) {
        ++id;
    }
    viewports_.push_back({id, &viewport, &taker});
    return id;
}

void Vectorizer::draw(int blockRecord, const std::vector<std::int16_t>& viewportIds) {
    truncated_ = false;
    if (blockRecord < 0 || blockRecord >= static_cast<int>(db_.blockRecords().size())) {
        return;
    }
    for (std::int16_t id : viewportIds) {
        auto it = std::find_if(viewports_.begin(), viewports_.end(),
                               [&](const Registered& r) { return r.id == id; });
        if (it == viewports_.end()) {
            continue;
        }
        // Per-viewport state starts afresh: colour is reported again on the first primitive, the
        // budget restarts from zero and no block is on the stack.
        taker_ = it->taker;
        reportedColor_ = -1;
        expansionOutput_ = 0;
        blockStack_.clear();
        Context top;
        // The top context has depth 0, so entities of the block drawn itself are never charged by
        // spend().
        top.xf = it->viewport->modelToOutput();
        drawBlock(blockRecord, top);
        taker_ = nullptr;
        if (truncated_) {
            ++omissions_.truncatedDraws;
        }
    }
}

void Vectorizer::drawBlock(int block, const Context& ctx) {
    // The stack holds the blocks being drawn, outermost first; drawInsert refuses any block
    // already on it, and popping here lets sibling inserts use the same block again.
    blockStack_.push_back(block);
    for (const Entity& e : db_.blockRecords()[block].entities) {
        drawEntity(e, ctx);
    }
    blockStack_.pop_back();
}

int Vectorizer::resolveColor(int color, int layer, int blockColor) const {
    // BYBLOCK takes the colour the enclosing insert resolved, which is white at the top through
    // the Context default.
    if (color == kColorByLayer) {
        return db_.layers()[layer].color;
    }
    if (color == kColorByBlock) {
        return blockColor;
    }
    return color;
}

int Vectorizer::resolveLineWeight(int weight, int layer, int blockWeight) const {
    // A layer or block weight may itself be a sentinel, so the second test sends any remaining
    // BYLAYER, BYBLOCK or DEFAULT to the database default; a negative result becomes -1.
    if (weight == kLineWeightByLayer)
        weight = db_.layers()[layer].lineWeight;
    else if (weight == kLineWeightByBlock)
        weight = blockWeight;
    if (weight == kLineWeightDefault || weight == kLineWeightByLayer ||
        weight == kLineWeightByBlock)
        weight = db_.lineWeightDefault;
    return weight >= 0 ? weight : -1;
}

void Vectorizer::drawEntity(const Entity& e, const Context& ctx) {
    // An entity on layer 0 inside a block takes the insert's layer; at the top insertLayer is -1,
    // so the entity keeps its own layer. An index out of range falls back to layer 0.
    int layer = (e.layer == 0 && ctx.insertLayer >= 0) ? ctx.insertLayer : e.layer;
    if (layer < 0 || layer >= static_cast<int>(db_.layers().size())) {
        layer = 0;
    }
    // A frozen entity is skipped before its notice and before it is charged to the budget.
    if (db_.layers()[layer].frozen) {
        return;
    }
    // depth_ must be set before spend(), which charges only entities lying inside block copies;
    // each such entity costs 1.
    depth_ = ctx.depth;
    if (!spend(1)) {
        return;
    }
    // The notice goes out for invisible entities too, with visible false.
    EntityNotice notice{&e, layer, !e.invisible, ctx.depth};
    taker_->entityBegins(notice);
    if (e.invisible) {
        return;
    }
    int color = resolveColor(e.color, layer, ctx.blockColor);
    entityLineWeight_ = resolveLineWeight(e.lineWeight, layer, ctx.blockLineWeight);
    if (e.kind == EntityKind::Insert || e.kind == EntityKind::Dimension ||
        e.kind == EntityKind::Table) {
        drawInsert(e, layer, color, ctx);
        // Nested copies leave depth_ at their own level, so it is put back to this entity's level.
        depth_ = ctx.depth;
        return;
    }
    if (e.kind == EntityKind::MLeader) {
        entityColor_ = color;
        drawMLeader(e, layer, color, ctx);
        return;
    }
    // Set before the primitive so reportColor() compares the right colour.
    entityColor_ = color;
    drawPrimitive(e, ctx.xf);
}

void Vectorizer::drawInsert(const Entity& e, int layer, int color, const Context& ctx) {
    if (!e.extra) {
        return;
    }
    const EntityExtra& x = *e.extra;
    int block = x.block;
    // A block already on the stack would insert itself endlessly, so it draws nothing.
    if (block < 0 || block >= static_cast<int>(db_.blockRecords().size()) ||
        std::find(blockStack_.begin(), blockStack_.end(), block) != blockStack_.end()) {
        return;
    }
    const BlockRecord& record = db_.blockRecords()[block];
    // An external reference is still drawn from the local block; only its first meeting is
    // recorded.
    if (record.xref) {
        auto& refs = omissions_.externalReferences;
        if (std::none_of(refs.begin(), refs.end(),
                         [&](const auto& r) { return r.first == record.name; })) {
            refs.emplace_back(record.name, record.xrefPath);
        }
    }
    if (ctx.depth >= kMaxInsertDepth) {
        // Only the first overflow records its block and path, e.g. "A > B" for blocks A then B.
        if (omissions_.tooDeepInserts++ == 0) {
            omissions_.tooDeepBlock = db_.blockRecords()[block].name;
            for (int outer : blockStack_) {
                omissions_.tooDeepPath +=
                    (omissions_.tooDeepPath.empty() ? "" : " > ") + db_.blockRecords()[outer].name;
            }
        }
        return;
    }
    Context inner;
    inner.insertLayer = layer;
    inner.blockColor = color;
    // BYBLOCK weights inside take the insert's own weight; DEFAULT stays DEFAULT.
    inner.blockLineWeight = e.lineWeight == kLineWeightByLayer   ? db_.layers()[layer].lineWeight
                            : e.lineWeight == kLineWeightByBlock ? ctx.blockLineWeight
                                                                 : e.lineWeight;
    inner.depth = ctx.depth + 1;
    // Each block copy costs one, so copies of a block that draws nothing end too.
    auto copy = [&] {
        depth_ = inner.depth;
        if (!spend(1)) {
            if (omissions_.truncatedBlock.empty()) {
                omissions_.truncatedBlock = db_.blockRecords()[block].name;
            }
            return false;
        }
        return true;
    };
    if (e.kind == EntityKind::Dimension) {
        if (!copy()) {
            return;
        }
        // Dimension blocks hold world coordinates, so they take the outer transform unchanged.
        inner.xf = ctx.xf;
        drawBlock(block, inner);
        return;
    }
    const Point3 base = db_.blockRecords()[block].base;
    // A table turns to its direction; an insert by its rotation.
    const double turn =
        e.kind == EntityKind::Table ? std::atan2(e.p[1].y, e.p[1].x) : x.rotation * kDegree;
    // The grid offset sits between head and tail, so spacing is neither scaled nor shifted by the
    // base point. For example, with base (1,0,0), scale 2, rotation 0 and insertion at the origin,
    // block point (1,0,0) becomes (0,0,0), and column 1 with spacing 10 puts it at (10,0,0).
    const Transform head = ctx.xf * ocsToWorld(e.extrusion) * Transform::translation(e.p[0]) *
                           Transform::rotationZ(turn);
    const Transform tail = Transform::scaling(x.scale[0], x.scale[1], x.scale[2]) *
                           Transform::translation(Point3{} - base);
    const int rows = gridCount(x.rows);
    const int columns = gridCount(x.columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!copy()) {
                return;
            }
            Point3 offset{c * x.columnSpacing, r * x.rowSpacing, 0.0};
            inner.xf = head * Transform::translation(offset) * tail;
            drawBlock(block, inner);
        }
    }
    // The attributes hold their own places, in the coordinates the INSERT is drawn in.
    inner.xf = ctx.xf;
    for (const Entity& attrib : x.attribs) {
        drawEntity(attrib, inner);
    }
}

void Vectorizer::reportColor() {
    // reportedColor_ is -1 at the start of each viewport, so the first primitive always reports.
    if (entityColor_ != reportedColor_) {
        reportedColor_ = entityColor_;
        taker_->colorChanges(entityColor_);
    }
}

bool Vectorizer::spend(long count) {
    if (depth_ == 0) {
        return true;
    }
    // Once truncated, every later charge in the call fails. Comparing against the remaining room
    // avoids overflowing the sum: with a limit of 10, 8 used and a count of 3, 3 > 2 truncates.
    if (truncated_ || count > maxExpansionOutput_ - expansionOutput_) {
        truncated_ = true;
        return false;
    }
    expansionOutput_ += count;
    return true;
}

void Vectorizer::emitPolyline(std::vector<Point3>& points, bool closed, const Transform& xf) {
    // Fewer than two points neither costs nor draws anything. The points are transformed in place,
    // so the caller's vector holds output coordinates afterwards.
    if (points.size() < 2 || !spend(static_cast<long>(points.size()))) {
        return;
    }
    for (Point3& p : points) {
        p = xf.apply(p);
    }
    reportColor();
    taker_->polyline({points.data(), points.size(), closed, entityColor_, entityLineWeight_});
}

void Vectorizer::emitFace(Point3* corners, std::size_t count, bool filled, const Transform& xf) {
    if (!spend(static_cast<long>(count))) {
        return;
    }
    // The corners are overwritten with output coordinates, as with polylines.
    for (std::size_t i = 0; i < count; ++i) {
        corners[i] = xf.apply(corners[i]);
    }
    reportColor();
    taker_->face({corners, count, filled, nullptr, 0, entityColor_});
}

} // namespace cadkit
