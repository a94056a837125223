// The viewer's translator host against the real Drafton and Nodara through COM, and against
// test translators that fail on purpose.
#include "integration/HostTestSupport.h"
#include "testsupport/MessageCapture.h"

#include "interfaces/IKalvexImport.h"
#include "platform/base/Guid.h"
#include "platform/ui/MessageBox.h"

#include <dlfcn.h>

#include <fstream>

namespace {

// A document whose views are counted when they switch to the top view.
class CountingDoc : public CMyKalvexDoc {
public:
    // Replacing the base behaviour means no view is touched; the count is all the flat-model test
    // reads to see whether an import asked for the top view.
    void SwitchAllViewsToTop() override { ++topSwitches; }
    int topSwitches = 0;
};

// Translators are registered after the host setup, so every test here starts with them in the
// registry; message boxes go to the capture instead of the screen.
class TranslatorHostTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        RegisterTranslators();
    }
    // capture_ must stay declared before messages_: members are built in declaration order, and
    // messages_ is a reference bound to capture_.messages when the fixture is built.
    MessageCapture capture_;
    std::vector<std::string>& messages_ = capture_.messages;
};

TEST_F(TranslatorHostTest, LookupMessagesAndQuietResults) {
    // A directory named dir.dxf, so the path dir.dxf/plan has an extension only in its directory
    // part; the table expects it to be treated as having no extension.
    fs::create_directories(work_ / "dir.dxf");
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "drawing.dxf");
    // The same drawing under an upper-case name: both cases expect a finished import, so extension
    // matching ignores case.
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "DRAWING.DXF");
    // Each file holds one byte so that it exists; what happens to it depends on its extension and
    // the translator behind it, not on a missing file.
    for (const char* name : {"dir.dxf/plan", "noext", "x.bad", "x.gone", "x.fail", "x.boom"})
        std::ofstream(work_ / name) << "x";
    const std::string unexpected =
        "Unexpected error importing the file.\nIt is likely the case that the file you are\n"
        "trying to read is not in one of the formats\nKalvex is able to import.";
    // message is what the interactive import shows, quiet is what ImportFileQuiet returns, and
    // tops is checked after each of the two imports.
    struct Case {
        const char* path;
        std::string message; // interactive; empty: none
        int quiet;
        LONG tops; // top assemblies each import adds
    };
    // The R12 drawing gives no unit: both imports say which was taken, and nothing else.
    const Case cases[] = {
        {"drawing.dxf", "drawing.dxf: no units in the file; millimetres assumed", kImportDone, 1},
        {"DRAWING.DXF", "DRAWING.DXF: no units in the file; millimetres assumed", kImportDone, 1},
        {"dir.dxf/plan", "Error! Unknown file extension", kImportUnknownExtension, 0},
        {"noext", "Error! Unknown file extension", kImportUnknownExtension, 0},
        {"x.bad", "Error! Cannot connect to translator", kImportUnknownExtension, 0},
        {"x.gone", "Error! Cannot initialize translator.", kImportNoTranslator, 0},
        // The failing translator leaves what it built; the host removes nothing.
        {"x.fail", "Error! Cannot import file 'x.fail'.", kImportFailed, 1},
        {"x.boom", unexpected + "\n\nx.boom: translator failure", kImportFailed, 0},
    };
    CMyKalvexDoc doc;
    // Both imports of a case run on the same document, and the scene is reset only before the
    // interactive one, so the quiet import adds to what the first built and the count doubles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sg_->ResetSceneGraph();
        messages_.clear();
        doc.ImportFile(c.path);
        // The interactive import shows exactly the case's one message, or nothing when it is
        // empty.
        EXPECT_EQ(messages_, c.message.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.message});
        EXPECT_EQ(TopCount(), c.tops);
        EXPECT_EQ(doc.m_bBusy, 0);
        messages_.clear();
        EXPECT_EQ(doc.ImportFileQuiet(c.path), c.quiet);
        // The quiet import shows a message only when it finishes, and then it is the units note;
        // every failure comes back as the returned code instead.
        EXPECT_EQ(messages_, c.quiet == kImportDone ? std::vector<std::string>{c.message}
                                                    : std::vector<std::string>{});
        // For x.fail the failing translator's assembly stays after each import, giving two after
        // both.
        EXPECT_EQ(TopCount(), 2 * c.tops);
        EXPECT_EQ(doc.m_bBusy, 0);
    }
    // A busy document imports nothing, and the quiet import says so.
    sg_->ResetSceneGraph();
    // With the busy flag set, the interactive import must do nothing either; the top count of zero
    // afterwards shows neither import added anything.
    doc.m_bBusy = 1;
    doc.ImportFile("drawing.dxf");
    EXPECT_EQ(doc.ImportFileQuiet("drawing.dxf"), kImportBusy);
    EXPECT_EQ(TopCount(), 0);
    doc.m_bBusy = 0;
}

