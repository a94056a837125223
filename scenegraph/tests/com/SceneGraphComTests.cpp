// The server as its clients see it: registered by the tool, created by class id, one object.
#include "scenegraph/tests/com/ComFixture.h"

#include "platform/com/ModuleVersion.h"
#include "platform/com/Variant.h"

namespace {

// Reads the classes-root hive text kept under m_dir and looks for each expected key header and
// value line. It then checks the in-process server path, unregisters with the tool, and checks
// which keys went and which stayed.
TEST_F(SceneGraphCom, RegistrationWritesAndRemovesItsKeys) {
    const std::string hive = ReadFile(m_dir + "/HKEY_CLASSES_ROOT.reg");
    // Each entry is searched as a substring of the whole hive text, so the order of keys and any
    // lines in between do not matter. A missing entry is named in the failure message.
    for (const char* text :
         {"[HKEY_CLASSES_ROOT\\Velquor.SceneGraph.1]", "@=\"SceneGraph Class\"",
          "[HKEY_CLASSES_ROOT\\Velquor.SceneGraph.1\\CLSID]",
          "@=\"{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\"",
          "[HKEY_CLASSES_ROOT\\Velquor.SceneGraph\\CurVer]", "@=\"Velquor.SceneGraph.1\"",
          "[HKEY_CLASSES_ROOT\\CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\Programmable]",
          "\"ThreadingModel\"=\"Apartment\"",
          "[HKEY_CLASSES_ROOT\\TypeLib\\{2AD66DA1-2636-11D2-8D2E-4C6D56000000}\\1.0]",
          "@=\"Nodara 1.0 Type Library\"",
          "[HKEY_CLASSES_ROOT\\Interface\\{2AD66DAE-2636-11D2-8D2E-4C6D56000000}]"}) {
        EXPECT_NE(hive.find(text), std::string::npos) << text;
    }
    HKEY key = nullptr;
    // ASSERT rather than EXPECT, because the read below needs the handle.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT,
                           "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\InprocServer32", &key),
              ERROR_SUCCESS);
    std::string path;
    EXPECT_EQ(RegGetString(key, nullptr, &path), ERROR_SUCCESS);
    RegCloseKey(key);
    // Both sides go through std::filesystem::canonical, so a relative, symlinked or dotted path to
    // the same file still compares equal. canonical throws if either file is missing.
    EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical(kNodara));

    // Unregistering must exit with 0 before the key checks mean anything. Afterwards the class key
    // under CLSID and the program key without the version suffix must both be gone.
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", "-u", kNodara}), 0);
    EXPECT_EQ(
        RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}", &key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Velquor.SceneGraph", &key), ERROR_FILE_NOT_FOUND);
    // The CLSID key itself must survive, because unregistering removes only this class's own
    // subkey.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The type library registration stays.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CLASSES_ROOT, "TypeLib\\{2AD66DA1-2636-11D2-8D2E-4C6D56000000}", &key),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Creating by class id a second time must hand back the same pointer as m_sg. The tree built
