// The document's files through the application's commands, without a window: the branch each
// path takes, the names after an opening, File > Open's save prompt, saving and opening a
// document with a model, dimensions and stored views, and the failures that keep what is open.
#include "viewer/app/tests/AppTestSupport.h"

#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/frame/FrameDocument.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/Settings.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexSavedView.h"
#include "viewer/document/FKalvexVertexDim.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

TEST(DocumentBranch, NativeOrTranslatorTable) {
    const std::pair<const char*, bool> cases[] = {
        {"/data/PART.QMX", true},
        {"/data/part.qmx", true},
        {"part.Qmx", true},
        {"/data/part.qmx.dwg", false},
        {"/data/part.dwg", false},
        {"/data/qmx", false},
        {".qmx", true},
        {"", false},
        {"/data/part.qmx/", false},
    };
    for (const auto& [path, native] : cases)
        EXPECT_EQ(IsNativeDocumentPath(path), native) << '"' << path << '"';
}

class FileCommandTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app_ = std::make_unique<CMyKalvexApp>();
        auto prompts = std::make_unique<ScriptedPrompts>();
        prompts_ = prompts.get();
        app_->SetPrompts(std::move(prompts));
        app_->SetDocument(std::make_unique<FrameDocument>(*app_));
        doc_ = app_->GetDocument();
        ASSERT_NE(doc_->GetSceneGraph(), nullptr);
        doc_->ResetSceneGraph();
    }
    void TearDown() override {
        if (doc_)
            doc_->ResetSceneGraph();
        app_.reset();
        AppFixture::TearDown();
    }
    ISceneGraph* Scene() { return doc_->GetSceneGraph(); }
    bool SceneEmpty() {
        LONG empty = 0;
        Scene()->IsEmpty(&empty);
        return empty != 0;
    }
    // A document with a box, two dimensions and a stored view, saved to `path`.
    void MakeSavedDocument(const std::string& path) {
        AddBox(Scene());
        auto* distance = new FKalvexDistanceDim;
        distance->SetGeometry(0, 0, 0, 10, 0, 0, 5, 5, 0);
        doc_->m_graphObjList.AddTail(distance);
        doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
        auto* view = new FKalvexSavedView;
        view->SetName("Front");
        doc_->m_savedViews.AddTail(view);
        ASSERT_TRUE(doc_->OnSaveDocument(path));
    }
    std::string File(const char* name) const { return root_ + "/" + name; }

    std::unique_ptr<CMyKalvexApp> app_;
    ScriptedPrompts* prompts_ = nullptr;
    CMyKalvexDoc* doc_ = nullptr;
};

TEST_F(FileCommandTest, SaveThenOpenGivesTheSameDocument) {
    const std::string path = File("model.qmx");
    MakeSavedDocument(path);
    EXPECT_EQ(ReadEnvironmentString("LastFileSaveDir", ""), root_);
    float before[2][3];
    LONG err = 0;
    Scene()->GetBoundBox(0, before[0], before[1], &err);

    doc_->OnNewDocument();
    EXPECT_TRUE(SceneEmpty());
    ASSERT_EQ(app_->OpenDocumentFile(path), doc_);
    EXPECT_FALSE(SceneEmpty());
    float after[2][3];
    Scene()->GetBoundBox(0, after[0], after[1], &err);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(after[i][k], before[i][k]);
    EXPECT_EQ(doc_->m_graphObjList.GetCount(), 2);
    ASSERT_EQ(doc_->m_savedViews.GetCount(), 1);
    EXPECT_EQ(static_cast<FKalvexSavedView*>(doc_->m_savedViews.GetHead())->GetName(), "Front");
    EXPECT_EQ(doc_->GetTitle(), "model.qmx");
    EXPECT_EQ(doc_->GetPathName(), path);
    EXPECT_EQ(app_->RecentFiles().Entries().front(), path);
    EXPECT_TRUE(messages_.empty());
}

