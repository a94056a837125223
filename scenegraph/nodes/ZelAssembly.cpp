#include "scenegraph/nodes/ZelAssembly.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

IMPLEMENT_SERIAL(ZelAssembly, ZelAssemblyEntity, 0)

ZelAssembly::ZelAssembly() {
    // Parts start from the same background; the scene file output reads it before any is set.
    background[0] = 50.0f / 255.0f;
    background[1] = 50.0f / 255.0f;
    background[2] = 150.0f / 255.0f;
}

ZelAssembly::~ZelAssembly() {
    DeleteChildren();
}

void ZelAssembly::DeleteChildren() {
    m_cursor = nullptr;
    std::vector<ZelAssemblyEntity*> doomed;
    auto takeChildren = [&doomed](ZelAssembly* a) {
        a->m_cursor = nullptr;
        while (!a->m_children.IsEmpty()) {
            auto* child = static_cast<ZelAssemblyEntity*>(a->m_children.GetTail());
            try {
                doomed.push_back(child);
            } catch (const std::bad_alloc&) {
                // A destructor must not throw: without room for the list, this child's subtree
                // goes now, through its own destructor.
                a->m_children.RemoveTail();
                delete child;
                continue;
            }
            a->m_children.RemoveTail();
        }
    };
    takeChildren(this);
    // Taken from the tail and popped from the back: the head child goes first, as before.
    while (!doomed.empty()) {
        ZelAssemblyEntity* node = doomed.back();
        doomed.pop_back();
        if (node->GetNodeType() == ZelAssemblyNode) {
            takeChildren(static_cast<ZelAssembly*>(node));
        }
        delete node;
    }
}

void ZelAssembly::DeleteChild(ZelAssemblyEntity* child) {
    const POSITION at = m_children.Find(child);
    if (at == nullptr) {
        return;
    }
    // A walk in progress goes on with the next child.
    if (m_cursor == at) {
        POSITION next = at;
        m_children.GetNext(next);
        m_cursor = next;
    }
    m_children.RemoveAt(at);
    delete child;
}

int ZelAssembly::SubtreeHeight() const {
    struct Level {
        const ZelAssembly* assembly;
        int depth;
    };
    std::vector<Level> stack{{this, 0}};
    int height = 0;
    while (!stack.empty()) {
        const Level level = stack.back();
        stack.pop_back();
        for (POSITION pos = level.assembly->m_children.GetHeadPosition(); pos != nullptr;) {
            auto* child = static_cast<ZelAssemblyEntity*>(level.assembly->m_children.GetNext(pos));
            height = std::max(height, level.depth + 1);
            if (child->GetNodeType() == ZelAssemblyNode) {
                stack.push_back({static_cast<const ZelAssembly*>(child), level.depth + 1});
            }
        }
    }
    return height;
}

template <class F> void ZelAssembly::ForEachChild(F f) const {
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        f(static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos)));
    }
}

void ZelAssembly::Serialize(CArchive& ar) {
    ZelAssemblyEntity::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_children.GetCount()));
        ForEachChild([&](ZelAssemblyEntity* c) { ar.WriteObject(c); });
        return;
    }
    const DWORD count = ar.ReadCount();
    ar.EnsureRemaining(count, 2); // every child takes at least a reference word
    const ReadDepth depth;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD mark = ar.GetMapCount();
        ZelAssemblyEntity* child = ar.ReadObjectAs<ZelAssemblyEntity>();
        // Every child is a new object: a reference to a node held elsewhere would be owned
        // twice, and one to an ancestor would make a cycle. The list, not the child's record,
        // says whose child it is.
        if (child == nullptr || !ar.IsLoadedSince(child, mark)) {
            throw CArchiveException(CArchiveException::badIndex, "assembly child reference");
        }
        child->parent = this;
        child->hasParent = 1;
        try {
            m_children.AddTail(child);
        } catch (...) {
            // Not yet a child, so deleting the assembly would not free it.
            delete child;
            throw;
        }
    }
}

void ZelAssembly::AddChild(ZelAssemblyEntity* node) {
    node->parent = this;
    node->hasParent = 1;
    if (node->GetNodeType() != ZelAssemblyNode) {
        m_children.AddTail(node);
    } else {
        m_children.AddHead(node);
    }
}

void ZelAssembly::ClearTree() {
    DeleteChildren();
    nodeTransform.Reset();
    explodeTransform.Reset();
    parent = nullptr;
    hasParent = 0;
}

