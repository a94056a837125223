// kalvex-cadinfo FILE: reads a drawing (DWG when the file opens with a DWG version text, SAT
// when the name ends in ".sat", else DXF) and prints its version, project name, layers, block
// records with their entity counts by type, what the vectoriser draws of each block, and how
// each block's solids tessellate.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgFile.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/SatFile.h"
#include "cadkit/solid/SolidTessellator.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/PathParts.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace cadkit;

namespace {

struct CountingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override { ++entities; }
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override {
        ++polylines;
        points += r.count;
    }
    void face(const FaceRecord& r) override {
        ++faces;
        corners += r.count;
    }
    long entities = 0, polylines = 0, faces = 0, points = 0, corners = 0;
};

bool isSatName(const std::string& path) {
    return kx::AsciiUpper(kx::ExtensionOf(path)) == ".SAT";
}

// One line for the solids of a block: how many, their triangles and edges at the database's
// facet resolution, faces drawn as edges, and the solids that could not be read, with a reason.
void printSolids(const Database& db, const BlockRecord& b) {
    long solids = 0, unread = 0, triangles = 0, edges = 0, meshed = 0, asEdges = 0;
    std::string lastNote;
    const int segments = segmentsForFullCircle(db.facetRes());
    for (const Entity& e : b.entities) {
        if (e.kind != EntityKind::AcisSolid) {
            continue;
        }
        ++solids;
        SolidMesh mesh, wire;
        if (!tessellateEntitySolid(e, segments, false, mesh)) {
            ++unread;
            lastNote = mesh.note;
            continue;
        }
        tessellateEntitySolid(e, segments, true, wire);
        triangles += static_cast<long>(mesh.triangleCount());
        edges += static_cast<long>(wire.edges.size());
        meshed += mesh.facesMeshed;
        asEdges += mesh.facesAsEdges;
        if (!mesh.note.empty()) {
            lastNote = mesh.note;
        }
    }
    if (solids == 0) {
        return;
    }
    std::printf("    solids: %ld, %ld triangles, %ld edges, %ld faces meshed, %ld drawn as edges, "
                "%ld not read%s%s\n",
                solids, triangles, edges, meshed, asEdges, unread, lastNote.empty() ? "" : ": ",
                lastNote.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvex-cadinfo FILE\n");
        return 2;
    }
    Database db;
    std::string error;
    SatHeader sat;
    const bool isSat = isSatName(argv[1]);
    if (isSat) {
        error = SatFile::readFile(argv[1], db, &sat).error;
    } else {
        // A DWG file opens with its version text ("AC1015"); a DXF never does.
        char head[6] = {};
        std::ifstream(argv[1], std::ios::binary).read(head, sizeof head);
        error = DwgFile::versionText({head, sizeof head}).empty()
                    ? DxfReader::readFile(argv[1], db).error
                    : DwgReader::readFile(argv[1], db).error;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "kalvex-cadinfo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (isSat) {
        std::printf("SAT version: %d\nproduct: %s\n", sat.version, sat.product.c_str());
    }
    std::printf("version: %s\n", db.version.empty() ? "(none)" : db.version.c_str());
    std::printf("project name: %s\n", db.projectName.c_str());
    std::printf("objects: %d\n", db.approxNumObjects());
    std::printf("layers: %zu\n", db.layers().size());
    for (const Layer& l : db.layers()) {
        std::printf("  %s: colour %d%s%s\n", l.name.c_str(), l.color, l.on ? "" : ", off",
                    l.frozen ? ", frozen" : "");
    }
    std::printf("blocks: %zu\n", db.blockRecords().size());
    Vectorizer vectorizer(db);
    Viewport viewport;
    for (std::size_t i = 0; i < db.blockRecords().size(); ++i) {
        const BlockRecord& b = db.blockRecords()[i];
        std::map<std::string, long> counts;
        long vertices = 0, attribs = 0, seqends = 0;
        for (const Entity& e : b.entities) {
            ++counts[db.typeNames()[e.typeIndex]];
            vertices += e.vertexRecords;
            attribs += e.attribRecords;
            seqends += e.seqEnd ? 1 : 0;
        }
        std::printf("  %s: %zu entities", b.name.c_str(), b.entities.size());
        const char* separator = " (";
        for (const auto& [type, n] : counts) {
            std::printf("%s%s %ld", separator, type.c_str(), n);
            separator = ", ";
        }
        if (vertices || attribs || seqends) {
            std::printf(", +%ld VERTEX, +%ld ATTRIB, +%ld SEQEND", vertices, attribs, seqends);
        }
        std::printf("%s\n", counts.empty() ? "" : ")");
        CountingTaker taker;
        std::int16_t id = vectorizer.addViewport(viewport, taker, static_cast<std::int16_t>(i));
        vectorizer.draw(static_cast<int>(i), {id});
        std::printf(
            "    drawn: %ld entities, %ld polylines (%ld points), %ld faces (%ld corners)%s\n",
            taker.entities, taker.polylines, taker.points, taker.faces, taker.corners,
            vectorizer.truncated() ? ", inserts cut at the expansion limit" : "");
        printSolids(db, b);
    }
    return 0;
}
