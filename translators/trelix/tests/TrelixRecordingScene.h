// A scene graph that records what the exchange translator builds: nodes with kind, parent,
// name and the placement calls on them (in order, as short texts); per part its meshes with
// colour and triangle count, its polylines and its point sets. Begin/End calls out of turn, and
// geometry for a part no instance in the tree holds yet, are refused, as the real scene graph
// refuses them.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

class TrelixRecordingBase : public kx::DispatchImpl<ISceneGraph> {
public:
    KX_DECLARE_NOTIMPL_METHODS(KX_ISCENEGRAPH_METHODS)
};

class TrelixRecordingScene final : public TrelixRecordingBase {
public:
    enum class Kind { assembly, part, instance };
    struct Mesh {
        bool coloured = false;
        std::array<float, 3> colour{0, 0, 0};
        long long triangles = 0;
        double cornerSum = 0; // of every corner coordinate added
        double normalSum = 0; // of every normal coordinate added
    };
    struct Node {
        Kind kind = Kind::assembly;
        LONG parent = -1;
        LONG part = -1;
        std::string name;
        std::vector<std::string> moves;
        std::vector<Mesh> meshes; // a part's
        int polylines = 0;
        std::vector<float> linePoints; // x, y, z of every polyline point, in order
        int pointSets = 0;
        std::vector<float> loosePoints; // x, y, z of every point set's point, in order
        int openElement = 0;            // 0 none, 1 mesh, 2 polyline, 3 point set
    };

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISceneGraph || riid == IID_IDispatch) {
            *ppv = static_cast<ISceneGraph*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    HRESULT CreateAssembly(LONG* id) override { return Make(Kind::assembly, id); }
    HRESULT CreatePart(LONG* id) override { return Make(Kind::part, id); }
    HRESULT CreatePartInstance(LONG* id) override { return Make(Kind::instance, id); }
    HRESULT GetIdRoot(LONG* id) override {
        *id = 0;
        return S_OK;
    }
    HRESULT SetPart(LONG instance, LONG part, LONG* err) override {
        nodes[instance].part = part;
        return Ok(err);
    }
    HRESULT SetParent(LONG son, LONG parent, LONG* err) override {
        nodes[son].parent = parent;
        return Ok(err);
    }
    HRESULT SetNodeName(LONG node, BSTR name, LONG* err) override {
        nodes[node].name = kx::BstrToUtf8(name);
        return Ok(err);
    }
    HRESULT RotateX(LONG node, FLOAT a, LONG* err) override {
        return Move(node, "RotateX", a, err);
    }
    HRESULT RotateY(LONG node, FLOAT a, LONG* err) override {
        return Move(node, "RotateY", a, err);
    }
    HRESULT RotateZ(LONG node, FLOAT a, LONG* err) override {
        return Move(node, "RotateZ", a, err);
    }
    HRESULT MirrorYZ(LONG node, LONG* err) override { return Move(node, "MirrorYZ", 0, err); }
    HRESULT Translate(LONG node, FLOAT x, FLOAT y, FLOAT z, LONG* err) override {
        nodes[node].moves.push_back("Translate " + std::to_string(x) + " " + std::to_string(y) +
                                    " " + std::to_string(z));
        return Ok(err);
    }
    // The node and everything below it go, and with them the parts no instance holds any more,
    // open elements and all, as the real scene graph lets them go.
    HRESULT Remove(LONG node, LONG* err) override {
        if (nodes.count(node) == 0)
            return E_FAIL;
        std::set<LONG> gone{node};
        for (bool more = true; more;) {
            more = false;
            for (const auto& [id, n] : nodes)
                if (n.kind != Kind::part && gone.count(n.parent) != 0 && gone.insert(id).second)
                    more = true;
        }
        std::set<LONG> released;
        for (LONG id : gone) {
            if (nodes[id].kind == Kind::instance)
                released.insert(nodes[id].part);
            nodes.erase(id);
        }
        for (const auto& [id, n] : nodes)
            if (n.kind == Kind::instance)
                released.erase(n.part);
        for (LONG part : released)
            nodes.erase(part);
        return Ok(err);
    }
    HRESULT BeginTriMesh(LONG part, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 0 || !Held(part))
            return E_FAIL;
        n.openElement = 1;
        n.meshes.push_back({});
        return Ok(err);
    }
    HRESULT EndTriMesh(LONG part, LONG* err) override { return End(part, 1, err); }
    HRESULT BeginPolyLine(LONG part, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 0 || !Held(part))
            return E_FAIL;
        n.openElement = 2;
        ++n.polylines;
        return Ok(err);
    }
    HRESULT EndPolyLine(LONG part, LONG* err) override { return End(part, 2, err); }
    HRESULT BeginPointSet(LONG part, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 0 || !Held(part))
            return E_FAIL;
        n.openElement = 3;
        ++n.pointSets;
        return Ok(err);
    }
    HRESULT AddPointSetPoint(LONG part, FLOAT* p, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 3)
            return E_FAIL;
        n.loosePoints.insert(n.loosePoints.end(), p, p + 3);
        return Ok(err);
    }
    HRESULT EndPointSet(LONG part, LONG* err) override { return End(part, 3, err); }
    HRESULT AddTriangle3P3N(LONG part, FLOAT* p, FLOAT* normals, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 1)
            return E_FAIL;
        Mesh& mesh = n.meshes.back();
        ++mesh.triangles;
        for (int i = 0; i < 9; ++i) {
            mesh.cornerSum += p[i];
            mesh.normalSum += normals[i];
        }
        return Ok(err);
    }
    HRESULT AddPolyLinePoint(LONG part, FLOAT* p, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 2)
            return E_FAIL;
        n.linePoints.insert(n.linePoints.end(), p, p + 3);
        return Ok(err);
    }
    HRESULT SetPolyLineColor(LONG, FLOAT, FLOAT, FLOAT, LONG* err) override { return Ok(err); }
    HRESULT SetTriMeshExternalColor(LONG part, FLOAT r, FLOAT g, FLOAT b, LONG* err) override {
        Node& n = nodes[part];
        if (n.openElement != 1)
            return E_FAIL;
        n.meshes.back().coloured = true;
        n.meshes.back().colour = {r, g, b};
        return Ok(err);
    }
    HRESULT SetTriMeshInternalColor(LONG, FLOAT, FLOAT, FLOAT, LONG* err) override {
        return Ok(err);
    }

    int Count(Kind kind) const {
        int n = 0;
        for (const auto& [id, node] : nodes)
            n += node.kind == kind ? 1 : 0;
        return n;
    }
    long long Triangles(bool perInstance) const {
        long long total = 0;
        for (const auto& [id, node] : nodes) {
            if (node.kind != (perInstance ? Kind::instance : Kind::part))
                continue;
            const Node& part = perInstance ? nodes.at(node.part) : node;
            for (const Mesh& m : part.meshes)
                total += m.triangles;
        }
        return total;
    }
    // Distinct mesh colours, each channel rounded to three decimals.
    std::set<std::array<int, 3>> Colours() const {
        std::set<std::array<int, 3>> out;
        for (const auto& [id, node] : nodes)
            for (const Mesh& m : node.meshes)
                if (m.coloured)
                    out.insert({Round(m.colour[0]), Round(m.colour[1]), Round(m.colour[2])});
        return out;
    }
    // Names of the nodes of a kind, sorted, repeats kept.
    std::multiset<std::string> Names(Kind kind) const {
        std::multiset<std::string> out;
        for (const auto& [id, node] : nodes)
            if (node.kind == kind)
                out.insert(node.name);
        return out;
    }
    static int Round(float v) { return static_cast<int>(v * 1000.0f + 0.5f); }

    std::map<LONG, Node> nodes;
    ULONG refs = 1;

private:
    // The real scene graph finds a part only once an instance placed in the tree holds it.
    bool Held(LONG part) const {
        for (const auto& [id, node] : nodes)
            if (node.kind == Kind::instance && node.part == part && node.parent >= 0)
                return true;
        return false;
    }
    HRESULT Make(Kind kind, LONG* id) {
        *id = m_next++;
        nodes[*id].kind = kind;
        return S_OK;
    }
    HRESULT Move(LONG node, const char* what, float a, LONG* err) {
        nodes[node].moves.push_back(std::string(what) + " " + std::to_string(a));
        return Ok(err);
    }
    HRESULT End(LONG part, int kind, LONG* err) {
        Node& n = nodes[part];
        if (n.openElement != kind)
            return E_FAIL;
        n.openElement = 0;
        return Ok(err);
    }
    static HRESULT Ok(LONG* err) {
        if (err != nullptr)
            *err = 0;
        return S_OK;
    }
    LONG m_next = 1;
};
