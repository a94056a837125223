/*
 * Tests saving a ZelTriMesh through its two records and reading it back: the object record written
 * by CArchive (class record, counts, triangle list) and the separate geometry record (header,
 * vertex positions, triangle records) handled by WriteGeometry and ReadGeometry. A mesh is always
 * loaded with LoadObject first, and ReadGeometry then fills that loaded mesh. Round trips are
 * checked with ExpectSameMesh, which matches triangles by their list position. Damaged or
 * hand-built bytes must end in a CArchiveException whose cause names the kind of damage, and
 * meshes too large for the format must be refused when saved.
 */
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using TriMeshArchive = ElementTest;

// The archive sits in its own scope so it is destroyed before the bytes are taken, so anything it
// writes on destruction is in the stream.
std::vector<uint8_t> StoreObject(const CObject* ob) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar.WriteObject(ob);
    }
    return stream.Bytes();
}

// Takes the bytes by value and moves them into the stream; a CArchiveException from a damaged
// record reaches the caller, which is how the damage tests see the cause.
std::unique_ptr<ZelTriMesh> LoadObject(std::vector<uint8_t> bytes) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    return std::unique_ptr<ZelTriMesh>(ar.ReadObjectAs<ZelTriMesh>());
}

// Reads the geometry record; returns the offset reached.
size_t ReadGeometry(ZelTriMesh& mesh, std::vector<uint8_t>& bytes, int version = 5) {
    // The version is set before reading because the layout depends on it: the version 4 record
    // lacks the 8 bytes at offsets 144 to 151 of the version 5 one.
    mesh.fileVersion = version;
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    mesh.ReadGeometry(buffer, offset);
    // Callers compare this offset with the buffer size to prove the whole record was consumed.
    return offset;
}

// Copies the raw bytes of v in host byte order to offset at; there is no bounds check, so at plus
// sizeof(T) must lie within the vector.
template <class T> void Poke(std::vector<uint8_t>& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// A mixed-winding cube plus one triangle with given normals, smoothed at 40 degrees.
std::unique_ptr<ZelTriMesh> SampleMesh() {
    auto mesh = std::make_unique<ZelTriMesh>();
    mesh->SetThresholdAngle(40.0f);
    mesh->BeginTriMesh();
    for (const auto& t : Cube(0b0110)) {
        mesh->AddTriangle3P(t.data());
    }
    const float points[9] = {3, 0, 0, 4, 0, 0, 3, 1, 0};
    const float normals[9] = {0, 0.6f, 0.8f, 0, 0, 1, 0, 0, 1};
    mesh->AddTriangle3P3N(points, normals);
    mesh->EndTriMesh();
    // The second call runs the angle step over the finished mesh, so the normals and flags that
    // get stored are valid for 40 degrees.
    mesh->SetThresholdAngle(40.0f);
    for (int i = 0; i < 3; ++i) {
        // Sets the colour to 0, 0.25 and 0.5; only the last channel is compared after reading.
        mesh->externalColor[i] = 0.25f * i;
    }
    mesh->simpleShadeMode = ZelTriangleMesh;
    return mesh;
}

// Triangles of the two meshes are paired by list position, and neighbours are compared as list
// positions, because the pointers of different meshes never match.
void ExpectSameMesh(const ZelTriMesh& read, const ZelTriMesh& written) {
    ASSERT_EQ(read.vertexCount, written.vertexCount);
    ASSERT_EQ(read.triangleCount, written.triangleCount);
    // The reader is expected to leave exactly ten spare entries past the vertex count.
    EXPECT_EQ(read.vertexArray.size(), static_cast<size_t>(written.vertexCount) + 10);
    for (int i = 0; i < written.vertexCount; ++i) {
        EXPECT_TRUE(read.vertexArray[i].IsEqual(written.vertexArray[i])) << i;
    }
    EXPECT_EQ(read.simpleShadeMode, written.simpleShadeMode);
    EXPECT_EQ(read.normalsValid, written.normalsValid);
    EXPECT_EQ(read.surfaceVisible, written.surfaceVisible);
    EXPECT_EQ(read.externalColor[2], written.externalColor[2]);
    const auto a = Triangles(read), b = Triangles(written);
    std::map<const ZelTriangle*, int> ia, ib;
    for (size_t i = 0; i < a.size(); ++i) {
        ia[a[i]] = static_cast<int>(i);
        ib[b[i]] = static_cast<int>(i);
    }
    // A missing neighbour maps to -1 on both sides, so two open edges compare equal.
    ia[nullptr] = ib[nullptr] = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // The walk marks are cleared on reading; everything else comes back as stored.
        EXPECT_EQ(a[i]->flags, b[i]->flags & ~(ZelTriangle::kVisited | ZelTriangle::kLinkMark));
        EXPECT_EQ(a[i]->normalSource, b[i]->normalSource);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a[i]->v[c], b[i]->v[c]);
            EXPECT_TRUE(read.CornerOf(a[i], c).IsEqual(written.CornerOf(b[i], c))) << c;
            EXPECT_EQ(ia[a[i]->Neighbour(c)], ib[b[i]->Neighbour(c)]);
            // Corner normals need only agree within 1e-6, not bit for bit.
            EXPECT_NEAR(a[i]->cn[c].x, b[i]->cn[c].x, 1e-6);
            EXPECT_NEAR(a[i]->cn[c].y, b[i]->cn[c].y, 1e-6);
            EXPECT_NEAR(a[i]->cn[c].z, b[i]->cn[c].z, 1e-6);
        }
        EXPECT_NEAR(a[i]->faceNormal.z, b[i]->faceNormal.z, 1e-6);
        EXPECT_NEAR(a[i]->faceNormal.x, b[i]->faceNormal.x, 1e-6);
    }
}

