// The mesh's bodies in the two scene files: POV-Ray mesh blocks in element coordinates placed
// by a matrix statement, and a VRML 1.0 face set in world coordinates.
#include "scenegraph/elements/ZelTriMesh.h"

namespace {

// Triangles per POV-Ray mesh block: a new block opens at every multiple of this count, so the
// first block holds one fewer.
constexpr int kPovBlock = 100;

// "matrix < ... >": rows 0 to 3, columns 0 to 2 of the row-vector matrix, translation last.
void WritePovMatrix(std::FILE* out, const ZelTransform& t) {
    // t.matrix is read row by row with row r starting at 4*r; only columns 0 to 2 of the four rows
    // are written, so row 3 carries the translation and column 3 is never written.
    std::fputs("matrix < ", out);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const bool comma = c != 2 && r != 3;
            std::fprintf(out, comma ? "%.4f,  " : "%.4f  ", t.matrix[4 * r + c]);
        }
    }
    std::fputs(">\n", out);
}

void WritePovTexture(std::FILE* out, const float color[3]) {
    std::fprintf(out, "texture { pigment { color rgb <%.3f, %.3f, %.3f> } }\n", color[0], color[1],
                 color[2]);
}

} // namespace

void ZelTriMesh::WritePoVRay(const ZelTransform& t, std::FILE* out) {
    std::fputs("mesh {\n", out);
    // With a section on, an empty mesh block is written and no triangles.
    if (sectionOn != 0) {
        std::fputs("}\n", out);
        return;
    }
    int counter = 1;
    ForEachTriangle([&](const ZelTriangle* tri) {
        // The counter starts at 1, so the first block closes before its 100th triangle: 250
        // triangles give blocks of 99, 100 and 51. Every block closed here gets its own matrix and
        // texture.
        if (counter % kPovBlock == 0) {
            WritePovMatrix(out, t);
            WritePovTexture(out, externalColor);
            std::fputs("}\n\nmesh {\n", out);
        }
        std::fputs("smooth_triangle { ", out);
        for (int c = 0; c < 3; ++c) {
            // Each corner takes its point through tri->v and its triangle's own corner normal, so
            // a vertex shared by several triangles may be written with different normals.
            const ZelVertex& p = vertexArray[static_cast<size_t>(tri->v[c])];
            const ZelUnitNormal& n = tri->cn[c];
            std::fprintf(out,
                         c < 2 ? "<%.3f %.3f %.3f>, <%.3f %.3f %.3f>, "
                               : "<%.3f %.3f %.3f>, <%.3f %.3f %.3f> ",
                         p.x, p.y, p.z, n.x, n.y, n.z);
        }
        std::fputs("}\n", out);
        ++counter;
    });
    // The loop never closes the last block, so it is closed here with the same matrix and texture.
    WritePovMatrix(out, t);
    WritePovTexture(out, externalColor);
    std::fputs("}\n", out);
}

void ZelTriMesh::WriteVRML(std::FILE* out, const ZelTransform& t, int mirrored) {
    std::fputs("\r\n\tShapeHints {\r\n", out);
    // The points are written after the transform t has been applied, so a mirrored placement
    // declares clockwise ordering.
    std::fputs(mirrored != 0 ? "\t\tvertexOrdering  CLOCKWISE\r\n"
                             : "\t\tvertexOrdering  COUNTERCLOCKWISE\r\n",
               out);
    std::fputs("\t\tshapeType       UNKNOWN_SHAPE_TYPE\r\n\t\tfaceType        CONVEX\r\n\t}\r\n",
               out);
    std::fputs("\r\n\tSeparator {\r\n", out);
    std::fprintf(out, "\r\n\t\tMaterial {\r\n\t\t\tdiffuseColor %f %f %f\r\n\t\t}\r\n",
                 externalColor[0], externalColor[1], externalColor[2]);
    std::fputs("\r\n\t    NormalBinding {\r\n\t\tvalue PER_VERTEX_INDEXED\r\n\t    }\r\n", out);

    std::fputs("\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n", out);
    // Only the first UsedVertexCount vertices are written, each moved into world coordinates by t;
    // coordIndex below indexes this list through tri->v.
    const size_t vertices = UsedVertexCount();
    for (size_t i = 0; i < vertices; ++i) {
        ZelPoint p(vertexArray[i]);
        p.Transform(t);
        std::fprintf(out, "\t\t\t%f %f %f,\r\n", p.x, p.y, p.z);
    }
    std::fputs("  \t\t\t]}\r\n", out);

    // Three normals per triangle, each triangle's own corner normals.
    std::fputs("\r\n\tNormal {\r\n\t\tvector [\r\n", out);
    ForEachTriangle([&](const ZelTriangle* tri) {
        for (int c = 0; c < 3; ++c) {
            ZelUnitVector n(tri->cn[c]);
            n.Transform(t);
            std::fprintf(out, "\t\t\t%f %f %f,\r\n", n.x, n.y, n.z);
        }
    });
    std::fputs(" \t\t]}\r\n", out);

    std::fputs("\r\n\t\tIndexedFaceSet {\r\n\t\t\tcoordIndex [\r\n", out);
    ForEachTriangle([&](const ZelTriangle* tri) {
        std::fprintf(out, " \t\t\t\t\t%d, %d, %d, -1,\r\n", tri->v[0], tri->v[1], tri->v[2]);
    });
    std::fputs("\t\t\t\t\t]\r\n\t\t\t\tnormalIndex\t [\r\n", out);
    // Triangle k's normals are entries 3k to 3k+2 of the Normal list, the three written for it in
    // order; triangle 2 uses 6, 7 and 8.
    for (int k = 0; k < triangleList.GetCount(); ++k) {
        std::fprintf(out, "\t\t\t\t\t%d, %d, %d, -1,\r\n", 3 * k, 3 * k + 1, 3 * k + 2);
    }
    std::fputs("\t\t\t\t\t]}\r\n", out);
    std::fputs("\t\t\t}\r\n", out);
}
