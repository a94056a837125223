// The import driver on real drawings and on small hand-written ones, into a scene graph that
// records what it is given.
#include "translators/drafton/tests/FaceTriangles.h"
#include "testsupport/MessageCapture.h"
#include "translators/drafton/tests/RecordingSceneGraph.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/SatFile.h"
#include "platform/ui/MessageBox.h"
#include "translators/drafton/ImportDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using Kind = RecordingSceneGraph::Kind;

// What the kit draws for the model space of a drawing, counted the way the translator turns
// it into scene content: the layers that get a part, triangles, polyline points.
class PrimitiveCounter : public cadkit::VectorTaker {
public:
    PrimitiveCounter(const cadkit::Database& db, bool flat) : m_db(db), m_flat(flat) {}
    void entityBegins(const cadkit::EntityNotice& notice) override {
        m_taken = notice.visible && m_db.layers()[static_cast<size_t>(notice.layer)].on;
        if (m_taken)
            layers.insert(notice.layer);
    }
    void colorChanges(int) override {}
    void polyline(const cadkit::PolylineRecord& r) override {
        if (m_taken && r.count > 0)
            points += r.count + (r.closed ? 1 : 0);
    }
    void face(const cadkit::FaceRecord& r) override {
        if (!m_taken || r.count < 3)
            return;
        if (m_flat && !r.filled) {
            points += r.count + 1;
        } else {
            triangles += FaceTriangleCount(r);
        }
    }
    std::set<int> layers;
    size_t triangles = 0, points = 0;

private:
    const cadkit::Database& m_db;
    bool m_flat;
    bool m_taken = false;
};

class ImportDriverTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    HRESULT Import(const std::string& path, ImportSettings settings = {}) {
        sg_ = RecordingSceneGraph();
        extents_ = ZExtents();
        root_ = -1;
        return ImportDrawing(path, settings, extents_, &sg_, nullptr, &root_);
    }
    std::vector<LONG> LiveOfKind(Kind kind) const {
        std::vector<LONG> out;
        for (const auto& [id, n] : sg_.nodes)
            if (n.kind == kind && !n.removed)
                out.push_back(id);
        return out;
    }

    // The messages beside the one saying which unit a drawing without one was taken in.
    std::vector<std::string> MessagesBesideUnits() const {
        std::vector<std::string> out;
        for (const std::string& m : messages_)
            if (m.find(" assumed") == std::string::npos)
                out.push_back(m);
        return out;
    }

    fs::path dir_ = fs::temp_directory_path() / ("kx-drafton-" + std::to_string(::getpid()));
    RecordingSceneGraph sg_;
    ZExtents extents_;
    LONG root_ = -1;
    MessageCapture capture_;
    std::vector<std::string>& messages_ = capture_.messages;
};

// A drawing of the tags given, with a LAYER table of "0", "Walls" (colour 1) and "Hidden"
// (off: negative colour).
std::string SmallDxf(const std::string& entities) {
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
           "0\nLAYER\n2\n0\n70\n0\n62\n7\n"
           "0\nLAYER\n2\nWalls\n70\n0\n62\n1\n"
           "0\nLAYER\n2\nHidden\n70\n0\n62\n-2\n"
           "0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n" +
           entities + "0\nENDSEC\n0\nEOF\n";
}
std::string LineOn(const std::string& layer, double z0, double z1) {
    return "0\nLINE\n8\n" + layer + "\n10\n0\n20\n0\n30\n" + std::to_string(z0) +
           "\n11\n10\n21\n0\n31\n" + std::to_string(z1) + "\n";
}
std::string Face3dOn(const std::string& layer) {
    return "0\n3DFACE\n8\n" + layer +
           "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n";
}

