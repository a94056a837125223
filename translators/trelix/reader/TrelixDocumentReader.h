// A file of one of the exchange formats read into an XCAF document with Open CASCADE's readers:
// STEP and IGES through their XCAF readers (names, colours, the assembly tree, lengths in
// millimetres), OBJ and glTF through the mesh readers (lengths in millimetres, Z up), STL as one
// part holding its triangles.
#pragma once

#include <Message_ProgressRange.hxx>
#include <TDocStd_Document.hxx>

#include <string>
#include <vector>

namespace trelix {

enum class FileFormat { step, iges, stl, obj, gltf };

// The format by the file name's extension (case ignored): .stp .step .igs .iges .stl .obj
// .gltf .glb; false for anything else.
bool FormatOfPath(const std::string& path, FileFormat& format);

// False, with a message saying why, when the file cannot be read.
bool ReadDocument(const std::string& path, FileFormat format, const Message_ProgressRange& range,
                  Handle(TDocStd_Document) & doc, std::vector<std::string>& messages);

} // namespace trelix
