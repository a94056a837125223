// The SAT parser: every SAT fixture opens with the topology and geometry its header and records
// hold, the exact spline data of a curve is read, and damaged text fails with a message.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/sat/SatReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace cadkit {
namespace {

// Feeds SAT text to SatReader::read and checks the SatModel it fills: the counts of bodies, faces,
// edges, vertices and surface kinds for each fixture file, the exact NURBS data of one curve, a
// version 106 record set that ends by its header's record count, and a table of damaged texts
// whose error must contain a given phrase. countSurfaces tallies the surfaces of one kind. Each
// case reads into a fresh model, so no state carries from one case to the next.
int countSurfaces(const SatModel& m, SatSurfaceKind kind) {
    int n = 0;
    for (const SatSurface& s : m.surfaces) {
        n += s.kind == kind ? 1 : 0;
    }
    return n;
}

TEST(SatReader, EveryFixtureOpens) {
    const std::string dir = test::fixtureDir();
    struct Case {
        const char* file;
        int version;
        std::size_t bodies, faces, edges, vertices;
        int planes, cones, spheres, tori;
        double unitsInMm; // the header's units line
    } cases[] = {
        {"v1600_cgma_testgeom.sat", 1600, 1, 33, 60, 36, 6, 15, 9, 0, 1},
        {"v1600_meshkit_holycyl.sat", 1600, 1, 7, 12, 11, 2, 5, 0, 0, 1},
        {"v1600_meshkit_sphere.sat", 1600, 1, 1, 0, 0, 0, 0, 1, 0, 1},
        {"v1900_dagmc_geom.sat", 1900, 3, 20, 36, 24, 18, 0, 2, 0, 1},
        {"v1900_meshkit_spline.sat", 1900, 0, 0, 1, 2, 0, 0, 0, 0, 1},
        {"v2400_meshkit_pieceOfTorus01.sat", 2400, 1, 1, 4, 4, 0, 0, 0, 1, 1},
        {"v600_cgma_merge.sat", 600, 2, 12, 24, 16, 12, 0, 0, 0, -1},
        {"v700_ezdxf_cube777.sat", 700, 1, 6, 12, 8, 6, 0, 0, 0, 1},
        {"v700_ezdxf_prism.sat", 700, 1, 10, 16, 8, 10, 0, 0, 0, 1},
        {"v700_inventorloader_Dice.sat", 700, 1, 47, 69, 45, 6, 12, 29, 0, 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SatModel m;
        ReadResult r = SatReader::read(test::readFile(dir + "/sat/" + c.file), m);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(m.header.version, c.version);
        // The units are compared with EXPECT_DOUBLE_EQ, so each table value must be the header's
        // own number.
        EXPECT_DOUBLE_EQ(m.header.unitsInMm, c.unitsInMm);
        EXPECT_EQ(m.bodies.size(), c.bodies);
        EXPECT_EQ(m.faces.size(), c.faces);
        EXPECT_EQ(m.edges.size(), c.edges);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(countSurfaces(m, SatSurfaceKind::Plane), c.planes);
        EXPECT_EQ(countSurfaces(m, SatSurfaceKind::Cone), c.cones);
        EXPECT_EQ(countSurfaces(m, SatSurfaceKind::Sphere), c.spheres);
        EXPECT_EQ(countSurfaces(m, SatSurfaceKind::Torus), c.tori);
        // Every face must name a surface, so no face's surface index may be negative.
        for (const SatFace& f : m.faces) {
            EXPECT_GE(f.surface, 0);
        }
    }
}

TEST(SatReader, ExactCurveData) {
    const std::string dir = test::fixtureDir();
    SatModel m;
    ASSERT_TRUE(SatReader::read(test::readFile(dir + "/sat/v1900_meshkit_spline.sat"), m).ok);
    // The spline fixture has no body, only one edge, and its curve is the only one read.
    ASSERT_EQ(m.curves.size(), 1u);
    const SatCurve& c = m.curves[0];
    ASSERT_EQ(c.kind, SatCurveKind::Nurbs);
    EXPECT_EQ(c.nurbs.basis.degree, 3);
    EXPECT_FALSE(c.nurbs.basis.rational);
    ASSERT_EQ(c.nurbs.poles.size(), 7u);
    // Multiplicities 4 + 1 + 1 + 1 + 4 give 11 knots, which is 7 poles plus degree 3 plus 1: a
    // clamped cubic with three inner knots.
    EXPECT_EQ(c.nurbs.basis.mults, (std::vector<int>{4, 1, 1, 1, 4}));
    EXPECT_DOUBLE_EQ(c.nurbs.basis.knots.back(), 7.4456967437574306);
    EXPECT_DOUBLE_EQ(c.nurbs.poles[6].x, 6.28);
    const SatEdge& e = m.edges[0];
    EXPECT_TRUE(e.hasParams);
    // The edge's end parameter equals the last knot, so the edge runs to the end of its curve.
    EXPECT_DOUBLE_EQ(e.endParam, 7.4456967437574306);
}

// A version 106 record set as drawings of that time embed it: no product line, senses as
// numbers, no terminator but the record count in the header.
TEST(SatReader, OldFormWithoutTerminator) {
    // The header announces 6 records, the body at 0 through the point at 5, and the face's $4
    // names the sphere-surface record.
    const std::string text = "106 6 1 0\n"
                             "body $-1 $1 $-1 $-1 #\n"
                             "lump $-1 $-1 $2 $0 #\n"
                             "shell $-1 $-1 $-1 $3 $1 #\n"
                             "face $-1 $-1 $-1 $2 $-1 $4 1 1 0 #\n"
                             "sphere-surface $-1 1 2 3 -4 #\n"
                             "point $-1 1 2 3 #\n";
    SatModel m;
    ReadResult r = SatReader::read(text, m);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(m.faces.size(), 1u);
    // In this form the senses are numbers, and the ones read here must leave the face reversed.
    EXPECT_TRUE(m.faces[0].reversed);
    // Surface indices count surfaces only, so the sphere, record 4 of the text, is surface 0.
    EXPECT_EQ(m.faces[0].surface, 0);
    EXPECT_EQ(m.surfaces[0].kind, SatSurfaceKind::Sphere);
    // The radius is kept as written, -4, and is not made positive.
    EXPECT_DOUBLE_EQ(m.surfaces[0].radius, -4.0);
    EXPECT_EQ(m.shells[0].face, 0);
}

TEST(SatReader, DamagedTextFailsCleanly) {
    // head holds the version line, the product line with @-prefixed lengths and the units line;
    // good adds two records and the terminator.
    const std::string head = "700 0 1 0\n@4 test @4 ACIS @3 now\n1 1e-06 1e-10\n";
    const std::string good = "body $-1 -1 $-1 $1 $-1 $-1 #\n"
                             "lump $-1 -1 $-1 $-1 $-1 $0 #\n"
                             "End-of-ACIS-data\n";
    // Each head-based case announces 0 records, so only the terminator can end it. Pointers are
    // record indices: $7 and $-3 fall outside the one record, and $0 in the body's lump slot
    // points back at the body, which is the wrong kind.
    struct Case {
        const char* name;
        std::string text;
        const char* message; // a part of the error
    } cases[] = {
        {"pointer out of range", head + "body $-1 -1 $-1 $7 $-1 $-1 #\nEnd-of-ACIS-data\n",
         "outside the 1 records"},
        {"negative pointer", head + "body $-1 -1 $-1 $-3 $-1 $-1 #\nEnd-of-ACIS-data\n", "outside"},
        {"missing terminator", head + "body $-1 -1 $-1 $-1 $-1 $-1 #\n", "terminator"},
        {"truncated record", head + "body $-1 -1 $-1 $1 $-1", "cut short"},
        {"truncated header", "700 0 1 0\n", "header is cut short"},
        {"string past the end", head + "body $-1 -1 $-1 @90 abc #\n", "past the end"},
        {"pointer to the wrong kind", head + "body $-1 -1 $-1 $0 $-1 $-1 #\nEnd-of-ACIS-data\n",
         "where a lump belongs"},
        {"number that is not one", head + "point $-1 -1 $-1 1 x 3 #\nEnd-of-ACIS-data\n",
         "where a number belongs"},
        {"fields missing", head + "point $-1 -1 $-1 1 #\nEnd-of-ACIS-data\n", "fields missing"},
        {"fewer records than announced, no terminator", "106 3 1 0\nbody $-1 $-1 $-1 $-1 #\n",
         "1 of the 3 records the header announces"},
        {"not SAT at all", "hello world\n", "not SAT text"},
        // Values the mesher cannot work with are refused by name before any meshing.
        {"not a number", head + "point $-1 -1 $-1 1 nan 3 #\nEnd-of-ACIS-data\n",
         "\"nan\" is not a finite number"},
        {"infinite", head + "point $-1 -1 $-1 1 2 -inf #\nEnd-of-ACIS-data\n",
         "\"-inf\" is not a finite number"},
        {"radius 1e200",
         head + "sphere-surface $-1 -1 $-1 0 0 0 1e200 1 0 0 0 0 1 forward_v I I I I #\n"
                "End-of-ACIS-data\n",
         "the value 1e200 is larger than a solid may be"},
        {"units not finite", "700 0 1 0\n@4 test @4 ACIS @3 now\ninf 1e-06 1e-10\n",
         "units line \"inf\" is not a finite number"},
        {"unknown version", "99999 0 1 0\n@4 test @4 ACIS @3 now\n1 1e-06 1e-10\n",
         "SAT version 99999 is not one this reader knows"},
        {"binary data", "ACIS BinaryFile\x10\x02", "binary ACIS data"},
        {"empty", "", "not SAT text"},
    };
    // Sound text, and a count that differs from the records before the terminator.
    for (const std::string& text :
         {head + good, std::string("106 3 1 0\nbody $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n")}) {
        SatModel m;
        // A count of 3 with one record is accepted once the terminator is there; the same text
        // without it is refused in the table.
        ReadResult r = SatReader::read(text, m);
        ASSERT_TRUE(r.ok) << r.error;
    }
    for (const Case& c : cases) {
        // The non-finite and oversized values are refused while reading, so the message quotes the
        // word as written, such as "-inf".
        SCOPED_TRACE(c.name);
        SatModel m;
        ReadResult r = SatReader::read(c.text, m);
        EXPECT_FALSE(r.ok);
        // The error need only contain the case's phrase, and a failed read must leave no body
        // behind.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_TRUE(m.bodies.empty());
    }
}

} // namespace
} // namespace cadkit
