/*
 * Exercises a COM-style runtime through its public calls. It covers the BSTR memory layout,
 * allocation limits and code-page conversion, GUID text round trips and rejected forms, and nested
 * CoInitialize counts on one thread. It also covers creating objects from server libraries named
 * in a registry. The ComCreation fixture points KALVEX_REGISTRY_DIR at a fresh directory for each
 * test and restores it afterwards. Library loading and unloading are watched from outside with
 * dlopen and RTLD_NOLOAD, so each test must end with its objects released before TearDown sweeps
 * unused libraries.
 */
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "platform/tests/servers/TestServer.h"

#include "platform/tests/LibraryFiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// --- BSTR -------------------------------------------------------------------------------------

uint32_t PrefixOf(BSTR b) {
    // The length prefix sits in the four bytes just before the first character; memcpy reads it
    // without an aligned uint32_t access.
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(b) - 4, 4);
    return n;
}

TEST(Bstr, LayoutHasByteCountBeforeAndNulAfter) {
    // Four UTF-16 units give a prefix of 8, because it counts bytes, not characters; b[4] is the
    // terminator past the counted length.
    BSTR b = SysAllocStringLen(u"a\0bc", 4); // an embedded NUL is content
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PrefixOf(b), 8u);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(SysStringByteLen(b), 8u);
    EXPECT_EQ(b[1], u'\0');
    EXPECT_EQ(b[3], u'c');
    EXPECT_EQ(b[4], u'\0');
    EXPECT_EQ(kx::BstrToU16(b), std::u16string(u"a\0bc", 4));
    SysFreeString(b);
}

TEST(Bstr, NullSourceAndNullString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A null source with a length still allocates, here three zero units, unlike
    // SysAllocString(nullptr) just above, which yields null.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(kx::BstrToU16(zeros), std::u16string(3, u'\0'));
    SysFreeString(zeros);

    // A null BSTR is the empty string to every reader.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(kx::BstrToU16(nullptr), u"");
    EXPECT_EQ(kx::BstrToCp1252(nullptr), "");
    EXPECT_EQ(kx::BstrToUtf8(nullptr), "");
    SysFreeString(nullptr);
}

TEST(Bstr, ByteLengthMayBeOdd) {
    // Three bytes give a byte length of 3 and a character length of 3/2 = 1, rounded down; a whole
    // zero unit still follows, at bytes 3 and 4.
    BSTR b = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(b)[3], 0); // the NUL unit follows the bytes
    EXPECT_EQ(reinterpret_cast<const char*>(b)[4], 0);
    SysFreeString(b);
}

TEST(Bstr, LengthsThatCannotBeStoredAreRefused) {
    // 0x80000000 units would need 0x100000000 bytes, one more than a 32-bit prefix can hold, so
    // the call returns null.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu + 1u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocFromItsOwnText) {
    BSTR b = SysAllocString(u"hello");
    // The source b + 2 points into the string being replaced, so the result "llo" only comes out
    // if the text is read before the old storage is released.
    ASSERT_TRUE(SysReAllocString(&b, b + 2));
    EXPECT_EQ(kx::BstrToU16(b), u"llo");
    ASSERT_TRUE(SysReAllocStringLen(&b, b, 2));
    EXPECT_EQ(kx::BstrToU16(b), u"ll");
    // A null BSTR* gives FALSE instead of a write through it.
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(b);
}

// One text in three encodings; every case is converted in each direction and the results must
// agree.
struct TextCase {
    const char* cp1252;
    const char16_t* utf16;
    const char* utf8;
};

class BstrText : public testing::TestWithParam<TextCase> {};