TEST_F(ImportDriverTest, EveryFixtureFollowsTheKitsPrimitiveCounts) {
    const fs::path corpus = fs::path(KX_CAD_FIXTURES);
    int converted = 0;
    int satWithTriangles = 0;
    for (const std::string kind : {"dxf", "dwg", "sat"}) {
        for (const auto& entry : fs::directory_iterator(corpus / kind)) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            cadkit::Database db;
            const bool dwg = kind == "dwg";
            const bool readable = dwg             ? bool(cadkit::DwgReader::readFile(path, db))
                                  : kind == "sat" ? bool(cadkit::SatFile::readFile(path, db))
                                                  : bool(cadkit::DxfReader::readFile(path, db));
            messages_.clear();
            if (!readable) {
                // DWG releases the kit does not read fail as a DWG that cannot be loaded,
                // and the message names the release (the fixtures' names begin with it).
                EXPECT_TRUE(dwg);
                EXPECT_EQ(Import(path), E_FAIL);
                const std::string release = entry.path().filename().string().substr(0, 6);
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_EQ(messages_[0].rfind("Error loading DWG: DWG version " + release + " (", 0),
                          0u)
                    << messages_[0];
                EXPECT_TRUE(sg_.nodes.empty());
                continue;
            }
            ASSERT_EQ(Import(path), S_OK);
            ++converted;
            PrimitiveCounter counter(db, IsFlatDrawing(extents_));
            cadkit::Vectorizer vectorizer(db);
            db.setFacetRes(0.1);
            const cadkit::Viewport viewport;
            vectorizer.addViewport(viewport, counter, 5);
            for (size_t b = 0; b < db.blockRecords().size(); ++b)
                if (db.blockRecords()[b].name.find("MODEL_SPACE") != std::string::npos)
                    vectorizer.draw(static_cast<int>(b), {5});
            // The solids the kit cannot read and the entities of kinds it cannot draw are said,
            // in that order, and nothing else.
            const int unreadable = vectorizer.omissions().unreadableSolids;
            int undrawn = 0;
            for (const auto& [type, n] : vectorizer.omissions().undrawnKinds)
                undrawn += n;
            std::vector<std::string> starts;
            if (unreadable > 0)
                starts.push_back(std::to_string(unreadable) + " solid");
            if (undrawn > 0)
                starts.push_back(std::to_string(undrawn) +
                                 (undrawn == 1 ? " entity" : " entities"));
            // Beside them at most one message says which unit was taken.
            const std::vector<std::string> said = MessagesBesideUnits();
            EXPECT_LE(messages_.size(), said.size() + 1);
            ASSERT_EQ(said.size(), starts.size());
            for (size_t m = 0; m < starts.size(); ++m)
                EXPECT_EQ(said[m].rfind(starts[m], 0), 0u) << said[m];
            EXPECT_EQ(LiveOfKind(Kind::part).size(), counter.layers.size());
            EXPECT_EQ(LiveOfKind(Kind::instance).size(), counter.layers.size());
            EXPECT_EQ(sg_.TriangleCount(), counter.triangles);
            if (kind == "sat" && sg_.TriangleCount() > 0) {
                ++satWithTriangles;
            }
            EXPECT_EQ(sg_.PolylinePointCount(), counter.points);
            // The top assembly below the root, named by the file, holding model space.
            EXPECT_EQ(sg_.nodes[root_].parent, 0);
            EXPECT_EQ(sg_.nodes[root_].name, entry.path().filename().string());
            EXPECT_EQ(sg_.Children(root_).size(), 1u);
            const std::vector<LONG> instances = LiveOfKind(Kind::instance);
            if (!instances.empty()) {
                const std::string type = dwg             ? "File Type = DWG\r\n"
                                         : kind == "sat" ? "File Type = ACIS\r\n"
                                                         : "File Type = DXF\r\n";
                EXPECT_EQ(sg_.nodes[instances[0]].property.rfind(type, 0), 0u);
            }
        }
    }
    EXPECT_GT(converted, 40);
    // Every SAT fixture but the one holding a lone curve is a solid.
    EXPECT_EQ(satWithTriangles, 9);
}

