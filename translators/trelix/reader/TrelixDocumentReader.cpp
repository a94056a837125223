// Reading a file into an XCAF document.
#include "translators/trelix/reader/TrelixDocumentReader.h"

#include "translators/trelix/reader/TrelixFolderFileSystem.h"

#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <Interface_Static.hxx>
#include <Poly_Triangulation.hxx>
#include <RWGltf_CafReader.hxx>
#include <RWObj_CafReader.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDataStd_Name.hxx>
#include <TopoDS_Face.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <algorithm>
#include <cctype>

namespace trelix {
namespace {

// The extension with its dot, lowercased, or empty when there is no dot or the last dot lies in a
// folder name: "/a.b/file" gives empty, "Part.STP" gives ".stp" and "x.tar.gz" gives ".gz".
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The name after the last slash, used only in messages and for the STL part's name; a path with no
// slash is returned whole.
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Two stages: ReadFile parses the file, then Transfer builds shapes, names and colours into `doc`.
// A failure in either adds one message and returns false. Layers and properties are not
// transferred.
bool ReadStep(const std::string& path, const Message_ProgressRange& range,
              Handle(TDocStd_Document) & doc, std::vector<std::string>& messages) {
    STEPCAFControl_Reader reader;
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    reader.SetLayerMode(false);
    reader.SetPropsMode(false);
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        messages.push_back("\"" + FileTitle(path) + "\" is not a readable STEP file");
        return false;
    }
    if (!reader.Transfer(doc, range)) {
        messages.push_back("No shape of \"" + FileTitle(path) + "\" could be read");
        return false;
    }
    return true;
}

bool ReadIges(const std::string& path, const Message_ProgressRange& range,
              Handle(TDocStd_Document) & doc, std::vector<std::string>& messages) {
    IGESCAFControl_Reader reader;
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    reader.SetLayerMode(false);
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        messages.push_back("\"" + FileTitle(path) + "\" is not a readable IGES file");
        return false;
    }
    if (!reader.Transfer(doc, range)) {
        messages.push_back("No shape of \"" + FileTitle(path) + "\" could be read");
        return false;
    }
    return true;
}

// The whole file becomes one triangulation on a single face with no surface. It is added as one
// free shape, not an assembly, and named after the file.
bool ReadStl(const std::string& path, const Message_ProgressRange& range,
             Handle(TDocStd_Document) & doc, std::vector<std::string>& messages) {
    const Handle(Poly_Triangulation) mesh = RWStl::ReadFile(path.c_str(), range);
    if (mesh.IsNull()) {
        messages.push_back("\"" + FileTitle(path) + "\" is not a readable STL file");
        return false;
    }
    TopoDS_Face face;
    BRep_Builder().MakeFace(face, mesh);
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label label = shapes->AddShape(face, false);
    std::string title = FileTitle(path);
    // "gear.stl" is named "gear". A title with no dot keeps all of it, because find_last_of
    // returns npos and substr then takes the rest.
    title = title.substr(0, title.find_last_of('.'));
    TDataStd_Name::Set(label, TCollection_ExtendedString(title.c_str(), true));
    return true;
}

// Shared by OBJ and glTF. The document is declared to hold millimetres (0.001 metres per unit)
// with Z up, and the reader converts into that from the file's own unit and axes.
bool ReadMesh(RWMesh_CafReader& reader, const std::string& path, const Message_ProgressRange& range,
              Handle(TDocStd_Document) & doc, std::vector<std::string>& messages) {
    reader.SetDocument(doc);
    reader.SetSystemLengthUnit(0.001);
    reader.SetSystemCoordinateSystem(RWMesh_CoordinateSystem_Zup);
    // What the file names (buffers, material libraries) is opened inside its folder only.
    const FolderFileSystemScope confined(path);
    // The scope lives until this function returns, so every file Perform opens goes through it.
    // Once the scope ends, Open CASCADE's own file systems serve again.
    if (!reader.Perform(TCollection_AsciiString(path.c_str()), range)) {
        messages.push_back("\"" + FileTitle(path) + "\" could not be read");
        return false;
    }
    return true;
}

} // namespace

// Only the extension counts and the file's content is not looked at, so a misnamed file is caught
// later by its reader.
bool FormatOfPath(const std::string& path, FileFormat& format) {
    const std::string ext = LowerExtension(path);
    if (ext == ".stp" || ext == ".step")
        format = FileFormat::step;
    else if (ext == ".igs" || ext == ".iges")
        format = FileFormat::iges;
    else if (ext == ".stl")
        format = FileFormat::stl;
    else if (ext == ".obj")
        format = FileFormat::obj;
    else if (ext == ".gltf" || ext == ".glb")
        format = FileFormat::gltf;
    else
        return false;
    return true;
}

bool ReadDocument(const std::string& path, FileFormat format, const Message_ProgressRange& range,
                  Handle(TDocStd_Document) & doc, std::vector<std::string>& messages) {
    // A fresh XCAF document for each call; the format readers add their shapes to its main label.
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    // Every reader hands its shapes over in millimetres.
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 1.0, UnitsMethods_LengthUnit_Millimeter);
    // The STEP and IGES readers take their target unit from this process-wide static parameter, so
    // it is set before every read.
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
    switch (format) {
    case FileFormat::step:
        return ReadStep(path, range, doc, messages);
    case FileFormat::iges:
        return ReadIges(path, range, doc, messages);
    case FileFormat::stl:
        return ReadStl(path, range, doc, messages);
    case FileFormat::obj: {
        RWObj_CafReader reader;
        // OBJ has no unit: its numbers are taken as millimetres.
        reader.SetFileLengthUnit(0.001);
        reader.SetFileCoordinateSystem(RWMesh_CoordinateSystem_Zup);
        return ReadMesh(reader, path, range, doc, messages);
    }
    case FileFormat::gltf: {
        RWGltf_CafReader reader;
        // Lets the glTF reader decode its meshes on several threads.
        reader.SetParallel(true);
        return ReadMesh(reader, path, range, doc, messages);
    }
    }
    // Reached only with a value outside the enumeration, which reads nothing.
    return false;
}

} // namespace trelix
