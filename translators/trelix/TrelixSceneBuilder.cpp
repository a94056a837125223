// Checking the stream and building the scene from it.
#include "translators/trelix/TrelixSceneBuilder.h"

#include "interfaces/ISceneGraphBatch.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "translators/trelix/TrelixWire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trelix {
namespace {

// A node record's fields.
struct NodeFields {
    int32_t parent = -1;
    uint8_t kind = 0;
    std::string name;
    Placement placement;
    int32_t part = -1;
};

bool ReadNode(WireCursor& c, NodeFields& n) {
    return c.I32(n.parent) && c.U8(n.kind) && c.Str(n.name) && c.F64s(n.placement.r, 9) &&
           c.F64s(n.placement.t, 3) && c.I32(n.part) && c.AtEnd();
}

bool ReadNormals(WireCursor& c, MeshNormals& normals) {
    uint8_t kind = 0;
    if (!c.U8(kind) || kind > static_cast<uint8_t>(MeshNormals::corners))
        return false;
    normals = static_cast<MeshNormals>(kind);
    return true;
}

// Steps over a part record's meshes and polylines; false when it does not hold together.
bool CheckPart(WireCursor& c, long long& triangles) {
    std::string name;
    uint32_t meshes = 0;
    if (!c.Str(name) || !c.U32(meshes))
        return false;
    for (uint32_t m = 0; m < meshes; ++m) {
        Colour colour;
        uint32_t count = 0;
        MeshNormals normals;
        if (!c.Col(colour) || !c.U32(count) || !ReadNormals(c, normals) ||
            !c.SkipF32s(size_t{count} * FloatsPerTriangle(normals)))
            return false;
        triangles += count;
    }
    // The polylines, then the point sets when the record goes on.
    for (int kind = 0; kind < 2 && (kind == 0 || !c.AtEnd()); ++kind) {
        uint32_t sets = 0;
        if (!c.U32(sets))
            return false;
        for (uint32_t l = 0; l < sets; ++l) {
            uint32_t points = 0;
            if (!c.U32(points) || !c.SkipF32s(size_t{points} * 3))
                return false;
        }
    }
    return c.AtEnd();
}

bool Finite(const double* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void SetName(ISceneGraph* scene, LONG node, const std::string& name) {
    if (name.empty())
        return;
    LONG err = 0;
    kx::BstrHolder text(kx::BstrFromUtf8(name));
    scene->SetNodeName(node, text.get(), &err);
}

void Place(ISceneGraph* scene, LONG node, const Placement& p) {
    if (p.IsIdentity())
        return;
    const NodeMoves moves = MovesOf(p.r, p.t);
    LONG err = 0;
    if (moves.mirror)
        scene->MirrorYZ(node, &err);
    if (moves.angles[0] != 0)
        scene->RotateX(node, static_cast<float>(moves.angles[0]), &err);
    if (moves.angles[1] != 0)
        scene->RotateY(node, static_cast<float>(moves.angles[1]), &err);
    if (moves.angles[2] != 0)
        scene->RotateZ(node, static_cast<float>(moves.angles[2]), &err);
    if (moves.t[0] != 0 || moves.t[1] != 0 || moves.t[2] != 0)
        scene->Translate(node, static_cast<float>(moves.t[0]), static_cast<float>(moves.t[1]),
                         static_cast<float>(moves.t[2]), &err);
}

// The model's edges in dark grey, whatever the faces' colours.
constexpr float kEdgeGrey = 0.15f;

// Where the build stands and whether it goes on: the watch is asked at every mesh and slice of
// triangles, and at every kElementsBetweenChecks polylines or point sets.
class BuildPace {
public:
    // A mesh's triangles go in slices of this many when a watch may stop the build between them.
    static constexpr uint32_t kTrianglesBetweenChecks = 1u << 18;
    static constexpr uint32_t kElementsBetweenChecks = 1u << 12;

    explicit BuildPace(const BuildWatch& watch) : m_watch(watch) {}
    bool Watched() const { return static_cast<bool>(m_watch); }
    // False once the watch has said stop.
    bool GoOn() {
        if (!m_stopped && m_watch && !m_watch(m_built))
            m_stopped = true;
        return !m_stopped;
    }
    void Built(uint32_t triangles) { m_built += triangles; }
    // Counts one polyline or point set; false once the watch has said stop.
    bool ElementDone() { return ++m_elements % kElementsBetweenChecks != 0 || GoOn(); }

private:
    const BuildWatch& m_watch;
    long long m_built = 0;
    uint64_t m_elements = 0;
    bool m_stopped = false;
};

// A mesh's triangles, many at a time where the scene graph takes them so, else one by one;
// false when the pace stopped the build between slices.
bool AddTriangles(ISceneGraph* scene, ISceneGraphBatch* batch, LONG part, uint32_t count,
                  const char* points, const char* normals, BuildPace& pace) {
    constexpr size_t kTriangleBytes = 9 * sizeof(float);
    // The count is a LONG: a larger mesh goes in several batches.
    constexpr uint32_t kMostInBatch = 1u << 30;
    const uint32_t slice = pace.Watched() ? BuildPace::kTrianglesBetweenChecks : kMostInBatch;
    LONG err = 0;
    for (uint32_t done = 0; done < count;) {
        if (done > 0 && !pace.GoOn())
            return false;
        const uint32_t n = std::min(count - done, slice);
        if (batch != nullptr) {
            batch->AddTriangles(part, static_cast<LONG>(n), points + size_t{done} * kTriangleBytes,
                                normals ? normals + size_t{done} * kTriangleBytes : nullptr, &err);
        } else {
            for (uint32_t t = done; t < done + n; ++t) {
                float p[9], q[9];
                std::memcpy(p, points + size_t{t} * kTriangleBytes, kTriangleBytes);
                if (normals)
                    std::memcpy(q, normals + size_t{t} * kTriangleBytes, kTriangleBytes);
                else
                    FaceNormalAtCorners(p, q);
                scene->AddTriangle3P3N(part, p, q, &err);
            }
        }
        pace.Built(n);
        done += n;
    }
    return true;
}

// The part's geometry; the scene graph finds a part by its id only once an instance in the
// tree holds it. False when the pace stopped the build (an element may be left open).
bool BuildPart(ISceneGraph* scene, ISceneGraphBatch* batch, LONG part, const Frame& frame,
               BuildPace& pace) {
    LONG err = 0;
    WireCursor c(frame.payload, frame.size);
    std::string name;
    uint32_t meshes = 0;
    c.Str(name);
    c.U32(meshes);
    for (uint32_t m = 0; m < meshes; ++m) {
        if (!pace.GoOn())
            return false;
        Colour colour;
        uint32_t count = 0;
        MeshNormals kind = MeshNormals::corners;
        c.Col(colour);
        c.U32(count);
        ReadNormals(c, kind);
        const char* points = c.Here();
        c.SkipF32s(size_t{count} * 9);
        const char* normals = nullptr;
        if (kind == MeshNormals::corners) {
            normals = c.Here();
            c.SkipF32s(size_t{count} * 9);
        }
        scene->BeginTriMesh(part, &err);
        if (colour.set) {
            const float* k = colour.rgb;
            scene->SetTriMeshExternalColor(part, k[0], k[1], k[2], &err);
            scene->SetTriMeshInternalColor(part, k[0], k[1], k[2], &err);
        }
        if (!AddTriangles(scene, batch, part, count, points, normals, pace))
            return false;
        scene->EndTriMesh(part, &err);
    }
    uint32_t lines = 0;
    c.U32(lines);
    for (uint32_t l = 0; l < lines; ++l) {
        uint32_t points = 0;
        c.U32(points);
        scene->BeginPolyLine(part, &err);
        scene->SetPolyLineColor(part, kEdgeGrey, kEdgeGrey, kEdgeGrey, &err);
        for (uint32_t i = 0; i < points; ++i) {
            float p[3];
            c.F32s(p, 3);
            scene->AddPolyLinePoint(part, p, &err);
        }
        scene->EndPolyLine(part, &err);
        if (!pace.ElementDone())
            return false;
    }
    uint32_t sets = 0;
    if (c.AtEnd() || !c.U32(sets))
        return true;
    for (uint32_t s = 0; s < sets; ++s) {
        uint32_t points = 0;
        c.U32(points);
        scene->BeginPointSet(part, &err);
        for (uint32_t i = 0; i < points; ++i) {
            float p[3];
            c.F32s(p, 3);
            scene->AddPointSetPoint(part, p, &err);
        }
        scene->EndPointSet(part, &err);
        if (!pace.ElementDone())
            return false;
    }
    return true;
}

} // namespace

StreamSummary CheckStream(const std::vector<char>& bytes) {
    StreamSummary s;
    if (!HasHeader(bytes)) {
        s.fault = "the reader's output has no header";
        return s;
    }
    size_t offset = kHeaderBytes;
    int nodes = 0;
    Frame frame;
    size_t next = 0;
    while (NextFrame(bytes, offset, frame, next)) {
        WireCursor c(frame.payload, frame.size);
        offset = next;
        switch (frame.tag) {
        case Tag::progress:
            break;
        case Tag::message: {
            std::string text;
            if (!c.Str(text) || !c.AtEnd()) {
                s.fault = "a damaged message record";
                return s;
            }
            s.messages.push_back(text);
            break;
        }
        case Tag::part:
            if (!CheckPart(c, s.triangles)) {
                s.fault = "a damaged part record";
                return s;
            }
            ++s.parts;
            break;
        case Tag::node: {
            NodeFields n;
            if (!ReadNode(c, n) || n.parent < -1 || n.parent >= nodes || n.kind > 1 ||
                !Finite(n.placement.r, 9) || !Finite(n.placement.t, 3) ||
                (n.kind == 1 && (n.part < 0 || n.part >= s.parts))) {
                s.fault = "a damaged node record";
                return s;
            }
            ++(n.kind == 1 ? s.instances : s.assemblies);
            ++nodes;
            break;
        }
        case Tag::end:
            if (offset != bytes.size()) {
                s.fault = "bytes after the end record";
                return s;
            }
            s.complete = true;
            return s;
        default:
            s.fault = "an unknown record";
            return s;
        }
    }
    s.fault = "the reader's output stops short";
    return s;
}

LONG BuildScene(const std::vector<char>& bytes, const std::string& title, ISceneGraph* scene,
                const BuildWatch& watch) {
    LONG top = -1, root = -1, err = 0;
    BuildPace pace(watch);
    scene->CreateAssembly(&top);
    scene->GetIdRoot(&root);
    scene->SetParent(top, root, &err);
    SetName(scene, top, title);
    kx::ComHolder<ISceneGraphBatch> batch;
    if (scene->QueryInterface(IID_ISceneGraphBatch, batch.outVoid()) != S_OK)
        batch.reset();
    std::vector<Frame> partFrames;
    std::vector<LONG> parts; // the scene's part per part record, -1 until first used
    std::vector<LONG> nodes; // the scene's node per node record
    size_t offset = kHeaderBytes, next = 0;
    Frame frame;
    bool built = true;
    while (built && NextFrame(bytes, offset, frame, next)) {
        offset = next;
        if (frame.tag == Tag::part) {
            partFrames.push_back(frame);
            parts.push_back(-1);
        } else if (frame.tag == Tag::node) {
            WireCursor c(frame.payload, frame.size);
            NodeFields n;
            ReadNode(c, n);
            LONG node = -1;
            const LONG parent = n.parent < 0 ? top : nodes[static_cast<size_t>(n.parent)];
            if (n.kind == static_cast<uint8_t>(NodeKind::instance)) {
                LONG& part = parts[static_cast<size_t>(n.part)];
                const bool first = part < 0;
                if (first)
                    scene->CreatePart(&part);
                scene->CreatePartInstance(&node);
                scene->SetPart(node, part, &err);
                scene->SetParent(node, parent, &err);
                if (first)
                    built = BuildPart(scene, batch.get(), part,
                                      partFrames[static_cast<size_t>(n.part)], pace);
            } else {
                scene->CreateAssembly(&node);
                scene->SetParent(node, parent, &err);
            }
            SetName(scene, node, n.name);
            Place(scene, node, n.placement);
            nodes.push_back(node);
        } else if (frame.tag == Tag::end) {
            break;
        }
    }
    // The last part's end is a point the watch is asked at as well.
    if (!built || !pace.GoOn()) {
        scene->Remove(top, &err);
        return -1;
    }
    return top;
}

NodeMoves MovesOf(const double r[9], const double t[3]) {
    NodeMoves m;
    double a[9];
    for (int i = 0; i < 9; ++i)
        a[i] = r[i];
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (det < 0) {
        // R = R' M with M the mirror x -> -x: R' is R with its first column negated.
        m.mirror = true;
        a[0] = -a[0];
        a[3] = -a[3];
        a[6] = -a[6];
    }
    // R' = Rz(g) Ry(b) Rx(x) in the usual sense; the scene graph turns by minus its argument.
    const double sinB = std::fmax(-1.0, std::fmin(1.0, -a[6]));
    const double b = std::asin(sinB);
    double x = 0, g = 0;
    if (std::fabs(sinB) < 1 - 1e-12) {
        x = std::atan2(a[7], a[8]);
        g = std::atan2(a[3], a[0]);
    } else {
        g = std::atan2(-a[1], a[4]);
    }
    m.angles[0] = -x;
    m.angles[1] = -b;
    m.angles[2] = -g;
    m.t[0] = t[0];
    m.t[1] = t[1];
    m.t[2] = t[2];
    return m;
}

} // namespace trelix