TEST_F(TranslatorHostTest, ImportedNodeIsStampedAndAFlatModelSwitchesTheViews) {
    // The imported top node must carry this global user name.
    g_strUserName = "Tester";
    // A flat drawing (every z is 0) and a torus.
    CopyFixture("AC1009_libredwg_example_r12.dxf", work_ / "flat.dxf");
    CopyFixture("AC1015_ezdxf_torus_r2000.dxf", work_ / "solid.dxf");
    struct Case {
        const char* path;
        int autoSwitch;
        int switches;
        std::vector<std::string> said;
    };
    // The R12 drawing gives no unit; the torus gives metres.
    const std::vector<std::string> flatUnits = {
        "flat.dxf: no units in the file; millimetres assumed"};
    // A flat drawing switches the views once when auto switch is on and not at all when it is off;
    // the torus is not flat and never switches, and only the R12 drawing gives the units note.
    for (const Case& c : {Case{"flat.dxf", 1, 1, flatUnits}, Case{"flat.dxf", 0, 0, flatUnits},
                          Case{"solid.dxf", 1, 0, {}}}) {
        SCOPED_TRACE(c.path);
        sg_->ResetSceneGraph();
        g_bAutoSwitchTopView = c.autoSwitch;
        CountingDoc doc;
        messages_.clear();
        doc.ImportFile(c.path);
        EXPECT_EQ(messages_, c.said);
        EXPECT_EQ(doc.topSwitches, c.switches);
        LONG root = 0, top = -1, err = 0;
        sg_->GetIdRoot(&root);
        // The scene was reset before the import, so the root's first child is the node the import
        // added.
        sg_->GetFirstChild(root, &top, &err);
        kx::BstrHolder user;
        sg_->GetNodeUserName(top, user.out(), &err);
        EXPECT_EQ(kx::BstrToUtf8(user.get()), "Tester");
    }
}

