// Walking the XCAF tree.
#include "translators/trelix/reader/TrelixCafWalker.h"

#include <BRep_Tool.hxx>
#include <Quantity_Color.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_Name.hxx>
#include <TopExp_Explorer.hxx>
#include <RWGltf_GltfLatePrimitiveArray.hxx>
#include <RWGltf_GltfPrimArrayData.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_VisMaterial.hxx>
#include <XCAFDoc_VisMaterialTool.hxx>
#include <gp_Trsf.hxx>

#include <map>
#include <string>

namespace trelix {
namespace {

// Deeper trees than this are cut off: no real assembly nests so far, a looping one would.
constexpr int kMaxDepth = 64;

std::string Utf8(const TCollection_ExtendedString& text) {
    std::string out(static_cast<size_t>(text.LengthOfCString()) + 1, '\0');
    char* p = out.data();
    const int n = text.ToUTF8CString(p);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string NameOf(const TDF_Label& label) {
    Handle(TDataStd_Name) name;
    if (label.FindAttribute(TDataStd_Name::GetID(), name))
        return Utf8(name->Get());
    return {};
}

Placement PlacementOf(const TopLoc_Location& location) {
    Placement p;
    const gp_Trsf trsf = location.Transformation();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            p.r[row * 3 + col] = trsf.Value(row + 1, col + 1);
        p.t[row] = trsf.Value(row + 1, 4);
    }
    return p;
}

class Walker {
public:
    using VertexColours = std::map<PositionsKey, std::array<float, 3>>;

    Walker(const Handle(TDocStd_Document) & doc, bool surfaces, WalkResult& result,
           const VertexColours* vertexColours)
        : m_vertexColours(vertexColours), m_shapes(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
          m_colours(XCAFDoc_DocumentTool::ColorTool(doc->Main())),
          m_materials(XCAFDoc_DocumentTool::VisMaterialTool(doc->Main())), m_surfaces(surfaces),
          m_result(result) {}

    void Run() {
        TDF_LabelSequence roots;
        m_shapes->GetFreeShapes(roots);
        for (const TDF_Label& root : roots)
            Visit(root, root, -1, m_shapes->GetShape(root).Location(), 0);
    }

private:
    bool ColourOf(const TDF_Label& label, Colour& out) {
        Quantity_Color c;
        bool found = m_colours->GetColor(label, XCAFDoc_ColorSurf, c) ||
                     m_colours->GetColor(label, XCAFDoc_ColorGen, c);
        if (!found && !m_materials.IsNull()) {
            const Handle(XCAFDoc_VisMaterial) material = m_materials->GetShapeMaterial(label);
            if (!material.IsNull()) {
                c = material->BaseColor().GetRGB();
                found = true;
            }
        }
        if (!found)
            return false;
        // Open CASCADE keeps linear values; the files and the scene graph's lights use sRGB.
        Standard_Real r = 0, g = 0, b = 0;
        c.Values(r, g, b, Quantity_TOC_sRGB);
        out.set = true;
        out.rgb[0] = static_cast<float>(r);
        out.rgb[1] = static_cast<float>(g);
        out.rgb[2] = static_cast<float>(b);
        return true;
    }

    // `named` gives the name (the component's product), `label` the geometry or components.
    void Visit(const TDF_Label& label, const TDF_Label& named, int32_t parent,
               const TopLoc_Location& placement, int depth) {
        if (depth > kMaxDepth)
            return;
        std::string name = NameOf(named);
        if (name.empty())
            name = NameOf(label);
        if (XCAFDoc_ShapeTool::IsAssembly(label)) {
            std::vector<std::pair<TDF_Label, TopLoc_Location>> kept;
            bool wireframeLeft = false;
            TDF_LabelSequence components;
            XCAFDoc_ShapeTool::GetComponents(label, components, false);
            for (const TDF_Label& component : components) {
                TDF_Label referred;
                if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred))
                    continue;
                if (IsWireframe(referred)) {
                    wireframeLeft = true;
                    continue;
                }
                kept.emplace_back(referred, XCAFDoc_ShapeTool::GetLocation(component));
            }
            // A product whose shape is one body beside loose curves (the curves a file styles
            // for its wireframe) comes in as an assembly of the two: it is one part. The body's
            // edges show anyway.
            if (wireframeLeft && kept.size() == 1 &&
                !XCAFDoc_ShapeTool::IsAssembly(kept[0].first)) {
                Instance(kept[0].first, name, parent, placement * kept[0].second);
                return;
            }
            const int32_t self = m_next++;
            m_result.nodes.Node(parent, NodeKind::assembly, name, PlacementOf(placement), -1);
            ++m_result.assemblies;
            for (const auto& [referred, location] : kept)
                Visit(referred, referred, self, location, depth + 1);
            return;
        }
        Instance(label, name, parent, placement);
    }