TEST_P(BstrText, ConvertsBothWays) {
    const TextCase& c = GetParam();
    kx::BstrHolder fromAnsi(kx::BstrFromCp1252(c.cp1252));
    ASSERT_NE(fromAnsi.get(), nullptr);
    // From cp1252 into UTF-16 and then out to both cp1252 and UTF-8, every path must reproduce the
    // table's strings.
    EXPECT_EQ(kx::BstrToU16(fromAnsi.get()), c.utf16);
    EXPECT_EQ(kx::BstrToCp1252(fromAnsi.get()), c.cp1252);
    EXPECT_EQ(kx::BstrToUtf8(fromAnsi.get()), c.utf8);
    kx::BstrHolder fromUtf8(kx::BstrFromUtf8(c.utf8));
    EXPECT_EQ(kx::BstrToU16(fromUtf8.get()), c.utf16);
}

// Byte 0xE8 becomes U+00E8, two bytes in UTF-8; 0x80 becomes the euro sign U+20AC, three bytes;
// 0x9C becomes U+0153. Those last two lie in the 0x80–0x9F range, where cp1252 differs from
// Latin-1.
INSTANTIATE_TEST_SUITE_P(Windows1252, BstrText,
                         testing::Values(TextCase{"", u"", ""},
                                         TextCase{"Pi\xE8"
                                                  "ce",
                                                  u"Pi\u00E8ce",
                                                  "Pi\xC3\xA8"
                                                  "ce"},
                                         TextCase{"\x80 \x9C\xFF", u"\u20AC \u0153\u00FF",
                                                  "\xE2\x82\xAC \xC5\x93\xC3\xBF"}));

TEST(Bstr, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
    // U+4E2D has no cp1252 byte, so only it turns into '?', while x and y pass through.
    kx::BstrHolder b(kx::BstrFromU16(u"x\u4E2Dy"));
    EXPECT_EQ(kx::BstrToCp1252(b.get()), "x?y");
}

// --- GUID -------------------------------------------------------------------------------------

TEST(Guid, TextRoundTrip) {
    // Data1 prints as eight hex digits, and Data4's eight bytes are split two and six around the
    // last dash.
    const GUID g = {0x2AD66DAF, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x0A}};
    EXPECT_EQ(GuidToString(g), "{2AD66DAF-2636-11D2-8D2E-4C6D5600000A}");
    GUID back{};
    // Lowercase hex is accepted on input, though the output is uppercase.
    ASSERT_TRUE(GuidFromString("{2ad66daf-2636-11d2-8d2e-4c6d5600000a}", &back));
    EXPECT_EQ(back, g);
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

class GuidRejects : public testing::TestWithParam<const char*> {};

TEST_P(GuidRejects, LeavesOutputUntouched) {
    // g starts at a known non-null value, so any partial write from a failed parse would show in
    // the comparison.
    GUID g = IID_IClassFactory;
    EXPECT_FALSE(GuidFromString(GetParam(), &g));
    EXPECT_EQ(g, IID_IClassFactory);
}

// The forms are: empty, no braces, no closing brace, a trailing space, a misplaced dash, a non-hex
// G, a short last group followed by a stray character, and a plus sign where a hex digit belongs.
INSTANTIATE_TEST_SUITE_P(Malformed, GuidRejects,
                         testing::Values("", "2AD66DAF-2636-11D2-8D2E-4C6D56000000",
                                         "{2AD66DAF-2636-11D2-8D2E-4C6D56000000",
                                         "{2AD66DAF-2636-11D2-8D2E-4C6D56000000} ",
                                         "{2AD66DAF-2636-11D2-8D2E4C6D-56000000}",
                                         "{2AD66DAG-2636-11D2-8D2E-4C6D56000000}",
                                         "{2AD66DAF-2636-11D2-8D2E-4C6D5600000}x",
                                         "{+AD66DAF-2636-11D2-8D2E-4C6D56000000}"));

// --- Runtime ----------------------------------------------------------------------------------

TEST(CoInit, CountsNestedCallsPerThread) {
    // A fresh thread starts with no initialization, so the counts below do not depend on the main
    // thread.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // The same mode again nests and gives S_FALSE; the other mode is refused. The refusal adds
        // nothing, so two CoUninitialize calls balance the two accepted calls, and the
        // multithreaded mode then succeeds.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

// The test server library is looked for in the test build directory.
const std::string kServerPath = std::string(KX_TEST_DIR) + "/kxtest_comserver.so";

bool ServerLoaded() {
    // RTLD_NOLOAD returns a handle only when the library is already mapped, and it never loads it.
    void* h = dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h); // RTLD_NOLOAD still takes a reference
    return h != nullptr;
}

