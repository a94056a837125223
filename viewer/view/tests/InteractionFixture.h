// The mouse handling without a window: a scripted pane that answers the picks and records the
// feedback, a scripted host that records prompts, results, drag names and popups, and the fixture
// that drives the controller over them.
#pragma once

#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/RecordingSceneGraph.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/panebase/ViewHost.h"

#include <array>
#include <cmath>
#include <numbers>
#include <map>
#include <set>
#include <optional>

namespace interaction_test {

using Point = std::array<float, 3>;

// A scene graph that keeps the notes it is given.
class NoteSceneGraph : public RecordingSceneGraph {
public:
    HRESULT AddNote(FLOAT* arrow, FLOAT* textPos, BSTR message, BSTR note, BSTR url, BSTR,
                    LONG* noteID) override {
        Note n{static_cast<LONG>(notes.size() + 1),
               {textPos[0], textPos[1], textPos[2]},
               kx::BstrToU16(message),
               kx::BstrToU16(note),
               kx::BstrToU16(url)};
        arrows.push_back({arrow[0], arrow[1], arrow[2]});
        notes.push_back(n);
        *noteID = n.id;
        return S_OK;
    }
    HRESULT SetNoteVisibility(LONG, LONG, LONG* errCode) override {
        *errCode = 1;
        return S_OK;
    }
    HRESULT GetNodeName(LONG, BSTR* name, LONG* errCode) override {
        *name = kx::BstrFromUtf8("Bracket");
        *errCode = 1;
        return S_OK;
    }
    std::vector<Point> arrows;
};

class ScriptedPane : public InteractionView, public ViewPicks {
public:
    explicit ScriptedPane(CMyKalvexDoc* doc) : doc_(doc) {
        Camera().m_dViewportWidth = 800;
        Camera().m_dViewportHeight = 600;
    }
    CMyKalvexDoc* GetDocument() const override { return doc_; }
    bool IsActivePane() const override { return true; }
    ViewPicks& Picks() override { return *this; }

    int PickVertex(int x, int y, float* ox, float* oy, float* oz) override {
        return Answer(vertices, x, y, ox, oy, oz);
    }
    int PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) override {
        return Answer(edges, x, y, ox, oy, oz);
    }
    int ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) override {
        return ::ScreenToWorldInAxisView(&Camera(), x, y, ox, oy, oz);
    }
    bool IsSceneEmpty() override { return sceneEmpty; }
    FKalvexGraphicObject* PickObject(int x, int y) override {
        return objectAt && x == objectAt->first && y == objectAt->second ? object : nullptr;
    }
    int PickNote(int x, int y, int* noteID) override { return Find(notesAt, x, y, noteID); }
    int PickPartInstance(int x, int y, int* nodeID) override { return Find(partsAt, x, y, nodeID); }

    void DrawPickMarker(float x, float y, float z) override { Log("marker", {x, y, z}); }
    void DrawPickLine(float x1, float y1, float z1, float x2, float y2, float z2) override {
        Log("line", {x1, y1, z1, x2, y2, z2});
    }
    void DrawPickPolyline(int count, const double*, const double*, const double*) override {
        log.push_back("polyline " + std::to_string(count));
    }
    void DrawRadiusCircle(const float*, const float* c, const float*, const float*) override {
        Log("circle", {c[0], c[1], c[2]});
    }
    void SetRubberBand(const WindowPoint* from, const WindowPoint* to) override {
        band = from && to ? std::optional(std::pair(*from, *to)) : std::nullopt;
    }
    void HighlightNode(int nodeID) override {
        log.push_back("highlight " + std::to_string(nodeID));
    }
    void RedrawNow() override { ++redraws; }
    std::vector<InteractionView*> DocumentViews() override { return {this}; }
    WindowPoint ToGlobal(WindowPoint p) override { return WindowPoint{p.x + 1000, p.y + 1000}; }
    void UpdatePopupCommand(CmdUI& ui) override { ui.Enable(handled.count(ui.m_nID) != 0); }
    void RunPopupCommand(int id) override { ran.push_back(id); }

    std::map<std::pair<int, int>, Point> vertices, edges;
    std::map<std::pair<int, int>, int> notesAt, partsAt;
    std::optional<std::pair<int, int>> objectAt;
    FKalvexGraphicObject* object = nullptr;
    bool sceneEmpty = false;
    std::vector<std::string> log;
    std::optional<std::pair<WindowPoint, WindowPoint>> band;
    int redraws = 0;
    std::set<int> handled;
    std::vector<int> ran;