// What the kit leaves out is said once after the import, which still succeeds: a solid whose
// model data cannot be read, inserts nested beyond the kit's depth with the blocks they lie in,
// a MINSERT of more copies than the kit expands, entities of kinds the kit cannot draw (by
// kind; an attribute definition draws nothing by design and is not among them), and a hatch
// pattern too dense to draw.
TEST_F(ImportDriverTest, WhatTheKitLeavesOutIsSaid) {
    std::string nested = "0\nSECTION\n2\nBLOCKS\n";
    for (int level = 0; level < 40; ++level)
        nested += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(level) +
                  "\n70\n0\n10\n0\n20\n0\n30\n0\n0\nINSERT\n8\n0\n2\nB" +
                  std::to_string(level + 1) + "\n10\n1\n20\n0\n30\n0\n0\nENDBLK\n";
    nested += "0\nBLOCK\n8\n0\n2\nB40\n70\n0\n10\n0\n20\n0\n30\n0\n" + LineOn("0", 0, 1) +
              "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB0\n10\n0\n"
              "20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    const std::string minsert =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n" +
        LineOn("0", 0, 1) +
        "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n"
        "30\n0\n70\n32767\n71\n32767\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
    struct Case {
        const char* name;
        std::string drawing;
        std::string message; // the start of the one message
        const char* detail;  // a part of it
    } cases[] = {
        {"solid of an unknown version",
         SmallDxf("0\n3DSOLID\n8\nWalls\n1\n99999 0 1 0\n1\n@4 test @4 ACIS @3 now\n"
                  "1\n1 1e-06 1e-10\n1\nEnd-of-ACIS-data\n"),
         "1 solid could not be read and is left out", "SAT version 99999"},
        {"inserts nested too deep", nested, "1 block insert nested deeper than 32 levels",
         "of block B32, lies in *MODEL_SPACE > B0 > B1 > B2 > B3"},
        {"huge MINSERT", minsert, "The drawing's block copies draw more than 4000000 entities",
         "in a copy of block B)"},
        {"external references",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPLAN\n70\n4\n10\n0\n20\n0\n30\n0\n"
         "1\nplan.dwg\n0\nENDBLK\n0\nBLOCK\n8\n0\n2\nSITE\n70\n8\n10\n0\n20\n0\n30\n0\n"
         "1\nC:\\site\\site.dxf\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
         "0\nINSERT\n8\n0\n2\nPLAN\n10\n0\n20\n0\n30\n0\n"
         "0\nINSERT\n8\n0\n2\nSITE\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n",
         "2 external references are left out", "PLAN (plan.dwg), SITE (C:\\site\\site.dxf)"},
        {"kinds that cannot be drawn",
         SmallDxf("0\nSHAPE\n8\nWalls\n10\n0\n20\n0\n30\n0\n2\nBOX\n"
                  "0\nSHAPE\n8\nWalls\n10\n1\n20\n0\n30\n0\n2\nBOX\n"
                  "0\nPDFUNDERLAY\n8\n0\n10\n0\n20\n0\n30\n0\n"
                  "0\nATTDEF\n8\n0\n10\n0\n20\n0\n30\n0\n1\nx\n2\nTAG\n"),
         "3 entities of kinds that cannot be drawn are left out", "(PDFUNDERLAY 1, SHAPE 2)"},
        {"hatch lines 1e-6 apart over a square of 1000",
         SmallDxf("0\nHATCH\n8\nWalls\n2\nFINE\n70\n0\n91\n1\n92\n3\n72\n0\n73\n1\n"
                  "93\n4\n10\n0\n20\n0\n10\n1000\n20\n0\n10\n1000\n20\n1000\n10\n0\n"
                  "20\n1000\n97\n0\n75\n0\n76\n2\n78\n1\n53\n0\n43\n0\n44\n0\n45\n0\n"
                  "46\n0.000001\n79\n0\n"),
         "1 hatch pattern is too dense to draw", "pattern FINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        EXPECT_EQ(Import(Write("left-out.dxf", c.drawing)), S_OK);
        const std::vector<std::string> said = MessagesBesideUnits();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind(c.message, 0), 0u) << said[0];
        EXPECT_NE(said[0].find(c.detail), std::string::npos) << said[0];
    }
}