// Each test gets its own registry and leaves no server library loaded behind it.
class ComCreation : public testing::Test {
protected:
    void SetUp() override {
        // The previous value is kept so that TearDown can put it back or remove the variable.
        const char* old = std::getenv("KALVEX_REGISTRY_DIR");
        if (old)
            saved_ = old;
        // The process id and test name in the path keep concurrent runs and successive tests from
        // sharing registry contents.
        dir_ = fs::temp_directory_path() /
               ("kxcom-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // This clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("KALVEX_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        // Libraries whose objects were all released are unloaded here, so the next test's
        // ServerLoaded checks start from nothing loaded.
        CoFreeUnusedLibraries();
        if (saved_)
            setenv("KALVEX_REGISTRY_DIR", saved_->c_str(), 1);
        else
            unsetenv("KALVEX_REGISTRY_DIR");
        fs::remove_all(dir_);
    }
    static void Register(REFCLSID clsid, const std::string& path) {
        HKEY key = nullptr;
        // The runtime finds a class's library under CLSID\{guid}\InprocServer32, in the key's
        // default value.
        std::string sub = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, sub.c_str(), &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetString(key, nullptr, path), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static ITestCounter* Create(HRESULT* hr) {
        // p starts non-null, so the tests that expect null on failure show that CoCreateInstance
        // clears the output itself.
        void* p = reinterpret_cast<void*>(1);
        *hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               &p);
        return static_cast<ITestCounter*>(p);
    }

    fs::path dir_;
    std::optional<std::string> saved_;
};

TEST_F(ComCreation, FailuresBeforeTheServerRuns) {
    HRESULT hr;
    // The fresh registry directory holds no entry yet, so the class is unknown.
    EXPECT_EQ(Create(&hr), nullptr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    Register(CLSID_TestCounter, (dir_ / "missing.so").string());
    EXPECT_EQ(Create(&hr), nullptr);
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    // On failure CoLastError holds text that names the library which could not be loaded.
    EXPECT_NE(CoLastError().find("missing.so"), std::string::npos) << CoLastError();

    // A library that is no server: it lacks DllGetClassObject.
    Register(CLSID_TestCounter, std::string(KX_BIN_DIR) + "/libkxplatform.so");
    EXPECT_EQ(Create(&hr), nullptr);
    EXPECT_EQ(hr, CO_E_ERRORINDLL);
    EXPECT_NE(CoLastError().find("DllGetClassObject"), std::string::npos) << CoLastError();

    // Only in-process servers exist.
    Register(CLSID_TestCounter, kServerPath);
    // A server registered under InprocServer32 is not found when a local server is asked for.
    void* p = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestCounter, &p),
        REGDB_E_CLASSNOTREG);
    // A null output pointer is refused with E_POINTER rather than being written through.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               nullptr),
              E_POINTER);
}

TEST_F(ComCreation, DamagedLibraryIsRefusedAndOthersStillLoad) {
    // As a program loading several servers meets one truncated mid-copy.
    const std::string truncated = (dir_ / "truncated.so").string();
    WriteTruncatedLibrary(kServerPath, truncated);
    Register(CLSID_TestUnserved, truncated);
    Register(CLSID_TestCounter, kServerPath);
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestUnserved, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CO_E_DLLNOTFOUND);
    // The message names the damaged file and the segment the loader refused; creating a counter
    // afterwards shows a refused library does not stop the next one from loading.
    EXPECT_NE(CoLastError().find(truncated + ": segment "), std::string::npos) << CoLastError();
    HRESULT hr;
    ITestCounter* counter = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    counter->Release();
}