// through either pointer must outlive the release of both.
TEST_F(SceneGraphCom, OneObjectPerProcessThatOutlivesItsPointers) {
    ISceneGraph* second = nullptr;
    ASSERT_EQ(Create(&second), S_OK);
    m_extra.push_back(second);
    EXPECT_EQ(second, m_sg);

    const LONG a = NewAssembly();
    ASSERT_EQ(Attach(a, RootNodeID).first, 1);
    // Release every pointer: the tree stays while the library is loaded.
    m_sg->Release();
    second->Release();
    // m_extra is emptied together with the releases, so it holds no pointer the test has already
    // given up.
    m_extra.clear();
    // The recreated object still lists a under the root, so the tree lives as long as the loaded
    // library, not as long as the last interface pointer.
    ASSERT_EQ(Create(&m_sg), S_OK);
    EXPECT_EQ(Children(RootNodeID), std::vector<LONG>{a});

    IUnknown* unk = nullptr;
    // The object answers for IUnknown and IDispatch, and each returned pointer is released at once
    // to keep the counts balanced.
    ASSERT_EQ(m_sg->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    unk->Release();
    IDispatch* disp = nullptr;
    ASSERT_EQ(m_sg->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
    disp->Release();
    // other starts non-null so the test can see that a refused QueryInterface writes null into the
    // out-pointer, besides returning E_NOINTERFACE.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_sg->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// The first CoFreeUnusedLibraries runs while m_sg is still held, so the library must stay mapped.
// Only after the last pointer is released does the same call unload it. The object created next
// starts from an empty scene, although an assembly was attached before.
TEST_F(SceneGraphCom, LibraryStaysLoadedWhileReferencedAndIsFreshAfterUnload) {
    CoFreeUnusedLibraries();
    EXPECT_TRUE(NodaraLoaded());
    ASSERT_EQ(Attach(NewAssembly(), RootNodeID).first, 1);
    m_sg->Release();
    // Nulled right after Release so the member keeps no dangling pointer.
    m_sg = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(NodaraLoaded());
    ASSERT_EQ(Create(&m_sg), S_OK);
    // Preset to 0 so the expected 1 can only have come from IsEmpty.
    LONG empty = 0;
    m_sg->IsEmpty(&empty);
    EXPECT_EQ(empty, 1);
}

// Ids come from one counter shared by every node kind. On a fresh object the assembly gets 1, the
// part 2 and the instance 3, while the root keeps 0 and the reported version is 5.
TEST_F(SceneGraphCom, FreshObjectNumbersFromOne) {
    // The 99 presets show that GetIdRoot and IsEmpty really write their outputs.
    LONG root = 99, empty = 99, version = 0, id = 0;
    EXPECT_EQ(m_sg->GetIdRoot(&root), S_OK);
    EXPECT_EQ(root, 0);
    EXPECT_EQ(m_sg->IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(m_sg->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 5);
    m_sg->CreateAssembly(&id);
    EXPECT_EQ(id, 1);
    m_sg->CreatePart(&id);
    EXPECT_EQ(id, 2);
    m_sg->CreatePartInstance(&id);
    EXPECT_EQ(id, 3);
}

// Attach returns a pair, with the error code as first and the HRESULT as second. Each refusal in
// the table carries its own code, but every one returns E_FAIL.
TEST_F(SceneGraphCom, SetParentAnswersAsTheTableSays) {
    const LONG inst = NewInstance();
    ASSERT_EQ(Attach(inst, RootNodeID).first, 1);
    struct Case {
        LONG son, parent;
        LONG err;
    };
    // Equal ids give -3 even when neither is known, which is why 77 gets -3 rather than a
    // not-found code. An unknown parent gives 0, a part instance as parent gives -2, and an
    // unknown son gives -1.
    const Case cases[] = {
        {77, 77, -3},           // equal ids, even unknown
        {RootNodeID, 555, 0},   // parent not found
        {RootNodeID, inst, -2}, // parent is a part instance
        {555, RootNodeID, -1},  // son not found
    };
    for (const Case& c : cases) {
        const auto [err, hr] = Attach(c.son, c.parent);
        EXPECT_EQ(err, c.err) << c.son << " -> " << c.parent;
        EXPECT_EQ(hr, E_FAIL);
    }
}

// Builds the chain root, a, b, c and tries two moves that would close a loop: a under its
// grandchild c, and the root under a. Both report -3, the same code as equal ids. The last two
// checks show that neither refusal changed any parent.
TEST_F(SceneGraphCom, SetParentRefusesCycles) {
    const LONG a = NewAssembly();
    ASSERT_EQ(Attach(a, RootNodeID).first, 1);
    const LONG b = NewAssembly();
    ASSERT_EQ(Attach(b, a).first, 1);
    const LONG c = NewAssembly();
    ASSERT_EQ(Attach(c, b).first, 1);
    const auto [err1, hr1] = Attach(a, c); // a below its own grandchild
    EXPECT_EQ(err1, -3);
    EXPECT_EQ(hr1, E_FAIL);
    const auto [err2, hr2] = Attach(RootNodeID, a); // the root below anything
    EXPECT_EQ(err2, -3);
    EXPECT_EQ(hr2, E_FAIL);
    EXPECT_EQ(Parent(a), RootNodeID);
    EXPECT_EQ(Parent(c), b);
}

TEST_F(SceneGraphCom, ChildOrderAndMoves) {
    const LONG a = NewAssembly();
    ASSERT_EQ(Attach(a, RootNodeID).first, 1);
    const LONG b = NewAssembly();
    ASSERT_EQ(Attach(b, RootNodeID).first, 1);
    const LONG p = NewInstance();
    ASSERT_EQ(Attach(p, RootNodeID).first, 1);
    // Assemblies are listed newest first and part instances after them, so b, made after a, comes
    // first and p stays last.
    EXPECT_EQ(Children(RootNodeID), (std::vector<LONG>{b, a, p}));

    // Moving b below a: the old parent no longer lists it.
    ASSERT_EQ(Attach(b, a).first, 1);
    // Reparenting takes b out of the root's list as well as adding it to a's.
    EXPECT_EQ(Children(RootNodeID), (std::vector<LONG>{a, p}));
    EXPECT_EQ(Children(a), std::vector<LONG>{b});
    HRESULT hr = S_OK;
    EXPECT_EQ(Parent(b, &hr), a);
    EXPECT_EQ(hr, S_OK);

    LONG child = 0, err = 0;
    // GetFirstChild reports -2 for a part instance and -1 for an assembly with no children.
    // GetNextChild reports 0 for an unknown id. All three return E_FAIL.
    EXPECT_EQ(m_sg->GetFirstChild(p, &child, &err), E_FAIL);
    EXPECT_EQ(err, -2);
    EXPECT_EQ(m_sg->GetFirstChild(b, &child, &err), E_FAIL);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(m_sg->GetNextChild(999, &child, &err), E_FAIL);
    EXPECT_EQ(err, 0);

    // IsEmpty restarts the root's walk.
    ASSERT_EQ(m_sg->GetFirstChild(RootNodeID, &child, &err), S_OK);
    ASSERT_EQ(m_sg->GetNextChild(RootNodeID, &child, &err), S_OK);
    LONG empty = 1;
    m_sg->IsEmpty(&empty);
    EXPECT_EQ(empty, 0);
    ASSERT_EQ(m_sg->GetNextChild(RootNodeID, &child, &err), S_OK);
    EXPECT_EQ(child, a);
}

// A node just created and not yet attached is pending: it can take sons, but GetParent reports -1
// for it and -2 for anything below it. Creating the next node drops the pending one with its son,
// so first then reports -2 like any id not in the tree, and Remove of it gives err 0. The root has
// no parent and reports -1.
TEST_F(SceneGraphCom, PendingNodesAndParents) {
    const LONG first = NewAssembly();
    const LONG below = NewInstance();
    ASSERT_EQ(Attach(below, first).first, 1); // a pending assembly may take sons
    HRESULT hr = S_OK;
    EXPECT_EQ(Parent(first, &hr), -1);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Parent(below, &hr), -2); // below a pending node: not in the tree
    const LONG second = NewAssembly(); // the unattached first one is gone, with its son
    EXPECT_EQ(Parent(first, &hr), -2);
    EXPECT_EQ(hr, E_FAIL);
    ASSERT_EQ(Attach(second, RootNodeID).first, 1);
    EXPECT_EQ(Parent(second, &hr), RootNodeID);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Parent(RootNodeID, &hr), -1);
    EXPECT_EQ(hr, E_FAIL);
    LONG err = 0;
    EXPECT_EQ(m_sg->Remove(first, &err), E_FAIL);
    EXPECT_EQ(err, 0);
}

// SetPart reports -1 when the node is unknown or is not a part instance, 0 when the part is
// unknown, and 1 on success. A pending instance and a part that no instance uses yet are accepted.
TEST_F(SceneGraphCom, SetPartAndNodeTypes) {
    LONG part = 0, err = 0;
    m_sg->CreatePart(&part);
    const LONG inst = NewInstance();
    EXPECT_EQ(m_sg->SetPart(999, part, &err), E_FAIL);
    EXPECT_EQ(err, -1);
    const LONG asmId = NewAssembly();
    ASSERT_EQ(Attach(asmId, RootNodeID).first, 1);
    EXPECT_EQ(m_sg->SetPart(asmId, part, &err), E_FAIL);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(m_sg->SetPart(inst, 999, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(m_sg->SetPart(inst, part, &err), S_OK); // the pending instance and part
    EXPECT_EQ(err, 1);
    ASSERT_EQ(Attach(inst, asmId).first, 1);
    // A second instance takes the part through the tree; the same part again is fine.
    const LONG inst2 = NewInstance();
    EXPECT_EQ(m_sg->SetPart(inst2, part, &err), S_OK);
    EXPECT_EQ(m_sg->SetPart(inst2, part, &err), S_OK);
    ASSERT_EQ(Attach(inst2, asmId).first, 1);

    // type starts at 7 so the unknown-id case can show the output is left alone. The root and
    // other assemblies report 0, and part instances report 1.
    LONG type = 7;
    EXPECT_EQ(m_sg->GetNodeType(RootNodeID, &type, &err), S_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(m_sg->GetNodeType(inst, &type, &err), S_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(m_sg->GetNodeType(asmId, &type, &err), S_OK);
    EXPECT_EQ(type, 0);
    type = 7;
    EXPECT_EQ(m_sg->GetNodeType(999, &type, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(type, 7);

    // Removing one instance keeps the part for the other.
    EXPECT_EQ(m_sg->Remove(inst, &err), S_OK);
    const LONG inst3 = NewInstance();
    EXPECT_EQ(m_sg->SetPart(inst3, part, &err), S_OK);
}

// Removing an assembly takes its subtree with it, so b is then not found (-2). Removing the root
// clears its children but keeps the root, and still succeeds with err 1.
TEST_F(SceneGraphCom, RemoveAndReset) {
    const LONG a = NewAssembly();
    ASSERT_EQ(Attach(a, RootNodeID).first, 1);
    const LONG b = NewAssembly();
    ASSERT_EQ(Attach(b, a).first, 1);
    LONG err = 0;
    EXPECT_EQ(m_sg->Remove(a, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(Parent(b), -2);
    ASSERT_EQ(Attach(NewAssembly(), RootNodeID).first, 1);
    EXPECT_EQ(m_sg->Remove(RootNodeID, &err), S_OK);
    EXPECT_EQ(err, 1);
    LONG empty = 0;
    m_sg->IsEmpty(&empty);
    EXPECT_EQ(empty, 1);
    const LONG before = NewAssembly();
    EXPECT_EQ(m_sg->ResetSceneGraph(), S_OK);
    EXPECT_EQ(NewAssembly(), before + 1); // the counter goes on
}

// Builds a by-value VT_I4 argument. VariantInit runs first so no field is left undefined.
VARIANT Long(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

// Builds a VT_I4 by reference that points at the caller's LONG, so Invoke can write an
// out-parameter into it. The LONG must outlive the call.
VARIANT LongRef(LONG* p) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BYREF | VT_I4;
    x.byref = p;
    return x;
}

// Drives the same object through late binding: one type info, ids looked up by name, and arguments
// passed as VARIANTs.
TEST_F(SceneGraphCom, TreeMethodsThroughIDispatch) {
    IDispatch* disp = nullptr;
    ASSERT_EQ(m_sg->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
    UINT count = 0;
    EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);

    auto id = [&](const char16_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID d = 0;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &d), S_OK);
        return d;
    };
    EXPECT_EQ(id(u"CreateAssembly"), 1);
    // Name lookup ignores case, so the all-lower-case name still gets id 5.
    EXPECT_EQ(id(u"setparent"), 5);
    EXPECT_EQ(id(u"GetVersion"), 114);

    // Arguments travel in reverse order.
    auto call = [&](DISPID d, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        // DISPPARAMS keeps the last argument first, so the lambda takes arguments in call order
        // and reverses them. No named arguments are passed.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return disp->Invoke(d, IID_NULL, 0, DISPATCH_METHOD, &dp, result, nullptr, nullptr);
    };
    LONG a = 0, err = 0;
    ASSERT_EQ(call(1, {LongRef(&a)}), S_OK);
    EXPECT_GT(a, 0);
    // Id 5 with (a, root, &err) attaches a below the root, and err comes back 1.
    ASSERT_EQ(call(5, {Long(a), Long(RootNodeID), LongRef(&err)}), S_OK);
    EXPECT_EQ(err, 1);
    // A refusal arrives as the method's failure, with the out-parameter written.
    EXPECT_NE(call(5, {Long(a), Long(a), LongRef(&err)}), S_OK);
    EXPECT_EQ(err, -3);
    // GetParent hands its answer back as the return value.
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(call(8, {Long(a)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, RootNodeID);
    EXPECT_EQ(Children(RootNodeID), std::vector<LONG>{a});
    disp->Release();
}

// Opens the library a second time with dlopen, looks up the version getter by its exported name,
// and checks the fixed record it returns. dlclose balances the dlopen.
TEST_F(SceneGraphCom, VersionRecordCanBeQueried) {
    void* h = dlopen(kNodara.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    auto get = reinterpret_cast<KxGetModuleVersionFn>(dlsym(h, kKxGetModuleVersionName));
    ASSERT_NE(get, nullptr);
    const KxModuleVersion* v = get();
    EXPECT_STREQ(v->productName, "Nodara Module");
    EXPECT_STREQ(v->internalName, "NODARA");
    EXPECT_STREQ(v->originalFilename, "NODARA.DLL");
    EXPECT_STREQ(v->fileVersion, "1, 0, 0, 1");
    EXPECT_STREQ(v->companyName, "");
    EXPECT_TRUE(v->oleSelfRegister);
    dlclose(h);
}

} // namespace