// IsFlatModel is given a bounding box: 100 by 50 at 0.4 deep is flat while 2 deep is not, and a
// box only 0.05 across, a single point and an upright line are not flat either.
TEST(FlatModel, Table) {
    struct Case {
        const char* name;
        float min[3], max[3];
        bool flat;
    };
    const Case cases[] = {
        {"100 x 50, 0.4 deep", {0, 0, 0}, {100, 50, 0.4f}, true},
        {"100 x 50, 2 deep", {0, 0, 0}, {100, 50, 2}, false},
        {"0.05 x 0.05", {0, 0, 0}, {0.05f, 0.05f, 0}, false},
        {"0.2 wide in x only", {0, 0, 0}, {0.2f, 0, 0.001f}, true},
        {"a point", {1, 1, 1}, {1, 1, 1}, false},
        {"upright", {0, 0, 0}, {0, 0, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFlatModel(c.min, c.max), c.flat) << c.name;
}

TEST_F(TranslatorHostTest, FilterListsEveryExtensionAndReportsBrokenTranslators) {
    // Building the filter creates each translator; those that cannot be created are left out and
    // reported through message boxes.
    const std::string filter = BuildImportFilter();
    // "All Models" first: the document's own extension and each one a translator was created
    // for; the extensions whose translators cannot be had are not in it.
    EXPECT_EQ(filter, "All Models (*.QMX *.qmx *.DXF *.dxf *.DWG *.dwg *.SAT *.sat *.FAIL *.fail"
                      " *.BOOM *.boom)"
                      ";;All Files (*);;Kalvex Files (*.qmx)"
                      ";;DWG/DXF/SAT Files (*.DXF *.dxf)"
                      ";;DWG/DXF/SAT Files (*.DWG *.dwg)"
                      ";;DWG/DXF/SAT Files (*.SAT *.sat)"
                      ";;Test [failing],Files (*.FAIL *.fail)"
                      ";;Test [failing],Files (*.BOOM *.boom)");
    // One message for each extension whose translator could not be had, in this order.
    EXPECT_EQ(messages_, (std::vector<std::string>{"Error! Cannot load file translator.",
                                                   "Error! Cannot find file translator CLSID"}));
}

// The registry as the options and the registration leave it.
std::string Value(const char* key, const char* name) {
    // Any failure, opening the key or reading the value, gives "<missing>"; a null name reads the
    // key's default value, as the class and extension lookups below use.
    HKEY h = nullptr;
    std::string value = "<missing>";
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, &h) == ERROR_SUCCESS) {
        // The read may have touched value before failing, so it is set back.
        if (RegGetString(h, name, &value) != ERROR_SUCCESS)
            value = "<missing>";
        RegCloseKey(h);
    }
    return value;
}
bool KeyExists(const char* key) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// After registration the options hold their first values; a changed Precision must survive both a
// second registration and an unregistration.
TEST_F(TranslatorHostTest, RegistrationKeepsTheOptionsAndUnregistrationKeepsTheirKey) {
    const char* options = "Kalvex30.Translators\\DraftonOption";
    EXPECT_EQ(Value(options, "FileExt"), ".DWG .DXF .SAT");
    EXPECT_EQ(Value(options, "Precision"), "1");
    EXPECT_EQ(Value(options, "UnitMeasure"), "0");
    EXPECT_EQ(Value(options, "ReadAllBlock"), "0");
    // Looked up with a lower-case name, the key registered for .DWG is found, so key names compare
    // without case.
    EXPECT_EQ(Value("Kalvex30.Translators\\.dwg", nullptr),
              "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}");
    EXPECT_EQ(Value("CLSID\\{E1755110-B0C5-11D2-8DDF-BAFD3A000000}\\InprocServer32", nullptr),
              fs::canonical(kDrafton).string());
    SetDefaultValue(options, "");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, options, &h), ERROR_SUCCESS);
    RegSetString(h, "Precision", "2");
    RegCloseKey(h);
    // Registering again over an existing options key leaves Precision at the user's 2.
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kDrafton}), 0);
    EXPECT_EQ(Value(options, "Precision"), "2");

    // Unregistration removes this translator's extension, ProgID and CLSID keys but keeps the
    // shared Translators key, its options and another translator's .FAIL key.
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", "-u", kDrafton}), 0);
    EXPECT_TRUE(KeyExists("Kalvex30.Translators"));
    EXPECT_EQ(Value(options, "Precision"), "2");
    for (const char* key :
         {"Kalvex30.Translators\\.DWG", "Kalvex30.Translators\\.DXF", "Kalvex30.Translators\\.SAT",
          "DraftonParser.DraftonParser", "CLSID\\{E1755110-B0C5-11D2-8DDF-BAFD3A000000}"})
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_TRUE(KeyExists("Kalvex30.Translators\\.FAIL"));
}

