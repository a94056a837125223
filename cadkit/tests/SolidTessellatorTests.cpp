// Solid tessellation: closed meshes of the right area and volume for simple shapes written by
// hand (tests/data), normals outward and following a face's sense, body transforms, every SAT
// fixture and every solid inside the DXF and DWG fixtures, faces without exact surface drawn as
// edges, and the vectoriser's triangles, normals and edges for solids, mirrored inserts included.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/SatFile.h"
#include "cadkit/sat/SatReader.h"
#include "cadkit/solid/SolidTessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace cadkit {
namespace {

constexpr double kPi = std::numbers::pi;

std::string dataFile(const std::string& name) {
    return std::string(KX_CADKIT_TEST_DIR) + "/data/" + name;
}

// What the tests check of a triangle soup.
struct MeshFacts {
    double area = 0.0;
    double volume = 0.0;            // signed: positive when the triangles face outward
    std::size_t openEdges = 0;      // edges not matched by one edge running the other way
    std::size_t againstWinding = 0; // corner normals pointing against their triangle's side
    Point3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
};

MeshFacts factsOf(const std::vector<Point3>& corners, const std::vector<Point3>& normals) {
    MeshFacts f;
    using Key = std::tuple<long long, long long, long long>;
    auto key = [](Point3 p) {
        return Key{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
    };
    std::map<std::pair<Key, Key>, int> edges; // directed edge -> uses not yet matched
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        const Point3 a = corners[t], b = corners[t + 1], c = corners[t + 2];
        const Point3 n = cross(b - a, c - a);
        f.area += length(n) / 2.0;
        f.volume += dot(a, cross(b, c)) / 6.0;
        for (std::size_t k = 0; k < 3; ++k) {
            if (dot(normals[t + k], n) < 0.0) {
                ++f.againstWinding;
            }
            const Point3& p = corners[t + k];
            f.low = {std::min(f.low.x, p.x), std::min(f.low.y, p.y), std::min(f.low.z, p.z)};
            f.high = {std::max(f.high.x, p.x), std::max(f.high.y, p.y), std::max(f.high.z, p.z)};
            const Key from = key(corners[t + k]), to = key(corners[t + (k + 1) % 3]);
            auto back = edges.find({to, from});
            if (back != edges.end()) {
                if (--back->second == 0) {
                    edges.erase(back);
                }
            } else {
                ++edges[{from, to}];
            }
        }
    }
    for (const auto& [edge, uses] : edges) {
        f.openEdges += static_cast<std::size_t>(uses);
    }
    return f;
}

bool tessellateText(const std::string& text, SolidMesh& mesh, int segments = 48) {
    SatModel model;
    ReadResult r = SatReader::read(text, model);
    EXPECT_TRUE(r.ok) << r.error;
    SolidRequest request;
    request.segmentsPerCircle = segments;
    return r.ok && tessellateSolid(model, request, mesh);
}

TEST(SolidTessellator, SimpleShapesAreClosedWithTheirAreaAndVolume) {
    struct Case {
        const char* file;
        double area, volume;
    } cases[] = {
        {"box.sat", 52.0, 24.0},                          // 2 x 3 x 4
        {"cylinder.sat", 6.0 * kPi, 2.0 * kPi},           // r 1, h 2
        {"sphere.sat", 16.0 * kPi, 32.0 * kPi / 3.0},     // r 2
        {"torus.sat", 12.0 * kPi * kPi, 6.0 * kPi * kPi}, // R 3, r 1
        {"plate_with_hole.sat", 48.0, 16.0 - kPi},        // 4 x 4 x 1, hole r 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SolidMesh mesh;
        ASSERT_TRUE(tessellateText(test::readFile(dataFile(c.file)), mesh)) << mesh.note;
        EXPECT_EQ(mesh.facesAsEdges, 0) << mesh.note;
        ASSERT_GT(mesh.triangleCount(), 0u);
        const MeshFacts f = factsOf(mesh.corners, mesh.normals);
        EXPECT_EQ(f.openEdges, 0u);
        EXPECT_EQ(f.againstWinding, 0u);
        EXPECT_NEAR(f.area, c.area, 0.01 * c.area);
        EXPECT_NEAR(f.volume, c.volume, 0.01 * c.volume);
    }
}

TEST(SolidTessellator, ReversedFaceFlipsItsNormals) {
    const std::string forward = test::readFile(dataFile("square_sheet.sat"));
    std::string reversed = forward;
    const std::size_t at = reversed.find("forward single");
    ASSERT_NE(at, std::string::npos);
    reversed.replace(at, 7, "reversed");
    struct Case {
        const std::string* text;
        double nz;
    } cases[] = {{&forward, 1.0}, {&reversed, -1.0}};
    for (const Case& c : cases) {
        SolidMesh mesh;
        ASSERT_TRUE(tessellateText(*c.text, mesh));
        ASSERT_EQ(mesh.triangleCount(), 2u);
        for (const Point3& n : mesh.normals) {
            EXPECT_NEAR(n.z, c.nz, 1e-12);
        }
        const MeshFacts f = factsOf(mesh.corners, mesh.normals);
        EXPECT_EQ(f.againstWinding, 0u);
        EXPECT_NEAR(f.area, 1.0, 1e-12);
    }
}

TEST(SolidTessellator, ExactSplineSurface) {
    // A quarter of the cylinder of radius 1 and height 2 about z, as a rational spline surface
    // (quadratic arc in u, straight in v) bounded by its four edges; its poles listed with u,
    // then with v, running fastest.
    for (const char* file :
         {"quarter_cylinder_spline.sat", "quarter_cylinder_spline_v_fastest.sat"}) {
        SCOPED_TRACE(file);
        SolidMesh mesh;
        ASSERT_TRUE(tessellateText(test::readFile(dataFile(file)), mesh));
        EXPECT_EQ(mesh.facesAsEdges, 0) << mesh.note;
        ASSERT_GT(mesh.triangleCount(), 0u);
        const MeshFacts f = factsOf(mesh.corners, mesh.normals);
        EXPECT_EQ(f.againstWinding, 0u);
        EXPECT_NEAR(f.area, kPi, 0.01 * kPi);
        for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
            const Point3& p = mesh.corners[i];
            EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
            EXPECT_GT(dot(mesh.normals[i], Point3{p.x, p.y, 0.0}), 0.99); // outward, radial
        }
    }
}