bool ZelAssembly::Contains(const ZelAssemblyEntity* node) {
    for (const ZelAssemblyEntity* n = node; n != nullptr; n = n->parent) {
        if (n == this) {
            return true;
        }
    }
    return false;
}

// --- tree ------------------------------------------------------------------------------------

int ZelAssembly::RemoveById(int nodeId) {
    if (nodeId == id) {
        delete this;
        return 1;
    }
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        auto* child = static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos));
        const int answer = child->RemoveById(nodeId);
        if (answer == 1) {
            // The child deleted itself; a walk in progress goes on with the next child.
            if (m_cursor == at) {
                m_cursor = pos;
            }
            m_children.RemoveAt(at);
            return 2;
        }
        if (answer != 0) {
            return 2;
        }
    }
    return 0;
}

ZelAssemblyEntity* ZelAssembly::FindNode(int nodeId) {
    if (nodeId == id) {
        return this;
    }
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        auto* child = static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos));
        if (ZelAssemblyEntity* found = child->FindNode(nodeId)) {
            return found;
        }
    }
    return nullptr;
}

ZelPart* ZelAssembly::FindPart(int partId) {
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        auto* child = static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos));
        if (ZelPart* found = child->FindPart(partId)) {
            return found;
        }
    }
    return nullptr;
}

int ZelAssembly::FindIdByName(std::string n) {
    if (n == name) {
        return id;
    }
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        auto* child = static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos));
        const int found = child->FindIdByName(n);
        if (found != -1) {
            return found;
        }
    }
    return -1;
}

ZelAssemblyEntity* ZelAssembly::DetachChild(int childId) {
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        auto* child = static_cast<ZelAssemblyEntity*>(m_children.GetNext(pos));
        if (child->id == childId) {
            if (m_cursor == at) {
                m_cursor = pos;
            }
            m_children.RemoveAt(at);
            child->parent = nullptr;
            child->hasParent = 0;
            return child;
        }
    }
    return nullptr;
}

int ZelAssembly::GetNodeType() {
    return ZelAssemblyNode;
}

ZelAssemblyEntity* ZelAssembly::AccumulateTransform(int nodeId, ZelTransform& t) {
    if (nodeId == id) {
        ComposeAncestors(t);
        return this;
    }
    ForEachChild([&](ZelAssemblyEntity* c) { c->AccumulateTransform(nodeId, t); });
    return this;
}

int ZelAssembly::FirstChild() {
    m_cursor = m_children.GetHeadPosition();
    return m_cursor != nullptr ? 1 : 0;
}

ZelAssemblyEntity* ZelAssembly::NextChild() {
    if (m_cursor == nullptr) {
        return nullptr;
    }
    return static_cast<ZelAssemblyEntity*>(m_children.GetNext(m_cursor));
}

void ZelAssembly::RenumberIds(int& counter) {
    id = ++counter;
    ForEachChild([&](ZelAssemblyEntity* c) { c->RenumberIds(counter); });
}

// --- settings passed to every child ----------------------------------------------------------

ZelAssemblyEntity* ZelAssembly::Scale(float sx, float sy, float sz) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->Scale(sx, sy, sz); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetSelected(int flag) {
    selected = flag;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetSelected(flag); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetUserName(const std::string& n) {
    userName = n;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetUserName(n); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetDateAsNow() {
    ZelAssemblyEntity::SetDateAsNow();
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetDateAsNow(); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetExternalColor(float r, float g, float b) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetExternalColor(r, g, b); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetInternalColor(float r, float g, float b) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetInternalColor(r, g, b); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetBackgroundColor(float r, float g, float b) {
    background[0] = r;
    background[1] = g;
    background[2] = b;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetBackgroundColor(r, g, b); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetBorderColor(float r, float g, float b) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetBorderColor(r, g, b); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetEdgeColor(float r, float g, float b) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetEdgeColor(r, g, b); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetPointTolerance(float tolerance) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetPointTolerance(tolerance); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetThresholdAngle(float degrees) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetThresholdAngle(degrees); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetShadeMode(ZelShadeMode mode) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetShadeMode(mode); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetSimpleShadeMode(ZelShadeMode mode) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetSimpleShadeMode(mode); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SwitchWireFrameVisibility(int flag) {
    wireFrameFlag = flag;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SwitchWireFrameVisibility(flag); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SwitchTriMeshVisibility(int flag) {
    surfaceFlag = flag;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SwitchTriMeshVisibility(flag); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetVertexVisible(int flag) {
    vertexFlag = flag;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetVertexVisible(flag); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetOptionsShadeMode(short mode) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetOptionsShadeMode(mode); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetViewingType(ZelViewingType type) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetViewingType(type); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetCamera(ZelPoint eye, ZelPoint target) {
    cameraEye = eye;
    cameraTarget = target;
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetCamera(eye, target); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetTransparency(float level) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetTransparency(level); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetVolumePrecision(float precision) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetVolumePrecision(precision); });
    return this;
}

void ZelAssembly::SetCrossSectionPlane(ZelPoint point, ZelUnitVector normal) {
    ForEachChild([&](ZelAssemblyEntity* c) {
        c->SetCrossSectionPlane(ZelPoint(point), ZelUnitVector(normal));
    });
}

void ZelAssembly::EnableCrossSection(int flag) {
    sectionFlag = flag;
    ForEachChild([&](ZelAssemblyEntity* c) { c->EnableCrossSection(flag); });
}

void ZelAssembly::SwitchCrossSectionPlane(int flag) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SwitchCrossSectionPlane(flag); });
}

void ZelAssembly::EnableTransparentXSection(int flag) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->EnableTransparentXSection(flag); });
}