// The name after an opening: a native file keeps its own, a merge and an import are untitled
// (the window still names what was opened), and the merge request ends with the opening.
TEST_F(FileCommandTest, NamingAfterOpeningAndTheMergeFlag) {
    const std::string path = File("PART.QMX");
    MakeSavedDocument(path);
    doc_->OnNewDocument();

    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(doc_->GetTitle(), "PART.QMX");

    doc_->m_bMerge = 1;
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(doc_->GetTitle(), kUntitledName); // a save asks where the merged document goes
    EXPECT_EQ(doc_->GetShownTitle(), "PART.QMX");
    EXPECT_EQ(doc_->m_graphObjList.GetCount(), 4); // merged: added to what was open
    EXPECT_EQ(doc_->m_bMerge, 0);
    EXPECT_TRUE(doc_->IsModified()); // the merge is not saved yet

    // The next opening replaces, once the unsaved merge is answered.
    prompts_->answers = {kx::IDNO};
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(prompts_->asked, std::vector<std::string>{"save changes Untitled.qmx"});
    EXPECT_EQ(doc_->GetTitle(), "PART.QMX");
    EXPECT_EQ(doc_->m_graphObjList.GetCount(), 2);
}

TEST_F(FileCommandTest, AnUnreadableDrawingOpensNothingAndKeepsTheName) {
    // A drawing the registry knows no translator for: the host reports it, nothing is opened
    // and the document keeps its name and stays out of the recent list.
    doc_->SetPathName(File("kept.qmx"));
    const std::string drawing = File("part.qmx.xyz");
    std::ofstream(drawing) << "0\nSECTION\n";
    EXPECT_EQ(app_->OpenDocumentFile(drawing), nullptr);
    EXPECT_EQ(doc_->GetTitle(), "kept.qmx");
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(app_->RecentFiles().Entries().empty());

    messages_.clear();
    EXPECT_EQ(app_->OpenDocumentFile(File("missing.dwg")), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Cannot open the file"), std::string::npos);
    EXPECT_EQ(doc_->GetTitle(), "kept.qmx");
}

TEST_F(FileCommandTest, ImportAddsWithoutASaveQuestionAndListsOnlyWhatItOpened) {
    const std::string path = File("PART.QMX");
    MakeSavedDocument(path);
    const std::vector<std::string> none;
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        int objects;                     // the document's annotation objects afterwards
        std::vector<std::string> recent; // the recent-file list afterwards
    };
    const std::string missing = File("missing.qmx");
    const Case cases[] = {
        {"cancelled", std::nullopt, 1, none},
        {"a file that cannot be opened", missing, 1, none},
        {"a document", path, 3, {path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something unsaved that an import keeps.
        doc_->OnNewDocument();
        doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
        doc_->SetModifiedFlag();
        prompts_->asked.clear();
        prompts_->paths = {c.chosen};
        messages_.clear();
        doc_->OnFileImport();
        EXPECT_EQ(prompts_->asked, std::vector<std::string>{"open dialog Import"});
        EXPECT_EQ(doc_->m_graphObjList.GetCount(), c.objects);
        EXPECT_EQ(app_->RecentFiles().Entries(), c.recent);
    }
}

// A recent file replaces the open scene instead of joining it; a modified scene is asked
// about first, and a recent file that is gone changes nothing but the list, unasked.
TEST_F(FileCommandTest, ARecentFileReplacesWhatIsOpen) {
    const std::string drawing = File("plan.qmx"); // one dimension and no model
    doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
    ASSERT_TRUE(doc_->OnSaveDocument(drawing));
    struct Case {
        const char* name;
        bool modified;
        std::vector<int> answers;
        bool gone; // the recent file was deleted
        std::vector<std::string> asked;
        bool sceneKept;
        size_t recentAfter;
    };
    const Case cases[] = {
        {"unmodified: replaced without a question", false, {}, false, {}, false, 1},
        {"modified, No: replaced",
         true,
         {kx::IDNO},
         false,
         {"save changes Untitled.qmx"},
         false,
         1},
        {"modified, Cancel: kept",
         true,
         {kx::IDCANCEL},
         false,
         {"save changes Untitled.qmx"},
         true,
         1},
        {"file gone: kept, entry dropped", true, {}, true, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gone)
            std::filesystem::remove(drawing);
        app_->AddToRecentFileList(drawing);
        doc_->OnNewDocument();
        doc_->SetPathName(std::string("./") + kUntitledName);
        AddBox(Scene());
        if (c.modified)
            doc_->SetModifiedFlag();
        prompts_->asked.clear();
        prompts_->answers = {c.answers.begin(), c.answers.end()};
        app_->OnOpenRecentFile(0);
        EXPECT_EQ(prompts_->asked, c.asked);
        EXPECT_EQ(SceneEmpty(), !c.sceneKept);
        EXPECT_EQ(doc_->m_graphObjList.GetCount(), c.sceneKept ? 0 : 1);
        EXPECT_EQ(doc_->IsModified(), c.sceneKept && c.modified);
        EXPECT_EQ(app_->RecentFiles().Entries().size(), c.recentAfter);
    }
}

TEST_F(FileCommandTest, DamagedDocumentIsAnErrorAndKeepsWhatWasOpen) {
    const std::string path = File("damaged.qmx");
    std::ofstream(path) << "this is no document";
    AddBox(Scene());
    EXPECT_EQ(app_->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(SceneEmpty());
    EXPECT_EQ(doc_->m_bBusy, 0);
    EXPECT_EQ(doc_->m_bMerge, 0);
}

struct OpenPromptCase {
    const char* name;
    bool modified;                                 // the scene's model has unsaved changes
    bool titled;                                   // the document has a file of its own
    std::vector<int> answers;                      // save-changes answer
    std::vector<std::optional<std::string>> paths; // dialog answers in order
    std::vector<std::string> asked;
    bool openedOther;  // other.qmx is open afterwards
    bool savedCurrent; // the open scene was written to current.qmx
};

// File > Open asks about unsaved changes, and only about them.
TEST_F(FileCommandTest, FileOpenSavePromptTable) {
    const std::string current = File("current.qmx");
    const std::string other = File("other.qmx");
    const OpenPromptCase cases[] = {
        {"nothing changed: straight to the dialog",
         false,
         true,
         {},
         {other},
         {"open dialog Open"},
         true,
         false},
        {"cancel at the prompt changes nothing",
         true,
         true,
         {kx::IDCANCEL},
         {},
         {"save changes current.qmx"},
         false,
         false},
        {"no: nothing saved",
         true,
         true,
         {kx::IDNO},
         {other},
         {"save changes current.qmx", "open dialog Open"},
         true,
         false},
        {"yes with a file: saved to it",
         true,
         true,
         {kx::IDYES},
         {other},
         {"save changes current.qmx", "open dialog Open"},
         true,
         true},
        {"yes untitled: saved through the dialog",
         true,
         false,
         {kx::IDYES},
         {current, other},
         {"save changes Untitled.qmx", "save dialog Save As", "open dialog Open"},
         true,
         true},
        {"yes untitled, dialog cancelled: nothing opened",
         true,
         false,
         {kx::IDYES},
         {std::nullopt},
         {"save changes Untitled.qmx", "save dialog Save As"},
         false,
         false},
        {"no, then the open dialog cancelled: scene kept",
         true,
         true,
         {kx::IDNO},
         {std::nullopt},
         {"save changes current.qmx", "open dialog Open"},
         false,
         false},
    };
    {
        // other.qmx: an empty document with one dimension.
        doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
        ASSERT_TRUE(doc_->OnSaveDocument(other));
        doc_->OnNewDocument();
    }
    for (const OpenPromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(current);
        doc_->OnNewDocument();
        AddBox(Scene());
        doc_->SetPathName(c.titled ? current : std::string("./") + kUntitledName);
        doc_->SetModifiedFlag(c.modified);
        prompts_->answers.assign(c.answers.begin(), c.answers.end());
        prompts_->paths.assign(c.paths.begin(), c.paths.end());
        prompts_->asked.clear();

        app_->Router().Route(ID_FILE_OPEN);

        EXPECT_EQ(prompts_->asked, c.asked);
        EXPECT_EQ(doc_->GetTitle() == "other.qmx", c.openedOther);
        EXPECT_EQ(std::filesystem::exists(current), c.savedCurrent);
        if (!c.openedOther) {
            EXPECT_FALSE(SceneEmpty()); // the scene is never discarded
        }
        EXPECT_EQ(g_bFileOpenInProgress, 0);
    }
}

// A save that fails (a folder in the file's place) aborts the open as well.
TEST_F(FileCommandTest, FailedSaveAbortsFileOpen) {
    const std::string blocked = File("blocked.qmx");
    std::filesystem::create_directories(blocked);
    AddBox(Scene());
    doc_->SetPathName(blocked);
    doc_->SetModifiedFlag();
    prompts_->answers = {kx::IDYES};
    app_->OnFileOpen();
    EXPECT_EQ(prompts_->asked, std::vector<std::string>{"save changes blocked.qmx"});
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(SceneEmpty());
}

// A document whose file the user made read-only is not saved over it: File > Save and the
// save at Exit or New say so, name the file, leave it as it was and keep the changes unsaved.
TEST_F(FileCommandTest, SavingOverAReadOnlyFileIsRefused) {
    const std::string path = File("locked.qmx");
    MakeSavedDocument(path);
    doc_->SetPathName(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    doc_->m_graphObjList.AddTail(new FKalvexVertexDim);
    doc_->SetModifiedFlag();
    struct Case {
        const char* name;
        std::vector<int> answers;
        int command;
    };
    const Case cases[] = {
        {"File > Save", {}, ID_FILE_SAVE},
        {"File > New, Yes", {kx::IDYES}, ID_FILE_NEW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        prompts_->answers.assign(c.answers.begin(), c.answers.end());
        app_->Router().Route(c.command);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("'" + path + "'"), std::string::npos) << messages_[0];
        EXPECT_NE(messages_[0].find("read-only"), std::string::npos) << messages_[0];
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        EXPECT_TRUE(doc_->IsModified());
        EXPECT_EQ(doc_->m_graphObjList.GetCount(), 3); // File > New did not go on
    }
    chmod(path.c_str(), 0644);
}

TEST_F(FileCommandTest, VrmlExportWritesTheSceneOrSaysWhyNot) {
    EXPECT_FALSE(app_->Router().StateOf(ID_EXPORT_VRML).m_bEnabled);
    AddBox(Scene());
    EXPECT_TRUE(app_->Router().StateOf(ID_EXPORT_VRML).m_bEnabled);

    const std::string path = File("scene.wrl");
    prompts_->paths = {path};
    app_->Router().Route(ID_EXPORT_VRML);
    EXPECT_TRUE(messages_.empty());
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "#VRML V1.0 ascii");

    prompts_->paths = {File("no-such-folder/scene.wrl")};
    app_->Router().Route(ID_EXPORT_VRML);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Error! ", 0), 0u);
    // The reason comes with it.
    EXPECT_NE(messages_[0].find("No such file or directory"), std::string::npos) << messages_[0];
}

// A drawing that is a FIFO or a folder is refused at once: a translator would wait on the one
// and fail in the other.
TEST_F(FileCommandTest, SpecialFilesAreNotOpenedAsDrawings) {
    const std::string fifo = File("pipe.dxf"), folder = File("folder.dxf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        messages_.clear();
        doc_->SetPathName(File("kept.qmx"));
        EXPECT_EQ(app_->OpenDocumentFile(path), nullptr);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("Cannot open the file"), std::string::npos);
        EXPECT_EQ(doc_->GetTitle(), "kept.qmx");
    }
}

// Commands that later parts bring are greyed until they do.
TEST_F(FileCommandTest, CommandsWithoutTheirBodyAreDisabled) {
    for (int id : {ID_FILE_PRINT})
        EXPECT_FALSE(app_->Router().StateOf(id).m_bEnabled) << id;
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_IMPORT,
                   ID_APP_ABOUT, ID_TIP_OF_THE_DAY, ID_VIEW_OPTIONS, ID_HELP_CHECK_UPDATES,
                   ID_TOGGLE_SPINNING, ID_FILE_PRINT_SETUP})
        EXPECT_TRUE(app_->Router().StateOf(id).m_bEnabled) << id;
}

} // namespace