TEST(SolidTessellator, BodyTransformIsApplied) {
    // The 2 x 3 x 4 box turned a quarter about z, scaled by 2 and moved by (10, 20, 30).
    SolidMesh mesh;
    ASSERT_TRUE(tessellateText(test::readFile(dataFile("box_transformed.sat")), mesh));
    const MeshFacts f = factsOf(mesh.corners, mesh.normals);
    EXPECT_EQ(f.openEdges, 0u);
    EXPECT_EQ(f.againstWinding, 0u);
    EXPECT_NEAR(f.area, 52.0 * 4, 1e-9);
    EXPECT_NEAR(f.volume, 24.0 * 8, 1e-9);
    EXPECT_NEAR(f.low.x, 4.0, 1e-9);
    EXPECT_NEAR(f.high.x, 10.0, 1e-9);
    EXPECT_NEAR(f.low.y, 20.0, 1e-9);
    EXPECT_NEAR(f.high.y, 24.0, 1e-9);
    EXPECT_NEAR(f.low.z, 30.0, 1e-9);
    EXPECT_NEAR(f.high.z, 38.0, 1e-9);
}

TEST(SolidTessellator, FaceWithoutExactSurfaceIsDrawnAsItsEdges) {
    std::string text = test::readFile(dataFile("square_sheet.sat"));
    const std::size_t at = text.find("plane-surface");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, "procedural"); // a kind of surface the parser keeps no data of
    SolidMesh mesh;
    ASSERT_TRUE(tessellateText(text, mesh));
    EXPECT_EQ(mesh.triangleCount(), 0u);
    EXPECT_EQ(mesh.facesAsEdges, 1);
    EXPECT_EQ(mesh.edges.size(), 4u);
    EXPECT_NE(mesh.note.find("without exact data"), std::string::npos) << mesh.note;
}

