// What the embedded flag changes in the document and the frame glue: the same steps run once
// stand-alone and once embedded, each observed as the user or the container would see it.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/Settings.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexVertexDim.h"

#include <fstream>
#include <functional>

namespace {

// A frame that notes every status text and Model Explorer call it gets.
class WatchingFrame : public StubFrameGlue {
public:
    explicit WatchingFrame(CMyKalvexDoc* doc) : doc_(doc) {}
    CMyKalvexDoc* GetActiveDocument() override { return doc_; }
    void SetStatusPaneText(const std::string& text) override { calls += "status '" + text + "';"; }
    void ResetModelTree() override { calls += "reset tree;"; }
    void RefreshModelTree() override { calls += "refresh tree;"; }
    void AddModelNode(int id) override { calls += "add node " + std::to_string(id) + ";"; }
    void DrawHighlightInAllViews() override { calls += "highlight;"; }

    CMyKalvexDoc* doc_;
    std::string calls;
};

// A document whose imports succeed without a translator.
class ImportingDocument : public CMyKalvexDoc {
public:
    bool ImportFile(const std::string&) override { return true; }
};

// An annotation object that says when it is deleted.
class WatchedObject : public FKalvexVertexDim {
public:
    explicit WatchedObject(bool* deleted) : deleted_(deleted) {}
    ~WatchedObject() override { *deleted_ = true; }
    bool* deleted_;
};

class EmbeddedRunTest : public ViewerFixture {};

TEST_F(EmbeddedRunTest, WhatTheEmbeddedFlagChanges) {
    struct Case {
        const char* name;
        // Runs the step in the test's folder and says what could be seen afterwards.
        std::function<std::string(const std::string& root)> observe;
        const char* standAlone;
        const char* embedded;
    };
    const Case cases[] = {
        {"status text and Model Explorer",
         [](const std::string&) {
             CMyKalvexDoc doc;
             WatchingFrame frame(&doc);
             InstallFrameGlue(&frame);
             ShowPrompt("Reading 'a.qmx' ...");
             AddNodeToModelExplorer(7);
             RefreshModelTree();
             ResetModelExplorer();
             DrawHighlightInAllViews(); // the views are not the frame's bars
             InstallFrameGlue(nullptr);
             return frame.calls;
         },
         "status 'Reading 'a.qmx' ...';add node 7;refresh tree;reset tree;highlight;",
         "highlight;"},
        {"annotation objects when the document goes",
         [](const std::string&) {
             bool deleted = false;
             auto* object = new WatchedObject(&deleted);
             {
                 CMyKalvexDoc doc;
                 doc.m_graphObjList.AddTail(object);
             }
             const std::string seen = deleted ? "deleted" : "kept";
             if (!deleted)
                 delete object; // handed on to another document in a real embedded run
             return seen;
         },
         "deleted", "kept"},
        {"path name after an import",
         [](const std::string& root) {
             const std::string drawing = root + "/plan.dxf";
             std::ofstream(drawing) << "0\nEOF\n";
             ImportingDocument doc;
             doc.SetPathName(drawing);
             doc.OnOpenDocument(drawing);
             return doc.GetPathName() == drawing ? std::string("kept") : doc.GetPathName();
         },
         "./Untitled.qmx", "kept"},
        {"folder of the last opening",
         [](const std::string& root) {
             const std::string drawing = root + "/plan.dxf";
             std::ofstream(drawing) << "0\nEOF\n";
             ImportingDocument doc;
             doc.OnOpenDocument(drawing);
             return ReadEnvironmentString("LastFileOpenDir", "(none)") == root
                        ? std::string("stored")
                        : std::string("not stored");
         },
         "stored", "not stored"},
    };
    for (const Case& c : cases) {
        for (int embedded : {0, 1}) {
            TearDown();
            SetUp();
            g_bEmbedded = embedded;
            EXPECT_EQ(c.observe(root_), embedded ? c.embedded : c.standAlone)
                << c.name << (embedded ? ", embedded" : ", stand-alone");
        }
    }
}

} // namespace