// What each translator's library registers under its own names, what its object answers, and
// what unregistration takes away again.
TEST_F(TranslatorHostTest, EachTranslatorRegistersItsOwnNamesAndTakesThemAway) {
    struct Translator {
        std::string library;
        const char* clsid;
        std::string progId;
        std::vector<std::string> extensions;
        const char* description;
    };
    const Translator translators[] = {
        {kDrafton,
         "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}",
         "DraftonParser.DraftonParser",
         {".DXF", ".DWG", ".SAT"},
         "DWG/DXF/SAT Files"},
        {kBin + "/Translators/libtrelix.so",
         "{464A61FD-5BF4-438A-8A93-349826DF5AE4}",
         "TrelixParser.TrelixParser",
         {".STEP", ".STP", ".IGES", ".IGS", ".STL", ".OBJ", ".GLTF", ".GLB"},
         "STEP/IGES/STL/OBJ/glTF Files"},
    };
    for (const Translator& t : translators) {
        SCOPED_TRACE(t.progId);
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", t.library}), 0);
        const std::string classKey = std::string("CLSID\\") + t.clsid;
        // The versioned ProgID is the plain one with ".1" appended; CurVer and ProgID below point
        // to it.
        const std::string versioned = t.progId + ".1";
        std::vector<std::string> keys = {versioned, t.progId, classKey};
        for (const std::string& extension : t.extensions) {
            keys.push_back("Kalvex30.Translators\\" + extension);
            EXPECT_EQ(Value(keys.back().c_str(), nullptr), t.clsid);
        }
        // The versioned key's default is the ProgID up to its first dot plus " Class", for example
        // "DraftonParser Class".
        EXPECT_EQ(Value(versioned.c_str(), nullptr),
                  t.progId.substr(0, t.progId.find('.')) + " Class");
        EXPECT_EQ(Value((versioned + "\\CLSID").c_str(), nullptr), t.clsid);
        EXPECT_EQ(Value((t.progId + "\\CurVer").c_str(), nullptr), versioned);
        EXPECT_EQ(Value((classKey + "\\ProgID").c_str(), nullptr), versioned);
        EXPECT_EQ(Value((classKey + "\\VersionIndependentProgID").c_str(), nullptr), t.progId);
        EXPECT_EQ(Value((classKey + "\\InprocServer32").c_str(), nullptr),
                  fs::canonical(t.library).string());
        // The server is registered with the apartment threading model.
        EXPECT_EQ(Value((classKey + "\\InprocServer32").c_str(), "ThreadingModel"), "Apartment");

        CLSID clsid;
        ASSERT_TRUE(GuidFromString(t.clsid, &clsid));
        IKalvexImport* translator = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKalvexImport,
                                   reinterpret_cast<void**>(&translator)),
                  S_OK);
        LONG err = 0;
        kx::BstrHolder description;
        EXPECT_EQ(translator->GetDescription(description.out(), &err), S_OK);
        EXPECT_EQ(kx::BstrToUtf8(description.get()), t.description);
        // The object is released before unregistering, so no instance of the library outlives its
        // keys.
        translator->Release();

        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", "-u", t.library}), 0);
        for (const std::string& key : keys)
            EXPECT_FALSE(KeyExists(key.c_str())) << key;
        // Unregistering removes only the translator's own keys; both shared roots remain for the
        // other translators.
        EXPECT_TRUE(KeyExists("Kalvex30.Translators"));
        EXPECT_TRUE(KeyExists("CLSID"));
    }
}

TEST_F(TranslatorHostTest, TranslatorObjectKeepsTheModuleLoadedAndAnswersItsSmallMethods) {
    CLSID clsid;
    ASSERT_TRUE(GuidFromString("{E1755110-B0C5-11D2-8DDF-BAFD3A000000}", &clsid));
    IKalvexImport* translator = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKalvexImport,
                               reinterpret_cast<void**>(&translator)),
              S_OK);
    // RTLD_NOLOAD gives a handle only if the library is already in memory, which CoCreateInstance
    // has done; this handle adds a reference that dlclose below gives back.
    void* module = dlopen(kDrafton.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow"));
    EXPECT_NE(dlsym(module, "KxRegisterTranslator"), nullptr);
    // While the object lives, the module must refuse to unload.
    EXPECT_EQ(canUnload(), S_FALSE);
    LONG version = 0, err = 0;
    EXPECT_EQ(translator->GetVersion(&version, &err), S_OK);
    EXPECT_EQ(version, 1);
    kx::BstrHolder first, second;
    translator->GetDescription(first.out(), &err);
    translator->GetDescription(second.out(), &err);
    // Each call returns a string of its own: the two pointers differ though the text is the same.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(kx::BstrToUtf8(first.get()), "DWG/DXF/SAT Files");
    EXPECT_EQ(kx::BstrToUtf8(second.get()), "DWG/DXF/SAT Files");
    // A count of zero means this was the last reference, after which the module may unload.
    EXPECT_EQ(translator->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(module);
    // Nothing of the library keeps it in memory once COM lets it go.
    CoFreeUnusedLibraries();
    module = dlopen(kDrafton.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(module, nullptr);
    // If it is still loaded, the extra handle is closed so the test leaves no reference of its own
    // behind.
    if (module != nullptr)
        dlclose(module);
}

} // namespace
