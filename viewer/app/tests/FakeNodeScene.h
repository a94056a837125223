// A scene graph holding a node tree and notes in memory for the Model Explorer's tests: the
// walks, names, drawing switches and placement behave as the real one's (a new assembly goes
// before its parent's children, a part instance after them; SetParent refuses equal ids but
// not a cycle), and every changing call is logged as "Name id args".
#pragma once

#include "viewer/tests/StubSceneGraph.h"

#include "viewer/core/NumberText.h"
#include "platform/com/Bstr.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FakeNodeScene : public StubSceneGraphBase {
public:
    struct Node {
        LONG type = 0;
        std::string name, user = "ann";
        int parent = -1;
        std::vector<int> children;
        size_t cursor = 0;
        LONG drawn = 1, surface = 1, wire = 0, section = 1, vertices = 0;
    };
    struct Note {
        int id;
        std::string message;
        LONG visible = 1, section = 0;
    };

    FakeNodeScene() { Clear(); }
    // An empty root and no notes, ids from the start again.
    void Clear() {
        nodes.clear();
        nodes[0] = Node{};
        notes.clear();
        calls.clear();
        nextId = 1;
        nextNote = 100;
    }

    int Add(LONG type, int parent, const std::string& name) {
        const int id = nextId++;
        nodes[id].type = type;
        nodes[id].name = name;
        Place(id, parent);
        return id;
    }
    int AddNote(const std::string& message) {
        const int id = nextNote++;
        notes.insert(notes.begin(), Note{id, message}); // newest first
        return id;
    }
    void Log(const std::string& text) { calls.push_back(text); }
    static std::string F(float v) { return FormatC("%.9g", v); }

    HRESULT GetNodeType(LONG id, LONG* type, LONG* err) override {
        auto it = nodes.find(id);
        *err = it == nodes.end() ? 0 : 1;
        *type = it == nodes.end() ? -1 : it->second.type;
        return *err ? S_OK : E_FAIL;
    }
    HRESULT GetNodeName(LONG id, BSTR* name, LONG* err) override {
        *name = Known(id, err) ? kx::BstrFromCp1252(nodes[id].name) : nullptr;
        return S_OK;
    }
    HRESULT SetNodeName(LONG id, BSTR name, LONG* err) override {
        Log("SetNodeName " + std::to_string(id) + " " + kx::BstrToCp1252(name));
        if (Known(id, err))
            nodes[id].name = kx::BstrToCp1252(name);
        return S_OK;
    }
    HRESULT GetNodeUserName(LONG id, BSTR* name, LONG* err) override {
        *name = Known(id, err) ? kx::BstrFromCp1252(nodes[id].user) : nullptr;
        return S_OK;
    }
    HRESULT GetLastModifiedDate(LONG id, LONG* s, LONG* mi, LONG* h, LONG* d, LONG* mo, LONG* y,
                                LONG* err) override {
        *s = 5, *mi = 4, *h = 3, *d = 2, *mo = 3, *y = 2026;
        Known(id, err);
        return S_OK;
    }
    HRESULT IsDrawingEnable(LONG id, LONG* status, LONG* err) override {
        return GetFlag(id, &Node::drawn, status, err);
    }
    HRESULT EnableDrawing(LONG id, LONG status, LONG* err) override {
        return SetFlag("EnableDrawing", id, &Node::drawn, status, err);
    }
    HRESULT GetFirstChild(LONG id, LONG* child, LONG* err) override {
        if (!Known(id, err) || nodes[id].type != 0 || nodes[id].children.empty()) {
            *err = Known(id, err) ? -1 : 0;
            return E_FAIL;
        }
        nodes[id].cursor = 0;
        *child = nodes[id].children[0];
        return S_OK;
    }
    HRESULT GetNextChild(LONG id, LONG* child, LONG* err) override {
        if (!Known(id, err) || ++nodes[id].cursor >= nodes[id].children.size()) {
            *err = -1;
            return E_FAIL;
        }
        *child = nodes[id].children[nodes[id].cursor];
        return S_OK;
    }
    HRESULT SetParent(LONG son, LONG parent, LONG* err) override {
        Log("SetParent " + std::to_string(son) + " " + std::to_string(parent));
        if (son == parent)
            *err = -3;
        else if (!nodes.count(parent))
            *err = 0;
        else if (nodes[parent].type != 0)
            *err = -2;
        else if (!nodes.count(son))
            *err = -1;
        else {
            Place(son, parent);
            *err = 1;
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT Remove(LONG id, LONG* err) override {
        Log("Remove " + std::to_string(id));
        if (!Known(id, err))
            return E_FAIL;
        Detach(id);
        Erase(id);
        return S_OK;
    }
    HRESULT SetSelected(LONG id, LONG status, LONG* err) override {
        Log("SetSelected " + std::to_string(id) + " " + std::to_string(status));
        Known(id, err);
        return S_OK;
    }
    HRESULT CreateAssembly(LONG* id) override {
        *id = nextId++;
        nodes[*id].type = 0;
        Log("CreateAssembly " + std::to_string(*id));
        return S_OK;
    }
    HRESULT SetUserName(LONG id, BSTR name, LONG* err) override {
        if (Known(id, err))
            nodes[id].user = kx::BstrToCp1252(name);
        return S_OK;
    }
    HRESULT SetDateAsNow(LONG id, LONG* err) override {
        Known(id, err);
        return S_OK;
    }

    // Notes.
    HRESULT GetFirstNoteID(LONG* id, LONG* err) override {
        noteCursor = 0;
        return NoteAt(id, err);
    }
    HRESULT GetNextNoteID(LONG* id, LONG* err) override {
        ++noteCursor;
        return NoteAt(id, err);
    }
    HRESULT GetNoteData(LONG id, FLOAT*, FLOAT*, BSTR* msg, BSTR* note, BSTR* url, ULONG*,
                        tagZELLOGFONT*, BSTR* user, BSTR* date, LONG* xsect, LONG* visible,
                        LONG* sectioned, LONG* err) override {
        *note = *url = nullptr;
        Note* n = FindNote(id);
        *err = n ? 1 : 0;
        *msg = n ? kx::BstrFromCp1252(n->message) : nullptr;
        *user = n ? kx::BstrFromCp1252("bob") : nullptr;
        *date = n ? kx::BstrFromCp1252("March 02, 2026 - 10:00:00") : nullptr;
        *xsect = n ? n->section : 0;
        *visible = n ? n->visible : 0;
        *sectioned = 0;
        return S_OK;
    }
    HRESULT SetNoteVisibility(LONG id, LONG status, LONG* err) override {
        Log("SetNoteVisibility " + std::to_string(id) + " " + std::to_string(status));
        if (Note* n = FindNote(id))
            n->visible = status;
        *err = 1;
        return S_OK;
    }
    HRESULT SetNoteMessage(LONG id, BSTR msg, LONG* err) override {
        Log("SetNoteMessage " + std::to_string(id) + " " + kx::BstrToCp1252(msg));
        if (Note* n = FindNote(id))
            n->message = kx::BstrToCp1252(msg);
        *err = 1;
        return S_OK;
    }
    HRESULT DeleteNote(LONG id, LONG* err) override {
        Log("DeleteNote " + std::to_string(id));
        std::erase_if(notes, [id](const Note& n) { return n.id == id; });
        *err = 1;
        return S_OK;
    }

    // Node commands.
    HRESULT SetShadeMode(LONG id, SHORT mode, LONG* err) override {
        Log("SetShadeMode " + std::to_string(id) + " " + std::to_string(mode));
        Known(id, err);
        return S_OK;
    }
    HRESULT SetExternalColor(LONG id, FLOAT r, FLOAT g, FLOAT b, LONG* err) override {
        return Colour("SetExternalColor", id, r, g, b, err);
    }
    HRESULT SetInternalColor(LONG id, FLOAT r, FLOAT g, FLOAT b, LONG* err) override {
        return Colour("SetInternalColor", id, r, g, b, err);
    }
    HRESULT SetBorderColor(LONG id, FLOAT r, FLOAT g, FLOAT b, LONG* err) override {
        return Colour("SetBorderColor", id, r, g, b, err);
    }
    HRESULT SetEdgeColor(LONG id, FLOAT r, FLOAT g, FLOAT b, LONG* err) override {
        return Colour("SetEdgeColor", id, r, g, b, err);
    }
    HRESULT RotateX(LONG id, FLOAT v, LONG* err) override { return One("RotateX", id, v, err); }
    HRESULT RotateY(LONG id, FLOAT v, LONG* err) override { return One("RotateY", id, v, err); }
    HRESULT RotateZ(LONG id, FLOAT v, LONG* err) override { return One("RotateZ", id, v, err); }
    HRESULT SetTransparency(LONG id, FLOAT v, LONG* err) override {
        return One("SetTransparency", id, v, err);
    }
    HRESULT SetVolumePrecision(LONG id, FLOAT v, LONG* err) override {
        return One("SetVolumePrecision", id, v, err);
    }
    HRESULT Scale(LONG id, FLOAT x, FLOAT y, FLOAT z, LONG* err) override {
        return Colour("Scale", id, x, y, z, err);
    }
    HRESULT Translate(LONG id, FLOAT x, FLOAT y, FLOAT z, LONG* err) override {
        return Colour("Translate", id, x, y, z, err);
    }
    HRESULT GetSurfaceArea(LONG id, DOUBLE* area, LONG* err) override {
        Log("GetSurfaceArea " + std::to_string(id));
        *area = measured;
        Known(id, err);
        return S_OK;
    }
    HRESULT GetVolume(LONG id, DOUBLE* volume, LONG* err) override {
        Log("GetVolume " + std::to_string(id));
        *volume = measured;
        Known(id, err);
        return S_OK;
    }
    HRESULT GetNodeSurfaceVisibility(LONG id, LONG* status, LONG* err) override {
        return GetFlag(id, &Node::surface, status, err);
    }
    HRESULT SwitchTriMeshVisibility(LONG id, LONG status, LONG* err) override {
        return SetFlag("SwitchTriMeshVisibility", id, &Node::surface, status, err);
    }
    HRESULT GetNodeWireFrameVisibility(LONG id, LONG* status, LONG* err) override {
        return GetFlag(id, &Node::wire, status, err);
    }
    HRESULT GetNodeCrossSectionStatus(LONG id, LONG* status, LONG* err) override {
        return GetFlag(id, &Node::section, status, err);
    }
    HRESULT GetVertexVisibility(LONG id, LONG* status, LONG* err) override {
        return GetFlag(id, &Node::vertices, status, err);
    }

    std::map<int, Node> nodes;
    std::vector<Note> notes;
    std::vector<std::string> calls;
    double measured = 0;
    int nextId = 1;

private:
    bool Known(LONG id, LONG* err) {
        *err = nodes.count(id) ? 1 : 0;
        return *err == 1;
    }
    HRESULT GetFlag(LONG id, LONG Node::*flag, LONG* status, LONG* err) {
        *status = Known(id, err) ? nodes[id].*flag : 0;
        return S_OK;
    }
    HRESULT SetFlag(const char* name, LONG id, LONG Node::*flag, LONG status, LONG* err) {
        Log(std::string(name) + " " + std::to_string(id) + " " + std::to_string(status));
        if (Known(id, err))
            nodes[id].*flag = status;
        return S_OK;
    }
    void Detach(int id) {
        Node& n = nodes[id];
        if (n.parent >= 0)
            std::erase(nodes[n.parent].children, id);
        n.parent = -1;
    }
    void Place(int id, int parent) {
        Detach(id);
        auto& siblings = nodes[parent].children;
        if (nodes[id].type == 0)
            siblings.insert(siblings.begin(), id);
        else
            siblings.push_back(id);
        nodes[id].parent = parent;
    }
    void Erase(int id) {
        const std::vector<int> children = nodes[id].children;
        for (int c : children)
            Erase(c);
        nodes.erase(id);
    }
    Note* FindNote(LONG id) {
        for (Note& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    }
    HRESULT NoteAt(LONG* id, LONG* err) {
        if (noteCursor >= notes.size()) {
            *err = 0;
            return E_FAIL;
        }
        *id = notes[noteCursor].id;
        *err = 1;
        return S_OK;
    }
    HRESULT One(const char* name, LONG id, FLOAT v, LONG* err) {
        Log(std::string(name) + " " + std::to_string(id) + " " + F(v));
        Known(id, err);
        return S_OK;
    }
    HRESULT Colour(const char* name, LONG id, FLOAT r, FLOAT g, FLOAT b, LONG* err) {
        Log(std::string(name) + " " + std::to_string(id) + " " + F(r) + " " + F(g) + " " + F(b));
        Known(id, err);
        return S_OK;
    }

    size_t noteCursor = 0;
    int nextNote = 100;
};