ZelAssemblyEntity* ZelAssembly::SetZoomFactor(float factor) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetZoomFactor(factor); });
    return this;
}

ZelAssemblyEntity* ZelAssembly::SetPickTolerance(float tolerance) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetPickTolerance(tolerance); });
    return this;
}

void ZelAssembly::ResetMarks() {
    ForEachChild([&](ZelAssemblyEntity* c) { c->ResetMarks(); });
}

void ZelAssembly::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->WriteGeometry(buffer, offset); });
}

void ZelAssembly::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->ReadGeometry(buffer, offset); });
}

void ZelAssembly::SetFileVersion(int version) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->SetFileVersion(version); });
}

void ZelAssembly::CollectUserNames(char** list, int& count) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->CollectUserNames(list, count); });
}

// --- sums ------------------------------------------------------------------------------------

double ZelAssembly::GetVolume() {
    double sum = 0.0;
    ForEachChild([&](ZelAssemblyEntity* c) { sum += c->GetVolume(); });
    return sum;
}

double ZelAssembly::GetSurfaceArea() {
    double sum = 0.0;
    ForEachChild([&](ZelAssemblyEntity* c) { sum += c->GetSurfaceArea(); });
    return sum;
}

int ZelAssembly::CountPartInstances() {
    int sum = 0;
    ForEachChild([&](ZelAssemblyEntity* c) { sum += c->CountPartInstances(); });
    return sum;
}

void ZelAssembly::TallyTriangles(ZelTriangleTally& tally) {
    ForEachChild([&](ZelAssemblyEntity* c) { c->TallyTriangles(tally); });
}

int64_t ZelAssembly::GeometrySize() {
    int64_t sum = 0;
    ForEachChild([&](ZelAssemblyEntity* c) { sum += c->GeometrySize(); });
    return sum;
}