private:
    static int Answer(const std::map<std::pair<int, int>, Point>& map, int x, int y, float* ox,
                      float* oy, float* oz) {
        const auto found = map.find({x, y});
        if (found == map.end())
            return 0;
        *ox = found->second[0];
        *oy = found->second[1];
        *oz = found->second[2];
        return 1;
    }
    static int Find(const std::map<std::pair<int, int>, int>& map, int x, int y, int* out) {
        const auto found = map.find({x, y});
        if (found == map.end())
            return 0;
        *out = found->second;
        return 1;
    }
    void Log(const char* what, std::initializer_list<float> values) {
        std::string text = what;
        for (float v : values)
            text += " " + FormatC("%g", v);
        log.push_back(text);
    }
    CMyKalvexDoc* doc_;
};

class ScriptedHost : public ViewHost {
public:
    // The explorer rows the steps add.
    void AddNoteToExplorer(int id) override { rows.push_back("note " + std::to_string(id)); }
    void AddDimensionToExplorer(FKalvexDimension* d) override {
        rows.push_back("dimension " + std::to_string(d->m_nNumber));
    }
    void SelectNodeInExplorer(int id) override { rows.push_back("select " + std::to_string(id)); }
    std::vector<std::string> rows;
    void SetDragName(const std::string& name) override { dragName = name; }
    void ShowPrompt(const std::string& text) override { prompt = text; }
    void SetMeasurementText(const std::string& text) override { measurement = text; }
    void ShowMeasurementOutput(int show) override { outputShown = show; }
    bool IsMeasurementOutputVisible() override { return outputShown == 1; }
    void ShowEndDimensioning(int) override {}
    bool IsEndDimensioningVisible() override { return false; }
    std::optional<NoteEntry> AskNote() override {
        ++noteDialogs;
        return note;
    }
    void UpdateCommand(CmdUI&) override {}
    void RouteCommand(int) override {}
    int TrackPopupMenu(const PopupMenu& menu, int x, int y) override {
        menus.push_back(menu);
        at = {x, y};
        return choose;
    }

    std::string dragName = "unset", prompt = "unset", measurement;
    int outputShown = -1;
    std::optional<NoteEntry> note;
    int noteDialogs = 0;
    std::vector<PopupMenu> menus;
    std::pair<int, int> at;
    int choose = 0;
};

class InteractionTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &sg_;
        pane_.Camera().m_nViewType = kViewTop;
        InstallViewHost(&host_);
        oldHook_ = kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return kx::IDOK;
        });
    }
    void TearDown() override {
        kx::SetMessageBoxHook(oldHook_);
        InstallViewHost(nullptr);
        doc_.m_graphObjList.DeleteAll();
        doc_.m_pSceneGraph = nullptr;
        ViewerFixture::TearDown();
    }

    // A press and release without a move at a window point.
    void Click(int x, int y) {
        control_.OnLButtonDown(x, y, false, false);
        control_.OnLButtonUp(x, y);
    }
    // Vertices at the window points (10, 10), (20, 10), ... clicked in turn.
    void ClickVertices(const std::vector<Point>& points) {
        int x = 10;
        for (const Point& p : points) {
            pane_.vertices[{x, 10}] = p;
            Click(x, 10);
            x += 10;
        }
    }

    NoteSceneGraph sg_;
    CMyKalvexDoc doc_;
    ScriptedPane pane_{&doc_};
    InteractionController control_{pane_};
    ScriptedHost host_;
    std::vector<std::string> boxes_;
    kx::MessageBoxHook oldHook_;
};

} // namespace interaction_test