TEST_F(TriMeshArchive, GeometrySizeCountsHeaderVerticesAndTriangles) {
    auto mesh = BuildMesh(Grid(1, 1, [](int) { return true; }));
    EXPECT_EQ(mesh->vertexCount, 4);
    // A 1 by 1 grid gives 4 vertices and 2 triangles: 170 header bytes, plus 4 times 12 for
    // positions, plus 2 times 48 for triangles, is 314.
    EXPECT_EQ(mesh->GeometrySize(), 314);
}

TEST_F(TriMeshArchive, BothRecordsReadBackInBothFormats) {
    auto written = SampleMesh();
    const std::vector<uint8_t> archive = StoreObject(written.get());
    const std::vector<uint8_t> current = Geometry(*written);
    // Builds the version 4 geometry record by cutting bytes 144 to 151 out of the current one.
    std::vector<uint8_t> old(current.begin(), current.begin() + 144);
    old.insert(old.end(), current.begin() + 152, current.end());

    for (const int version : {5, 4}) {
        SCOPED_TRACE(version);
        zelThresholdAngle = 12.0f; // the triangle records put back the angle they were saved with
        auto read = LoadObject(archive);
        ASSERT_TRUE(read);
        EXPECT_EQ(zelThresholdAngle, 40.0f);
        std::vector<uint8_t> bytes = version == 5 ? current : old;
        // Both formats must be consumed to their last byte.
        EXPECT_EQ(ReadGeometry(*read, bytes, version), bytes.size());
        ExpectSameMesh(*read, *written);
        EXPECT_EQ(Inspect(*read).smoothEdges, Inspect(*written).smoothEdges);
        // The version 4 record carries no transparency, so the reader is expected to give 1.05.
        EXPECT_EQ(read->transparency, version == 5 ? written->transparency : 1.05f);
        // Strips are never valid straight after reading.
        EXPECT_EQ(read->stripsValid, 0);
    }
    EXPECT_TRUE(messages.empty());
}