// An external reference whose drawing is nowhere to be found is named as missing in the one
// message that names the references: looked for by its path (beside the drawing when relative)
// and by its file name beside the drawing.
TEST_F(ImportDriverTest, ExternalReferencesThatCannotBeFoundAreNamed) {
    struct Case {
        const char* name;
        std::string path;   // the reference's path in the drawing
        const char* beside; // a file written beside the drawing first, or null
        bool missing;
    };
    const std::string elsewhere = Write("elsewhere/site.dwg", "x");
    const Case cases[] = {
        {"relative, nothing there", "plan.dwg", nullptr, true},
        {"relative, beside the drawing", "plan.dwg", "plan.dwg", false},
        {"relative into a folder beside it", "sub/plan.dwg", "sub/plan.dwg", false},
        {"another machine's path, the file beside it", "C:\\site\\plan.dwg", "plan.dwg", false},
        {"another machine's path, nothing there", "C:\\site\\plan.dwg", nullptr, true},
        {"absolute and there", elsewhere, nullptr, false},
        {"absolute, gone", "/nonexistent/kx/plan.dwg", nullptr, true},
        {"no path given", "", nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a folder of its own, so nothing one writes is found by the next.
        const std::string folder = "refs" + std::to_string(n++) + "/";
        if (c.beside != nullptr)
            Write(folder + c.beside, "x");
        const std::string drawing =
            "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPLAN\n70\n4\n10\n0\n20\n0\n30\n0\n1\n" +
            c.path +
            "\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
            "0\nINSERT\n8\n0\n2\nPLAN\n10\n0\n20\n0\n30\n0\n" +
            LineOn("0", 0, 1) + "0\nENDSEC\n0\nEOF\n";
        messages_.clear();
        ASSERT_EQ(Import(Write(folder + "host.dxf", drawing)), S_OK);
        const std::vector<std::string> said = MessagesBesideUnits();
        ASSERT_EQ(said.size(), 1u);
        const std::string named =
            "PLAN (" + (c.path.empty() ? std::string("no path given") : c.path) + ")";
        EXPECT_EQ(said[0].rfind("1 external reference is left out", 0), 0u) << said[0];
        EXPECT_NE(said[0].find(named), std::string::npos) << said[0];
        const bool saidMissing =
            said[0].find("external reference " + named + " not found") != std::string::npos;
        EXPECT_EQ(saidMissing, c.missing) << said[0];
    }
}

// A line 0.084 drawing units long measures in the scene what the drawing's own unit makes it;
// the translator's unit setting (1 inch, 3 metre) counts only where the drawing declares none.
// Where $INSUNITS does not give the unit, one message says which unit was taken.
TEST_F(ImportDriverTest, TheDrawingsOwnUnitWinsOverTheSetting) {
    struct Case {
        const char* name;
        std::string header; // HEADER variables
        int unitMeasure;
        double millimetres;
        const char* said; // the message, or "" for none
    } cases[] = {
        {"metres", "9\n$INSUNITS\n70\n6\n", 1, 84.0, ""},
        {"metres, metric", "9\n$MEASUREMENT\n70\n1\n9\n$INSUNITS\n70\n6\n", 0, 84.0, ""},
        {"inches", "9\n$INSUNITS\n70\n1\n", 3, 2.1336, ""},
        {"feet", "9\n$INSUNITS\n70\n2\n", 0, 25.6032, ""},
        {"unitless, metric", "9\n$INSUNITS\n70\n0\n9\n$MEASUREMENT\n70\n1\n", 1, 0.084,
         "unit.dxf: no units in the file; millimetres assumed from its metric measurement"},
        {"unitless, imperial", "9\n$INSUNITS\n70\n0\n9\n$MEASUREMENT\n70\n0\n", 3, 2.1336,
         "unit.dxf: no units in the file; inches assumed from its imperial measurement"},
        {"no unit, setting metres", "", 3, 84.0, "unit.dxf: no units in the file; metres assumed"},
        {"no unit, setting millimetres", "", 0, 0.084,
         "unit.dxf: no units in the file; millimetres assumed"},
        {"unitless only, setting inches", "9\n$INSUNITS\n70\n0\n", 1, 2.1336,
         "unit.dxf: no units in the file; inches assumed"},
        {"unknown unit, setting metres", "9\n$INSUNITS\n70\n99\n", 3, 84.0,
         "unit.dxf: the file's unit (code 99) has no length to take; metres assumed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = "0\nSECTION\n2\nHEADER\n" + c.header +
                                    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n"
                                    "10\n0\n20\n0\n30\n0\n11\n0.084\n21\n0\n31\n0\n"
                                    "0\nENDSEC\n0\nEOF\n";
        ImportSettings settings;
        settings.unitMeasure = c.unitMeasure;
        messages_.clear();
        ASSERT_EQ(Import(Write("unit.dxf", drawing), settings), S_OK);
        EXPECT_EQ(messages_,
                  c.said[0] ? std::vector<std::string>{c.said} : std::vector<std::string>{});
        float longest = 0;
        for (const auto& [id, node] : sg_.nodes)
            for (const auto& element : node.elements)
                for (const auto& p : element.points)
                    longest = std::max(longest, p[0]);
        EXPECT_NEAR(longest, c.millimetres, 1e-4 * c.millimetres);
    }
}

// A SAT file's header gives its unit: the die's 25.4 (inches) makes it 25.4 times the size it
// has with a header of 1 (millimetres), whatever the setting; a header of -1 (no unit known)
// leaves the setting to count, and the import says so.
TEST_F(ImportDriverTest, ASatHeadersUnitWinsOverTheSetting) {
    std::ifstream in(fs::path(KX_CAD_FIXTURES) / "sat" / "v700_inventorloader_Dice.sat",
                     std::ios::binary);
    const std::string die((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string inches = "25.39999999999999858 ";
    ASSERT_NE(die.find("\n" + inches), std::string::npos);
    const auto largest = [&](const std::string& units, int unitMeasure) {
        std::string text = die;
        text.replace(text.find("\n" + inches) + 1, inches.size(), units + " ");
        ImportSettings settings;
        settings.unitMeasure = unitMeasure;
        messages_.clear();
        EXPECT_EQ(Import(Write("dice.sat", text), settings), S_OK);
        float most = 0;
        for (const auto& [id, node] : sg_.nodes)
            for (const auto& element : node.elements)
                for (const auto& t : element.triangles)
                    for (float v : t)
                        most = std::max(most, std::fabs(v));
        return double(most);
    };
    const double inMillimetres = largest("1", 3);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    ASSERT_GT(inMillimetres, 0.0);
    struct Case {
        const char* name;
        std::string units;
        int unitMeasure;
        double scale;
        const char* said; // the message, or "" for none
    } cases[] = {
        {"inches, setting metres", inches, 3, 25.4, ""},
        {"no unit known, setting metres", "-1", 3, 1000.0,
         "dice.sat: no units in the file; metres assumed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(largest(c.units, c.unitMeasure), c.scale * inMillimetres,
                    1e-4 * c.scale * inMillimetres);
        EXPECT_EQ(messages_,
                  c.said[0] ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
}

TEST_F(ImportDriverTest, LayersThatAreOffGiveNoPartsAndThePropertyTextCountsTheOthers) {
    const std::string path =
        Write("plan.dxf", SmallDxf(LineOn("Walls", 0, 5) + LineOn("Hidden", 0, 5) + Face3dOn("0")));
    ASSERT_EQ(Import(path), S_OK);
    const std::vector<LONG> instances = LiveOfKind(Kind::instance);
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(sg_.nodes[instances[0]].name, "Walls");
    EXPECT_EQ(sg_.nodes[instances[1]].name, "0");
    EXPECT_EQ(sg_.nodes[instances[0]].property,
              "File Type = DXF\r\n\r\nFile Name = plan.dxf\r\n\r\n"
              "====================================\r\n\r\n"
              "Number of Layers: 2\r\n\r\nProject Name: \r\n\r\n"
              "====================================\r\n");
    EXPECT_EQ(messages_,
              std::vector<std::string>{"plan.dxf: no units in the file; millimetres assumed"});
}

TEST_F(ImportDriverTest, FlatDrawingIsBuiltAgainWithOutlines) {
    struct Case {
        const char* name;
        double z1;
        bool retried;
    };
    const Case cases[] = {
        {"flat", 0.5, true}, {"exactly 0.8 apart", 0.8, false}, {"deep", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("f.dxf", SmallDxf(LineOn("Walls", 0, c.z1) + Face3dOn("0")));
        ASSERT_EQ(Import(path), S_OK);
        const std::vector<LONG> tops = sg_.Children(0);
        ASSERT_EQ(tops.size(), 1u);
        EXPECT_EQ(tops[0], root_);
        EXPECT_EQ(std::count(sg_.calls.begin(), sg_.calls.end(), "Remove 1"), c.retried ? 1 : 0);
        // The 3DFACE is an outline of five points in the retry, two triangles otherwise.
        EXPECT_EQ(sg_.TriangleCount(), c.retried ? 0u : 2u);
        EXPECT_EQ(sg_.PolylinePointCount(), c.retried ? 7u : 2u);
    }
}

TEST_F(ImportDriverTest, AllBlocksComeFirstAndHiddenWhenAsked) {
    const std::string path =
        Write("b.dxf", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nDoor\n10\n0\n20\n0\n30\n0\n" +
                           LineOn("0", 0, 9) + "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                           LineOn("0", 0, 9) + "0\nENDSEC\n0\nEOF\n");
    ImportSettings all;
    all.readAllBlock = true;
    for (bool readAll : {false, true}) {
        SCOPED_TRACE(readAll);
        ASSERT_EQ(Import(path, readAll ? all : ImportSettings{}), S_OK);
        std::vector<std::string> names;
        std::vector<bool> drawn;
        for (LONG id : sg_.Children(root_)) {
            names.push_back(sg_.nodes[id].name);
            drawn.push_back(sg_.nodes[id].drawn);
        }
        if (readAll) {
            EXPECT_EQ(names, (std::vector<std::string>{"*PAPER_SPACE", "Door", "*MODEL_SPACE"}));
            EXPECT_EQ(drawn, (std::vector<bool>{false, false, true}));
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"*MODEL_SPACE"}));
        }
    }
}

TEST_F(ImportDriverTest, FailuresReturnEFailWithTheirMessageAndBuildNothing) {
    struct Case {
        const char* name;
        std::string file;
        std::string content;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"not a drawing", "bad.dxf", "hello", {"Error loading DXF: not a DXF file"}},
        {"missing file",
         "",
         "",
         {"Error loading DXF: cannot open " + (dir_ / "missing.dxf").string()}},
        {"dwg", "a.DWG", "x", {"Error loading DWG: not a DWG file"}},
        {"sat",
         "a.sat",
         "x",
         {"Error loading Acis File: not SAT text: the first line is not \"version records bodies "
          "flags\""}},
        {"sat without its end",
         "b.sat",
         "700 0 1 0\n",
         {"Error loading Acis File: the header is cut short"}},
        {"other extension", "a.txt", "x", {}},
        {"short name", "a", "x", {}},
        {"dot in folder only", "dir.dxf/plan", "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        std::string path = (dir_ / "missing.dxf").string();
        if (!c.file.empty()) {
            fs::create_directories((dir_ / c.file).parent_path());
            path = Write(c.file, c.content);
        }
        EXPECT_EQ(Import(path), E_FAIL);
        EXPECT_TRUE(sg_.nodes.empty());
        EXPECT_EQ(root_, -1);
        EXPECT_EQ(messages_, c.messages);
    }
}

} // namespace
