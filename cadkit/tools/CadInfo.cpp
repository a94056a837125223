// kalvex-cadinfo FILE: reads a drawing and prints its version, project name, layers, block
// records and entity counts by type.
#include "cadkit/dxf/DxfReader.h"

#include <cstdio>
#include <map>
#include <string>

using namespace cadkit;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvex-cadinfo FILE\n");
        return 2;
    }
    Database db;
    ReadResult result = DxfReader::readFile(argv[1], db);
    if (!result) {
        std::fprintf(stderr, "kalvex-cadinfo: %s: %s\n", argv[1], result.error.c_str());
        return 1;
    }
    std::printf("version: %s\n", db.version.empty() ? "(none)" : db.version.c_str());
    std::printf("project name: %s\n", db.projectName.c_str());
    std::printf("layers: %zu\n", db.layers().size());
    for (const Layer& l : db.layers()) {
        std::printf("  %s colour %d%s%s\n", l.name.c_str(), l.color, l.on ? "" : " off",
                    l.frozen ? " frozen" : "");
    }
    std::printf("blocks: %zu\n", db.blockRecords().size());
    for (const BlockRecord& b : db.blockRecords()) {
        std::map<std::string, long> counts;
        long vertices = 0, attribs = 0, seqends = 0;
        for (const Entity& e : b.entities) {
            ++counts[db.typeNames()[e.typeIndex]];
            vertices += e.vertexRecords;
            attribs += e.attribRecords;
            seqends += e.seqEnd ? 1 : 0;
        }
        std::printf("  %s: %zu entities", b.name.c_str(), b.entities.size());
        for (const auto& [type, n] : counts) {
            std::printf(", %s %ld", type.c_str(), n);
        }
        if (vertices || attribs || seqends) {
            std::printf(" (+%ld VERTEX, +%ld ATTRIB, +%ld SEQEND)", vertices, attribs, seqends);
        }
        std::printf("\n");
    }
    return 0;
}