// Reading links and decides edges as each triangle arrives, and starts again with the full
// pass where an edge has more than two triangles or two triangles share every vertex: the
// neighbours and flags read back are those of the pass that built the mesh, over the shared
// small meshes and over edges that three triangles meet at.
TEST_F(TriMeshArchive, ReadLinksAndEdgesAreThoseOfTheFullPass) {
    struct Named {
        const char* name;
        Soup soup;
    };
    std::vector<Named> meshes;
    for (const MeshCase& c : SmallMeshes()) {
        meshes.push_back({c.name, c.soup});
    }
    // The third triangle stands upright on the x-axis edge that the first two share, so three
    // triangles meet at one edge.
    meshes.push_back({"three triangles on one edge, the third linked",
                      {Tri(0, 0, 0, 1, 0, 0, 0, 1, 0), Tri(1, 0, 0, 0, 0, 0, 0, -1, 0),
                       Tri(0, 0, 0, 1, 0, 0, 0, 0, 1)}});
    Soup fins = Grid(1, 4, [](int) { return true; });
    // Each added triangle stands on the edge from (1,0,0) to (1,1,0), with its apex at height 1, 2
    // or 3.
    for (int k = 1; k <= 3; ++k) {
        fins.push_back(Tri(1, 0, 0, 1, 1, 0, 1.5f, 0.5f, static_cast<float>(k)));
    }
    meshes.push_back({"four triangles on one edge beside a strip", fins});
    for (const Named& c : meshes) {
        SCOPED_TRACE(c.name);
        auto written = BuildMesh(c.soup);
        written->SetThresholdAngle(30.0f);
        const std::vector<uint8_t> archive = StoreObject(written.get());
        std::vector<uint8_t> bytes = Geometry(*written);
        auto read = LoadObject(archive);
        ASSERT_TRUE(read);
        // The reader has to consume the whole geometry record even where it falls back to the full
        // pass.
        ASSERT_EQ(ReadGeometry(*read, bytes), bytes.size());
        ExpectSameMesh(*read, *written);
        EXPECT_EQ(Inspect(*read).smoothEdges, Inspect(*written).smoothEdges);
    }
    EXPECT_TRUE(messages.empty());
}

// Past 0x7FFE objects the archive refers to classes and objects in its long form.
TEST_F(TriMeshArchive, MeshWithMoreTrianglesThanShortIndicesReadsBack) {
    auto written = BuildMesh(Grid(120, 150, [](int k) { return k % 7 != 0; }));
    // More than 0x7FFE triangles means the archive has to use its long form for indices.
    ASSERT_GT(written->triangleCount, 0x7FFE);
    const std::vector<uint8_t> archive = StoreObject(written.get());
    std::vector<uint8_t> geometry = Geometry(*written);
    auto read = LoadObject(archive);
    ReadGeometry(*read, geometry);
    ExpectSameMesh(*read, *written);
}

// One way to damage a good record: a name for the trace, a change to a copy of the bytes, and the
// exception cause that loading must report.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    CArchiveException::Cause cause;
};