    // A shape without faces: curves and points only.
    static bool IsWireframe(const TDF_Label& label) {
        if (XCAFDoc_ShapeTool::IsAssembly(label))
            return false;
        const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
        return !shape.IsNull() && !TopExp_Explorer(shape, TopAbs_FACE).More();
    }

    void Instance(const TDF_Label& label, const std::string& name, int32_t parent,
                  const TopLoc_Location& placement) {
        const int32_t part = PartOf(label, name);
        if (part < 0)
            return;
        m_next++;
        m_result.nodes.Node(parent, NodeKind::instance, name, PlacementOf(placement), part);
        ++m_result.instances;
    }

    int32_t PartOf(const TDF_Label& label, const std::string& name) {
        TCollection_AsciiString entry;
        TDF_Tool::Entry(label, entry);
        const std::string key = entry.ToCString();
        const auto known = m_parts.find(key);
        if (known != m_parts.end())
            return known->second;
        PartInput input;
        input.name = name;
        input.shape = XCAFDoc_ShapeTool::GetShape(label);
        if (input.shape.IsNull())
            return -1;
        // The part keeps its geometry in its own frame; its uses carry the placements.
        input.shape.Location(TopLoc_Location());
        input.hasSurfaces = m_surfaces;
        ColourOf(label, input.colour);
        SubShapeColours(label, input);
        if (m_vertexColours != nullptr && !m_vertexColours->empty())
            TintByVertexColours(input);
        const int32_t index = static_cast<int32_t>(m_result.parts.size());
        m_result.parts.push_back(std::move(input));
        m_parts.emplace(key, index);
        return index;
    }

    void SubShapeColours(const TDF_Label& label, PartInput& input) {
        TDF_LabelSequence subs;
        XCAFDoc_ShapeTool::GetSubShapes(label, subs);
        // Solids and shells first, faces after, so a face's own colour wins.
        for (int pass = 0; pass < 2; ++pass) {
            for (const TDF_Label& sub : subs) {
                const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(sub);
                if (shape.IsNull() || (shape.ShapeType() == TopAbs_FACE) != (pass == 1))
                    continue;
                Colour c;
                if (!ColourOf(sub, c))
                    continue;
                for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next())
                    input.faceColours[ex.Current().TShape().get()] = c;
            }
        }
    }

    // A face made from a glTF primitive with vertex colours takes its base colour (the face's,
    // the part's, else white) times their mean, worked in linear values as the format says.
    void TintByVertexColours(PartInput& input) {
        for (TopExp_Explorer ex(input.shape, TopAbs_FACE); ex.More(); ex.Next()) {
            TopLoc_Location unused;
            const Handle(RWGltf_GltfLatePrimitiveArray) primitive =
                Handle(RWGltf_GltfLatePrimitiveArray)::DownCast(
                    BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), unused));
            if (primitive.IsNull())
                continue;
            for (const RWGltf_GltfPrimArrayData& data : primitive->Data()) {
                if (data.Type != RWGltf_GltfArrayType_Position)
                    continue;
                const auto mean =
                    m_vertexColours->find(PositionsKey{data.StreamOffset, data.Accessor.Count});
                if (mean == m_vertexColours->end())
                    break;
                const void* face = ex.Current().TShape().get();
                const auto own = input.faceColours.find(face);
                Colour base = own != input.faceColours.end() ? own->second : input.colour;
                if (!base.set)
                    base.rgb[0] = base.rgb[1] = base.rgb[2] = 1.0f;
                const Quantity_Color linear(base.rgb[0], base.rgb[1], base.rgb[2],
                                            Quantity_TOC_sRGB);
                const Quantity_Color tinted(linear.Red() * mean->second[0],
                                            linear.Green() * mean->second[1],
                                            linear.Blue() * mean->second[2], Quantity_TOC_RGB);
                Standard_Real r = 0, g = 0, b = 0;
                tinted.Values(r, g, b, Quantity_TOC_sRGB);
                Colour out;
                out.set = true;
                out.rgb[0] = static_cast<float>(r);
                out.rgb[1] = static_cast<float>(g);
                out.rgb[2] = static_cast<float>(b);
                input.faceColours[face] = out;
                break;
            }
        }
    }

    const VertexColours* m_vertexColours;
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colours;
    Handle(XCAFDoc_VisMaterialTool) m_materials;
    bool m_surfaces;
    WalkResult& m_result;
    std::map<std::string, int32_t> m_parts;
    int32_t m_next = 0;
};

} // namespace

void WalkDocument(const Handle(TDocStd_Document) & doc, bool surfaces, WalkResult& result,
                  const std::map<PositionsKey, std::array<float, 3>>* vertexColours) {
    Walker(doc, surfaces, result, vertexColours).Run();
}

} // namespace trelix