ZelBoundBox ZelAssembly::GetBoundBox(const ZelTransform& t) {
    ZelBoundBox result;
    if (m_children.IsEmpty() || drawingEnabled == 0) {
        return result;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    bool started = false;
    ForEachChild([&](ZelAssemblyEntity* c) {
        const ZelBoundBox box = c->GetBoundBox(w);
        if (!started) {
            result.Copy(box);
            started = !box.IsEmpty();
        } else if (!box.IsEmpty()) {
            result.Merge(box);
        }
    });
    return result;
}

// --- drawing ---------------------------------------------------------------------------------

void ZelAssembly::Draw(const ZelTransform& t, int mode, int pass, int parity) {
    if (drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    float m[16];
    nodeTransform.ToFloats(m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(m);
    const int childParity = mirrored ? (parity == 0 ? 1 : 0) : parity;
    ForEachChild([&](ZelAssemblyEntity* c) { c->Draw(w, mode, pass, childParity); });
    glPopMatrix();
}

void ZelAssembly::DrawNode(const ZelTransform& t, int mode, int pass, int parity) {
    if (drawingEnabled == 0) {
        return;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    float m[16];
    w.ToFloats(m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(m);
    ForEachChild([&](ZelAssemblyEntity* c) { c->Draw(w, mode, pass, parity); });
    glPopMatrix();
}

void ZelAssembly::DrawSimple(const ZelTransform& t) {
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    float m[16];
    nodeTransform.ToFloats(m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(m);
    ForEachChild([&](ZelAssemblyEntity* c) { c->DrawSimple(w); });
    glPopMatrix();
}

void ZelAssembly::DrawExplode() {
    float m[16];
    explodeTransform.ToFloatsTransposed(m);
    glPushMatrix();
    glLoadMatrixf(m);
    ForEachChild([&](ZelAssemblyEntity* c) { c->DrawExplode(); });
    glPopMatrix();
}

ZelAssemblyEntity* ZelAssembly::DrawClipPlane(ZelPoint p, ZelUnitVector n) {
    const ZelBoundBox b = GetBoundBox(ZelTransform());
    const float l = b.Diagonal();
    const float k = -(n.x * p.x + n.y * p.y + n.z * p.z);
    const ZelPoint c((b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, (b.zmin + b.zmax) / 2);
    const float s = -(n.x * c.x + n.y * c.y + n.z * c.z + k) / (n.x * n.x + n.y * n.y + n.z * n.z);
    const ZelPoint q(c.x + s * n.x, c.y + s * n.y, c.z + s * n.z);

    ZelVector u;
    if (std::fabs(n.z) < 0.9f) {
        u.Set(0, 0, 1);
    } else if (std::fabs(n.y) < 0.9f) {
        u.Set(0, 1, 0);
    } else if (std::fabs(n.x) < 0.9f) {
        u.Set(1, 0, 0);
    }
    const ZelUnitVector a = UnitCross(u, n);
    const ZelUnitVector bb = UnitCross(a, n);
    auto corner = [&](float sa, float sb) {
        const ZelUnitVector dir(sa * a.x + sb * bb.x, sa * a.y + sb * bb.y, sa * a.z + sb * bb.z);
        return ZelPoint(q.x + l * dir.x, q.y + l * dir.y, q.z + l * dir.z);
    };
    const ZelPoint v1 = corner(1, 1), v2 = corner(-1, 1), v3 = corner(-1, -1), v4 = corner(1, -1);

    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const GLfloat diffuse[4] = {0.6f, 0.6f, 0.6f, 0.6f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const ZelUnitVector e1(v2.x - v1.x, v2.y - v1.y, v2.z - v1.z);
    const ZelUnitVector e2(v3.x - v2.x, v3.y - v2.y, v3.z - v2.z);
    const ZelUnitVector normal = UnitCross(e1, e2);
    glBegin(GL_POLYGON);
    glNormal3f(normal.x, normal.y, normal.z);
    glVertex3f(v1.x, v1.y, v1.z);
    glVertex3f(v2.x, v2.y, v2.z);
    glVertex3f(v3.x, v3.y, v3.z);
    glVertex3f(v4.x, v4.y, v4.z);
    glEnd();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    Draw(ZelTransform(), 2, 4, 0);
    glEnable(GL_DEPTH_TEST);
    return this;
}

// --- picking ---------------------------------------------------------------------------------

int ZelAssembly::PickNearest(ZelPickKind kind, const ZelPickRequest& req, ZelPickResult& out,
                             const ZelTransform& t) {
    if (drawingEnabled == 0) {
        return 0;
    }
    ZelTransform w(nodeTransform);
    w.Multiply(t);
    ZelNearestHit nearest(req, out);
    ForEachChild([&](ZelAssemblyEntity* c) {
        nearest.Offer([&](ZelPickResult& r) { return c->Pick(kind, req, r, w); });
    });
    return nearest.Finish(out);
}

int ZelAssembly::PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    return PickNearest(ZelPickKind::Point, req, out, t);
}
int ZelAssembly::PickEdge(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    return PickNearest(ZelPickKind::Edge, req, out, t);
}
int ZelAssembly::PickPartInstance(const ZelPickRequest& req, ZelPickResult& out,
                                  const ZelTransform& t) {
    return PickNearest(ZelPickKind::PartInstance, req, out, t);
}
int ZelAssembly::PickCrossSectionPoint(const ZelPickRequest& req, ZelPickResult& out,
                                       const ZelTransform& t) {
    return PickNearest(ZelPickKind::CrossSectionPoint, req, out, t);
}
int ZelAssembly::PickCrossSectionEdge(const ZelPickRequest& req, ZelPickResult& out,
                                      const ZelTransform& t) {
    return PickNearest(ZelPickKind::CrossSectionEdge, req, out, t);
}
int ZelAssembly::PickSegment(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    return PickNearest(ZelPickKind::Segment, req, out, t);
}
int ZelAssembly::PickArc(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    return PickNearest(ZelPickKind::Arc, req, out, t);
}