TEST_F(ComCreation, ServerAnswersForItsClassOnly) {
    Register(CLSID_TestCounter, kServerPath);
    Register(CLSID_TestUnserved, kServerPath);
    void* p = nullptr;
    // The library loads, but its class object answers only for CLSID_TestCounter, and p is left
    // null.
    EXPECT_EQ(CoCreateInstance(CLSID_TestUnserved, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    HRESULT hr;
    ITestCounter* c = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    // Passing c as the outer object asks for aggregation, which this class refuses.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, c, CLSCTX_INPROC_SERVER, IID_ITestCounter, &p),
              CLASS_E_NOAGGREGATION);
    // The created object is asked for IClassFactory, an interface it does not answer to.
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &p),
        E_NOINTERFACE);
    c->Release();
}

TEST_F(ComCreation, ObjectWorksAndLibraryIsLoadedOnce) {
    // Two spellings of one file: one library, one lock count.
    Register(CLSID_TestCounter, kServerPath);
    // The path climbs out of the test directory and back into it, naming the same file as
    // kServerPath.
    Register(CLSID_TestUnserved, std::string(KX_TEST_DIR) + "/../tests/./kxtest_comserver.so");
    HRESULT hr;
    ITestCounter* a = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(a, nullptr);
    LONG total = 0;
    EXPECT_EQ(a->Add(5, &total), S_OK);
    EXPECT_EQ(a->Add(-2, &total), S_OK);
    EXPECT_EQ(total, 3);

    IClassFactory* f = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    void* p = nullptr;
    // CLASS_E_CLASSNOTAVAILABLE shows the server itself was reached through the second path.
    EXPECT_EQ(
        CoGetClassObject(CLSID_TestUnserved, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &p),
        CLASS_E_CLASSNOTAVAILABLE); // loaded through the second spelling, same library
    // The count read back covers both a and f.
    LONG locks = 0;
    a->ModuleLocks(&locks);
    EXPECT_EQ(locks, 2); // the object and the class object, counted by one library
    f->Release();
    a->Release();
}

TEST_F(ComCreation, UnusedLibraryIsUnloadedOnlyAfterLastRelease) {
    Register(CLSID_TestCounter, kServerPath);
    HRESULT hr;
    ITestCounter* a = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    // While a is alive the sweep must leave the library mapped; only after the release does it
    // unload.
    ASSERT_TRUE(ServerLoaded());
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ServerLoaded());
    LONG total = 0;
    EXPECT_EQ(a->Add(1, &total), S_OK); // still callable after the sweep
    a->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ServerLoaded());

    // A later request loads it afresh.
    ITestCounter* b = Create(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(b->Add(7, &total), S_OK);
    EXPECT_EQ(total, 7);
    b->Release();
}

TEST_F(ComCreation, LockServerKeepsTheLibrary) {
    Register(CLSID_TestCounter, kServerPath);
    IClassFactory* f = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    // The lock holds the library after the factory's own last release, through the first sweep.
    f->LockServer(TRUE);
    f->Release();
    CoFreeUnusedLibraries();
    ASSERT_TRUE(ServerLoaded());
    f->LockServer(FALSE); // the library's code is still mapped: the lock kept it
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ServerLoaded());
}

TEST_F(ComCreation, ServerRegistersItself) {
    // The library is loaded directly to reach its registration exports; dlclose at the end drops
    // this extra reference.
    void* h = dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(h, "DllRegisterServer"));
    auto unreg = reinterpret_cast<DllUnregisterServerFn>(dlsym(h, "DllUnregisterServer"));
    ASSERT_TRUE(reg && unreg);
    // Registration writes the class entry that Create then finds in the fixture's registry.
    ASSERT_EQ(reg(), S_OK);
    HRESULT hr;
    ITestCounter* a = Create(&hr);
    EXPECT_EQ(hr, S_OK);
    if (a)
        a->Release();
    ASSERT_EQ(unreg(), S_OK);
    // After unregistering, the class is unknown again, exactly as in a fresh registry.
    EXPECT_EQ(Create(&hr), nullptr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    dlclose(h);
}

} // namespace