// The object record of a two-triangle mesh: its class record (16 bytes), simple shade mode at
// 16, vertex count at 18, triangle count at 22, the list's count at 26, the first triangle's
// class record and its 6 bytes from 28, the second (a class reference) from 51.
TEST_F(TriMeshArchive, DamagedArchiveRecordIsTheArchivesError) {
    auto mesh = BuildMesh(Grid(1, 1, [](int) { return true; }));
    const std::vector<uint8_t> good = StoreObject(mesh.get());
    // 16 bytes of class record, 12 of counts, 23 for the first triangle, 8 for the second and 16
    // more to the end: 75 bytes.
    ASSERT_EQ(good.size(), 16u + 12 + 23 + 8 + 16);
    // Makes a damage that cuts the bytes to n: cut(20) ends inside the vertex count at 18 to 21,
    // and cut(55) ends inside the second triangle at 51 to 58.
    auto cut = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const std::vector<Damage> cases = {
        {"cut in the counts", cut(20), CArchiveException::endOfFile},
        {"cut before the list", cut(27), CArchiveException::endOfFile},
        {"cut inside a triangle", cut(55), CArchiveException::endOfFile},
        {"cut in the flags", cut(good.size() - 1), CArchiveException::endOfFile},
        {"triangle count above the list's",
         [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 22, 3); }, CArchiveException::generic},
        {"counts larger than the data",
         [](std::vector<uint8_t>& b) {
             // Both counts claim 60000 while the data holds two triangles, so loading must run out
             // of bytes and report the end of file.
             Poke<int32_t>(b, 22, 60000);
             Poke<uint16_t>(b, 26, 60000);
         },
         CArchiveException::endOfFile},
        {"negative vertex count", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 18, -4); },
         CArchiveException::generic},
        {"second triangle names an unknown class",
         [](std::vector<uint8_t>& b) { Poke<uint16_t>(b, 51, 0x8000 | 40); },
         CArchiveException::badIndex},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        try {
            // Loading has to throw; a load that returns means the damage went unnoticed.
            LoadObject(bytes);
            FAIL() << "damaged record read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, d.cause) << e.what();
        }
    }
}

TEST_F(TriMeshArchive, ListOfOtherObjectsIsRefused) {
    struct Case {
        const char* name;
        // Only the second list entry changes from case to case; the class record, counts and first
        // triangle are always the same.
        std::function<void(CArchive&)> entries; // after a count of 2
        CArchiveException::Cause cause;
    };
    ZelTriangle triangle;
    ZelPoint point;
    const std::vector<Case> cases = {
        {"another class", [&](CArchive& ar) { ar.WriteObject(&point); },
         CArchiveException::badClass},
        {"an empty entry", [&](CArchive& ar) { ar.WriteObject(nullptr); },
         CArchiveException::generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            // The mesh's class record and its counts as the mesh writes them.
            ar.WriteClass(ZelTriMesh::GetThisClass());
            // Shade mode 5, vertex count 3 and triangle count 2, followed by a list count of 2
            // that matches the triangle count.
            ar << int16_t(5) << int32_t(3) << int32_t(2);
            ar.WriteCount(2);
            {
                // The first entry is a genuine triangle record, so any refusal comes from the
                // second entry alone.
                CArchive::UnsharedObjects first(ar, ZelTriangle::GetThisClass());
                triangle.StoreRecord(first.Add(ZelTriangle::kStoredRecordBytes));
                first.Finish();
            }
            c.entries(ar);
        }
        try {
            LoadObject(stream.Bytes());
            FAIL() << "accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
    }
}

TEST_F(TriMeshArchive, TriangleListedTwiceIsRefused) {
    auto mesh = BuildMesh(Grid(1, 1, [](int) { return true; }));
    std::vector<uint8_t> bytes = StoreObject(mesh.get());
    // The second of the two triangles follows the first one's class record and record: its tag
    // names the class, and the first triangle took the index after the class's. The second
    // entry becomes a reference to the first triangle.
    const std::string name = "ZelTriangle";
    const auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(found, bytes.end());
    // The second entry starts after the class name and the first triangle's record; this counts on
    // the class name being the last part of the class record.
    const size_t second =
        static_cast<size_t>(found - bytes.begin()) + name.size() + ZelTriangle::kStoredRecordBytes;
    ASSERT_LE(second + 2 + ZelTriangle::kStoredRecordBytes, bytes.size());
    // Tags are read little-endian; a set top bit marks a reference to a class already seen.
    const unsigned tag = bytes[second] | bytes[second + 1] << 8;
    ASSERT_EQ(tag & 0x8000u, 0x8000u) << "a class reference";
    // For example, a class at index 1 puts the first triangle at index 2.
    const unsigned firstTriangle = (tag & 0x7FFFu) + 1;
    // The second triangle's record is removed, so the second entry is only a two-byte tag.
    bytes.erase(bytes.begin() + static_cast<long>(second + 2),
                bytes.begin() + static_cast<long>(second + 2 + ZelTriangle::kStoredRecordBytes));
    // The new tag has its top bit clear, so it reads as an object reference rather than a class
    // reference.
    bytes[second] = static_cast<uint8_t>(firstTriangle);
    bytes[second + 1] = static_cast<uint8_t>(firstTriangle >> 8);
    // The triangles are made later, so the reference names an index no object answers.
    try {
        LoadObject(bytes);
        FAIL() << "one triangle owned twice";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << e.what();
    }
}

TEST_F(TriMeshArchive, DamagedGeometryRecordIsTheArchivesError) {
    auto written = BuildMesh(Grid(1, 1, [](int) { return true; }));
    const std::vector<uint8_t> archive = StoreObject(written.get());
    // Triangle records start at 170 + 48 = 218 and take 48 bytes each; their corner indices lie at
    // 36, 40 and 44 within a record.
    const std::vector<uint8_t> good = Geometry(*written); // 170 + 48 + 96
    auto cut = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const std::vector<Damage> cases = {
        {"cut in the header", cut(100), CArchiveException::endOfFile},
        {"cut in the vertices", cut(200), CArchiveException::endOfFile},
        {"cut in the last triangle", cut(good.size() - 2), CArchiveException::endOfFile},
        {"corner index past the vertices",
         [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 170 + 48 + 36 + 4, 4); },
         CArchiveException::generic},
        {"negative corner index",
         [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 170 + 48 + 48 + 40, -1); },
         CArchiveException::generic},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        // Each case loads a fresh mesh because ReadGeometry changes the mesh it fills.
        auto read = LoadObject(archive);
        try {
            ReadGeometry(*read, bytes);
            FAIL() << "damaged geometry read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, d.cause) << e.what();
        }
        // The mesh is still whole enough to be deleted.
        EXPECT_EQ(read->triangleCount, 2);
    }
}