// A solid without its model says why, so the import's message names it: the reader's own
// reason (a damaged data storage section, what in it) before the general ones.
TEST(SolidTessellator, SolidsWithoutAModelSayWhy) {
    struct Case {
        const char* name;
        bool binary;
        const char* readerNote;
        const char* note;
    };
    const Case cases[] = {
        {"text model missing", false, "", "no ACIS data"},
        {"binary model not found", true, "", "the binary ACIS data (SAB) is not in the drawing"},
        {"data storage damaged", true,
         "the drawing's data storage section could not be read (the data storage has no "
         "segment 3 (_data_))",
         "the drawing's data storage section could not be read (the data storage has no "
         "segment 3 (_data_))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity e;
        e.kind = EntityKind::AcisSolid;
        e.ensureExtra().satBinary = c.binary;
        e.extra->satNote = c.readerNote;
        SolidMesh mesh;
        EXPECT_FALSE(tessellateEntitySolid(e, 48, false, mesh));
        EXPECT_EQ(mesh.note, c.note);
    }
}

TEST(SolidTessellator, EverySatFixture) {
    const std::string dir = test::fixtureDir();
    struct Case {
        const char* file;
        std::size_t entities; // one per body; loose edges make one
        bool closed;          // every body a closed shell
        std::size_t edges;    // edge curves drawn in wireframe (a whole sphere shows its seam)
    } cases[] = {
        {"v1600_cgma_testgeom.sat", 1, true, 60},
        {"v1600_meshkit_holycyl.sat", 1, true, 12},
        {"v1600_meshkit_sphere.sat", 1, true, 1},
        {"v1900_dagmc_geom.sat", 3, true, 38},
        {"v1900_meshkit_spline.sat", 1, false, 1},
        {"v2400_meshkit_pieceOfTorus01.sat", 1, false, 4},
        {"v600_cgma_merge.sat", 2, true, 24},
        {"v700_ezdxf_cube777.sat", 1, true, 12},
        {"v700_ezdxf_prism.sat", 1, true, 16},
        {"v700_inventorloader_Dice.sat", 1, true, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db;
        ReadResult r = SatFile::readFile(dir + "/sat/" + c.file, db);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(db.blockRecords()[Database::kModelSpace].entities.size(), c.entities);
        std::size_t triangles = 0, edges = 0;
        std::vector<Point3> corners, normals;
        for (const Entity& e : db.blockRecords()[Database::kModelSpace].entities) {
            SolidMesh mesh, wire;
            ASSERT_TRUE(tessellateEntitySolid(e, 48, false, mesh)) << mesh.note;
            ASSERT_TRUE(tessellateEntitySolid(e, 48, true, wire)) << wire.note;
            EXPECT_EQ(mesh.facesAsEdges, 0) << mesh.note;
            triangles += mesh.triangleCount();
            edges += wire.edges.size();
            corners.insert(corners.end(), mesh.corners.begin(), mesh.corners.end());
            normals.insert(normals.end(), mesh.normals.begin(), mesh.normals.end());
        }
        EXPECT_EQ(edges, c.edges);
        const MeshFacts f = factsOf(corners, normals);
        EXPECT_EQ(f.againstWinding, 0u);
        if (c.closed) {
            EXPECT_GT(triangles, 0u);
            EXPECT_EQ(f.openEdges, 0u);
            EXPECT_GT(f.volume, 0.0);
        }
    }
}

TEST(SolidTessellator, SolidsInsideTheDrawingFixtures) {
    const std::string dir = test::fixtureDir();
    // Every solid tessellates; a 3DSOLID makes a closed volume, a REGION an open sheet. A file
    // with a twin (the same drawing saved otherwise) meshes to the twin's triangles and edges.
    struct Case {
        const char* file;
        std::size_t solids;
        const char* twin = nullptr;
    } cases[] = {
        {"dxf/AC1012_libredwg_example_r13.dxf", 3},
        {"dxf/AC1014_libredwg_example_r14.dxf", 3},
        {"dxf/AC1015_libredwg_example_2000.dxf", 3},
        {"dxf/AC1015_libredwg_example_2000_binary.dxf", 3},
        {"dxf/AC1015_libredwg_2000-TS1.dxf", 2},
        {"dxf/AC1015_ezdxf_torus_r2000.dxf", 1},
        {"dxf/AC1018_ezdxf_torus_r2004.dxf", 1},
        {"dxf/AC1021_ezdxf_torus_r2007.dxf", 1},
        {"dxf/AC1024_ezdxf_3dsolids.dxf", 5},
        {"dwg/AC1012_libredwg_example_r13.dwg", 3},
        {"dwg/AC1014_libredwg_example_r14.dwg", 3},
        {"dwg/AC1014_acadsharp_sample.dwg", 3},
        {"dwg/AC1015_libredwg_example_2000.dwg", 3},
        {"dwg/AC1015_libredwg_2000-TS1.dwg", 2},
        {"dwg/AC1015_libredwg_2000-Cone.dwg", 1},
        {"dwg/AC1015_acadsharp_sample.dwg", 3},
        // Binary models inside the solids' own records.
        {"dwg/AC1021_libredwg_example_2007.dwg", 3, "dxf/AC1015_libredwg_example_2000.dxf"},
        {"dwg/AC1021_acadsharp_sample.dwg", 3, "dxf/AC1032_acadsharp_sample_ascii.dxf"},
    };
    struct Totals {
        std::size_t solids = 0, triangles = 0, edges = 0;
    };
    auto meshAll = [&](const std::string& file) {
        Totals t;
        Database db;
        const std::string path = dir + "/" + file;
        const bool dwg = path.substr(path.size() - 4) == ".dwg";
        const ReadResult read = dwg ? DwgReader::readFile(path, db) : DxfReader::readFile(path, db);
        EXPECT_TRUE(read.ok) << read.error;
        for (const BlockRecord& b : db.blockRecords()) {
            for (const Entity& e : b.entities) {
                if (e.kind != EntityKind::AcisSolid) {
                    continue;
                }
                const std::string& type = db.typeNames()[e.typeIndex];
                SCOPED_TRACE(type);
                SolidMesh mesh, wire;
                EXPECT_TRUE(tessellateEntitySolid(e, 48, false, mesh)) << mesh.note;
                EXPECT_TRUE(tessellateEntitySolid(e, 48, true, wire)) << wire.note;
                EXPECT_EQ(mesh.facesAsEdges, 0) << mesh.note;
                EXPECT_GT(mesh.triangleCount(), 0u);
                const MeshFacts f = factsOf(mesh.corners, mesh.normals);
                EXPECT_EQ(f.againstWinding, 0u);
                EXPECT_EQ(f.openEdges == 0 && f.volume > 0.0, type == "3DSOLID");
                ++t.solids;
                t.triangles += mesh.triangleCount();
                t.edges += wire.edges.size();
            }
        }
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Totals got = meshAll(c.file);
        EXPECT_EQ(got.solids, c.solids);
        if (c.twin) {
            SCOPED_TRACE(c.twin);
            const Totals want = meshAll(c.twin);
            EXPECT_EQ(got.solids, want.solids);
            EXPECT_EQ(got.triangles, want.triangles);
            EXPECT_EQ(got.edges, want.edges);
        }
    }
    // The same cube in the forms R2004, R2007 and R2010 drawings embed (the later ones with a
    // use count in each vertex) meshes alike.
    std::vector<std::size_t> triangles;
    for (const char* file : {"made/AC1018_cube_sat20800.dxf", "made/AC1021_cube_sat21200.dxf",
                             "made/AC1024_cube_sat21500.dxf"}) {
        SCOPED_TRACE(file);
        Database db;
        ASSERT_TRUE(DxfReader::readFile(dir + "/" + file, db).ok);
        const auto& entities = db.blockRecords()[Database::kModelSpace].entities;
        ASSERT_EQ(entities.size(), 1u);
        SolidMesh mesh;
        ASSERT_TRUE(tessellateEntitySolid(entities[0], 48, false, mesh)) << mesh.note;
        EXPECT_EQ(mesh.facesMeshed, 6);
        EXPECT_EQ(mesh.facesAsEdges, 0);
        triangles.push_back(mesh.triangleCount());
    }
    EXPECT_EQ(triangles, std::vector<std::size_t>(3, 12));

    Database sab;
    ASSERT_TRUE(DxfReader::readFile(dir + "/dxf/AC1032_ezdxf_sphere_sab.dxf", sab).ok);
    SolidMesh mesh;
    ASSERT_TRUE(tessellateEntitySolid(sab.blockRecords()[Database::kModelSpace].entities[0], 48,
                                      false, mesh))
        << mesh.note;
    EXPECT_EQ(mesh.facesMeshed, 1); // the sphere
    EXPECT_EQ(mesh.facesAsEdges, 0);
}

// The box as a 3DSOLID in block "B", inserted with the given x scale.
Database boxInBlock(double xScale) {
    std::istringstream lines(test::readFile(dataFile("box.sat")));
    test::Tags solid = {{0, "3DSOLID"}, {8, "0"}, {100, "AcDbModelerGeometry"}, {70, "1"}};
    std::string line;
    while (std::getline(lines, line)) {
        solid.push_back({1, line});
    }
    test::Tags blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "B"},
                         {70, "0"},      {10, "0"},     {20, "0"},    {30, "0"}};
    blocks.insert(blocks.end(), solid.begin(), solid.end());
    blocks.insert(blocks.end(), {{0, "ENDBLK"}, {0, "ENDSEC"}});
    const test::Tags insert = {{0, "INSERT"},
                               {8, "0"},
                               {2, "B"},
                               {10, "0"},
                               {20, "0"},
                               {30, "0"},
                               {41, std::to_string(xScale)}};
    Database db;
    ReadResult r = DxfReader::readBuffer(test::asciiDxf(test::withEntities(insert, blocks)), db);
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

struct SolidTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override {}
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override {
        lines.emplace_back(r.points, r.points + r.count);
    }
    void face(const FaceRecord& r) override {
        ASSERT_EQ(r.count, 3u);
        ASSERT_EQ(r.normalCount, 3u);
        EXPECT_FALSE(r.filled);
        corners.insert(corners.end(), r.points, r.points + 3);
        normals.insert(normals.end(), r.normals, r.normals + 3);
    }
    std::vector<Point3> corners, normals;
    std::vector<std::vector<Point3>> lines;
};

