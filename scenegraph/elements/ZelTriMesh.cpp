// The mesh itself: its triangle list, clearing, and its two records (the
// share of the geometry block and the archive record; reading the share lives in
// ZelTriMeshRead.cpp). Building and welding live in ZelTriMeshBuild.cpp, normals, edges and
// transforms in ZelTriMeshNormals.cpp.
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelStripJob.h"
#include "scenegraph/elements/ZelLightFormJob.h"

#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshPickIndex.h"
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/geometry/ZelLargePages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <utility>

using namespace ZelTriMeshDetail;

IMPLEMENT_SERIAL(ZelTriMesh, ZelBasicElement, 0)

namespace {
constexpr int64_t kMaxStoredSize = std::numeric_limits<int32_t>::max();
} // namespace

ZelTriMesh::ZelTriMesh() {
    transparency = 1.05f;
}

ZelTriMesh::~ZelTriMesh() {
    ZelTriMesh::Clear();
}

void ZelTriMesh::GeometryChanged() {
    StopStripBuild();
    m_lightJob.reset();
    m_light.reset();
    m_lightTried = false;
    m_anglesValid = false;
    m_pickIndex.reset();
    m_boxCache.reset();
}

const ZelTriMeshPickIndex* ZelTriMesh::PickIndex() const {
    // Below this a scan is as quick as a look-up.
    constexpr int32_t kIndexedTriangles = 32;
    if (!m_pickIndexOn || building != 0 || triangleCount < kIndexedTriangles) {
        return nullptr;
    }
    if (!m_pickIndex) {
        m_pickIndex = std::make_unique<ZelTriMeshPickIndex>(*this);
    }
    return m_pickIndex.get();
}

void ZelTriMesh::Clear() {
    GeometryChanged();
    ZelBasicElement::Clear();
    DeleteTriangles();
    vertexArray.clear();
    vertexTriangles.clear();
    stripBuffer.clear();
    stripBuffer.shrink_to_fit();
    vertexCount = 0;
    normalsValid = 0;
    building = 0;
}

void ZelTriMesh::DeleteTriangles() {
    triangleList.RemoveAll();
    m_unmade = {};
    triangleCount = 0;
}

void ZelTriMesh::MakeUnmadeTriangles() {
    const size_t first = triangleList.Size();
    for (size_t i = 0; i < m_unmade.stored.size(); ++i) {
        ZelTriangle::MakeStored(triangleList.SlotAt(first + i), m_unmade.stored[i]);
    }
    triangleList.Made(m_unmade.stored.size());
    m_unmade = {};
}

void ZelTriMesh::FollowMovedTriangles(const ZelTriangle* old) {
    if (old != nullptr && old != triangleList.Data()) {
        vertexTriangles.Rebase(old);
    }
}

void ZelTriMesh::ResetVertexTriangles(size_t count) {
    vertexTriangles.clear();
    vertexTriangles.resize(count);
}

void ZelTriMesh::ClearTriangleFlags(uint8_t bits) {
    m_anglesValid = false; // flags only: the pick index holds none

    ForEachTriangle([bits](ZelTriangle* t) { t->ClearFlag(bits); });
}

size_t ZelTriMesh::UsedVertexCount() const {
    return std::min(static_cast<size_t>(std::max(vertexCount, 0)), vertexArray.size());
}

// ---------------------------------------------------------------------------------------------
// Geometry record and archive record

int64_t ZelTriMesh::GeometrySize() {
    return ZelBasicElement::GeometrySize() + 12 * static_cast<int64_t>(vertexCount) +
           48 * static_cast<int64_t>(triangleCount);
}

void ZelTriMesh::CheckStorable() {
    const int64_t size = GeometrySize();
    if (size > kMaxStoredSize) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh too large to save: its geometry takes " +
                                    std::to_string(size) + " bytes, the format holds at most " +
                                    std::to_string(kMaxStoredSize));
    }
    if (vertexCount < 0 || static_cast<size_t>(vertexCount) > vertexArray.size() ||
        triangleCount != triangleList.GetCount()) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh counts do not match its data");
    }
}