TEST_F(TriMeshArchive, VertexCountBeyondTheDataIsRefusedBeforeAllocating) {
    auto written = BuildMesh(Grid(1, 1, [](int) { return true; }));
    std::vector<uint8_t> archive = StoreObject(written.get());
    // 0x7FFFFFF0 vertices at 12 bytes each is far past what a 32-bit size holds.
    Poke<int32_t>(archive, 18, 0x7FFFFFF0);
    std::vector<uint8_t> geometry = Geometry(*written);
    auto read = LoadObject(archive);
    EXPECT_GT(read->GeometrySize(), int64_t{0x7FFFFFFF}); // computed without overflow
    try {
        ReadGeometry(*read, geometry);
        FAIL() << "read a vertex count the data does not hold";
    } catch (const CArchiveException& e) {
        // The count must be checked against the bytes left, giving end of file, rather than
        // trusted for an allocation.
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST_F(TriMeshArchive, MeshTooLargeForTheFormatIsRefusedWhenSaved) {
    auto mesh = BuildMesh(Grid(1, 1, [](int) { return true; }));
    mesh->vertexCount = 200'000'000; // 2.4 GB of positions
    // 170 + 12 times 200 000 000 + 96 comes to 2 400 000 266 bytes, more than a 32-bit size holds.
    EXPECT_EQ(mesh->GeometrySize(), 170 + 12 * int64_t{200'000'000} + 96);
    for (int step = 0; step < 2; ++step) {
        try {
            if (step == 0) {
                StoreObject(mesh.get());
            } else {
                // The buffer holds only 1024 bytes, so the size check has to fire before anything
                // is written.
                std::vector<uint8_t> bytes(1024);
                ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
                size_t offset = 0;
                mesh->WriteGeometry(buffer, offset);
            }
            FAIL() << "saved a mesh the format cannot hold";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::generic);
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
    // Puts back the true count of 4, so the mesh's destruction works on its real vertex array.
    mesh->vertexCount = 4;
}

} // namespace