TEST(SolidDrawing, TrianglesWithNormalsAndEdgesByDrawingMode) {
    struct Case {
        double xScale;
        int mode;
        std::size_t triangles, lines;
    } cases[] = {{1.0, 4, 12, 0}, {-1.0, 4, 12, 0}, {2.0, 4, 12, 0}, {1.0, 2, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x scale " << c.xScale << ", mode " << c.mode);
        Database db = boxInBlock(c.xScale);
        SolidTaker taker;
        Viewport viewport;
        Vectorizer v(db);
        v.setDrawingMode(c.mode);
        std::int16_t id = v.addViewport(viewport, taker, 5);
        v.draw(Database::kModelSpace, {id});
        EXPECT_EQ(taker.corners.size(), 3 * c.triangles);
        EXPECT_EQ(taker.lines.size(), c.lines);
        if (c.triangles > 0) {
            const MeshFacts f = factsOf(taker.corners, taker.normals);
            EXPECT_EQ(f.openEdges, 0u);
            EXPECT_EQ(f.againstWinding, 0u);
            EXPECT_NEAR(f.volume, 24.0 * std::fabs(c.xScale), 1e-9);
            EXPECT_NEAR(c.xScale < 0 ? -f.low.x : f.high.x, 2.0 * std::fabs(c.xScale), 1e-9);
        }
    }
}

} // namespace
} // namespace cadkit