void ZelTriMesh::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    CheckStorable();
    ZelBasicElement::WriteGeometry(buffer, offset);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const ZelVertex& p = vertexArray[static_cast<size_t>(i)];
        const float xyz[3] = {p.x, p.y, p.z};
        buffer.Put(offset, xyz, sizeof xyz);
    }
    ForEachTriangle([&](const ZelTriangle* t) {
        uint8_t record[48];
        for (int c = 0; c < 3; ++c) {
            const float n[3] = {t->cn[c].x, t->cn[c].y, t->cn[c].z};
            std::memcpy(record + 12 * c, n, sizeof n);
        }
        std::memcpy(record + 36, t->v, sizeof t->v);
        buffer.Put(offset, record, sizeof record);
    });
}

namespace {
// A stored triangle: the class tag word, then its record.
constexpr uint64_t kMinStoredTriangleBytes = sizeof(WORD) + ZelTriangle::kStoredRecordBytes;
} // namespace

void ZelTriMesh::Serialize(CArchive& ar) {
    ZelBasicElement::Serialize(ar);
    if (ar.IsStoring()) {
        CheckStorable();
        ar << static_cast<int16_t>(simpleShadeMode) << vertexCount << triangleCount;
        ar.WriteCount(static_cast<DWORD>(triangleList.GetCount()));
        // Only this list holds its triangles, so the archive need not remember them.
        CArchive::UnsharedObjects triangles(ar, ZelTriangle::GetThisClass());
        ForEachTriangle([&triangles](const ZelTriangle* t) {
            t->StoreRecord(triangles.Add(ZelTriangle::kStoredRecordBytes));
        });
        triangles.Finish();
        ar << surfaceVisible << normalsValid << building << cachedArea;
        return;
    }
    int16_t simple = 0;
    int32_t vertices = 0, triangles = 0;
    ar >> simple >> vertices >> triangles;
    if (vertices < 0 || triangles < 0) {
        throw CArchiveException(CArchiveException::generic, "negative triangle mesh count");
    }
    const DWORD listed = ar.ReadCount();
    if (listed != static_cast<DWORD>(triangles)) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh holds " + std::to_string(listed) +
                                    " triangles, its count says " + std::to_string(triangles));
    }
    // Each triangle takes at least its two-byte tag.
    ar.EnsureRemaining(listed, 2);
    GeometryChanged();
    DeleteTriangles();
    vertexArray.clear();
    vertexTriangles.clear();
    simpleShadeMode = static_cast<ZelShadeMode>(simple);
    vertexCount = vertices;
    // Room for the triangles' list entries: each triangle takes at least its tag and record,
    // so no more than the bytes left can hold are made room for, whatever the count claims.
    const size_t room =
        static_cast<size_t>(std::min<uint64_t>(listed, ar.Remaining() / kMinStoredTriangleBytes));
    // The triangles are made when the geometry is read, on the threads that read it, so that
    // reading the tree does not wait for a large mesh's memory: their room is taken here, its
    // pages untouched.
    triangleList.Reserve(room);
    m_unmade.stored.reserve(room);
    float angle = zelThresholdAngle;
    const DWORD read = ar.ReadUnmadeObjects<ZelTriangle, ZelTriangle::kStoredRecordBytes>(
        listed, [&](const uint8_t* record) {
            m_unmade.stored.push_back(static_cast<uint16_t>(record[0] | record[1] << 8));
            std::memcpy(&angle, record + 2, sizeof angle);
        });
    if (read < listed) {
        // Null, or a reference to an object some list already holds.
        const bool empty = ar.ReadObject(ZelTriangle::GetThisClass()) == nullptr;
        throw CArchiveException(CArchiveException::generic,
                                empty ? "triangle mesh entry is empty"
                                      : "triangle stored twice in the triangle meshes");
    }
    // Each triangle record carries the process-wide angle; the last one read holds.
    zelThresholdAngle = angle;
    triangleCount = static_cast<int32_t>(read);
    ar >> surfaceVisible >> normalsValid >> building >> cachedArea;
    stripsValid = 0;
}
