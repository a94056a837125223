// What the tests of whole scenes share: the scene graph object with its insides in reach, a
// scene built through its own methods, and its saved bytes written to and read from an archive.
#pragma once

#include "scenegraph/nodes/ZelCallOutGO.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TestSceneGraph : public SceneGraph {
public:
    ZelAssembly* Root() { return m_root; }
    CObList& Notes() { return m_notes; }
    LONG Counter() const { return m_idCounter; }

    // A new assembly below `parent`; its id.
    LONG Assembly(LONG parent) {
        LONG id = 0, err = 0;
        EXPECT_EQ(CreateAssembly(&id), S_OK);
        EXPECT_EQ(SetParent(id, parent, &err), S_OK);
        return id;
    }
    LONG Part() {
        LONG id = 0;
        EXPECT_EQ(CreatePart(&id), S_OK);
        return id;
    }
    // A new instance of `part` below `parent`; its id.
    LONG Instance(LONG parent, LONG part) {
        LONG id = 0, err = 0;
        EXPECT_EQ(CreatePartInstance(&id), S_OK);
        EXPECT_EQ(SetPart(id, part, &err), S_OK);
        EXPECT_EQ(SetParent(id, parent, &err), S_OK);
        return id;
    }
    void Mesh(LONG part, const Soup& soup) {
        LONG err = 0;
        EXPECT_EQ(BeginTriMesh(part, &err), S_OK);
        for (auto t : soup) {
            AddTriangle3P(part, t.data(), &err);
        }
        EXPECT_EQ(EndTriMesh(part, &err), S_OK);
    }
    void PolyLine(LONG part, std::vector<Xyz> points) {
        Element(part, points, &SceneGraph::BeginPolyLine, &SceneGraph::AddPolyLinePoint,
                &SceneGraph::EndPolyLine);
    }
    void PointSet(LONG part, std::vector<Xyz> points) {
        Element(part, points, &SceneGraph::BeginPointSet, &SceneGraph::AddPointSetPoint,
                &SceneGraph::EndPointSet);
    }
    // Begin, one add per point, End: each call answered S_OK.
    template <class Edge, class Add>
    void Element(LONG part, std::vector<Xyz>& points, Edge begin, Add add, Edge end) {
        LONG err = 0;
        EXPECT_EQ((this->*begin)(part, &err), S_OK);
        for (auto& p : points) {
            EXPECT_EQ((this->*add)(part, p.data(), &err), S_OK);
        }
        EXPECT_EQ((this->*end)(part, &err), S_OK);
    }
    LONG Note(Xyz arrow, Xyz text, const std::string& message) {
        kx::BstrHolder m(kx::BstrFromCp1252(message)), n(kx::BstrFromCp1252("text")),
            u(kx::BstrFromCp1252("url")), us(kx::BstrFromCp1252("user"));
        LONG id = 0;
        EXPECT_EQ(AddNote(arrow.data(), text.data(), m.get(), n.get(), u.get(), us.get(), &id),
                  S_OK);
        return id;
    }
    // The note ids in list order (newest first).
    std::vector<LONG> NoteIds() {
        std::vector<LONG> ids;
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            ids.push_back(static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->noteId);
        }
        return ids;
    }
    // The ids of a node's children in list order.
    std::vector<LONG> ChildIds(LONG node) {
        std::vector<LONG> ids;
        LONG child = 0, err = 0;
        if (GetFirstChild(node, &child, &err) != S_OK) {
            return ids;
        }
        do {
            ids.push_back(child);
        } while (GetNextChild(node, &child, &err) == S_OK);
        return ids;
    }
    ZelAssemblyEntity* Node(LONG id) { return FindNode(id); }
    ZelPart* PartOf(LONG instance) {
        ZelAssemblyEntity* n = FindNode(instance);
        return n != nullptr && n->GetNodeType() == ZelPartInstanceNode
                   ? static_cast<ZelPartInstance*>(n)->GetPart()
                   : nullptr;
    }
};

// The scene's saved bytes in a fresh memory archive.
inline std::vector<uint8_t> SavedBytes(SceneGraph& sg) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        EXPECT_EQ(sg.Save(ar.AsUnknown()), S_OK);
    }
    return stream.Bytes();
}

// The tree's raw geometry block, as Save lays it out before imploding.
inline std::vector<uint8_t> RawGeometry(ZelAssembly* root) {
    root->ResetMarks();
    std::vector<uint8_t> raw(static_cast<size_t>(root->GeometrySize()));
    root->ResetMarks();
    ZelGeometryBuffer buffer{raw.data(), raw.size()};
    size_t offset = 0;
    root->WriteGeometry(buffer, offset);
    root->ResetMarks();
    return raw;
}

// Load (or Import) of saved bytes; the archive's exception passes through.
inline HRESULT ReadBytes(SceneGraph& sg, std::vector<uint8_t> bytes, bool import = false) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    return import ? sg.Import(ar.AsUnknown()) : sg.Load(ar.AsUnknown());
}
