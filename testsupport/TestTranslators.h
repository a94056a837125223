// The translators as tests register them in the test's own registry: Drafton from the program
// folder, the test translators that fail on purpose (servers/kxtest_translator.cpp, at
// KX_TEST_TRANSLATOR), a class whose library is missing, and values that are no class id.
#pragma once

#include "platform/registry/Registry.h"
#include "testsupport/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

inline const std::string kDrafton = kBin + "/Translators/libdrafton.so";
// The test translators' classes (servers/kxtest_translator.cpp) and one whose library does
// not exist.
inline const char kFailingClsid[] = "{7E570001-0000-0000-0000-000000000001}";
inline const char kThrowingClsid[] = "{7E570001-0000-0000-0000-000000000002}";
// Never returns from Import; registered by the tests that want it.
inline const char kHangingClsid[] = "{7E570001-0000-0000-0000-000000000003}";
// Registered by the tests that want it (it would join every list of translators).
inline const char kOutOfMemoryClsid[] = "{7E570001-0000-0000-0000-000000000004}";
// Ends its process in Import; registered by the tests that want it.
inline const char kCrashingClsid[] = "{7E570001-0000-0000-0000-000000000005}";
// Keeps 300 MB more of its process's memory at each Import, then fails; registered by the tests
// that want it.
inline const char kSwellingClsid[] = "{7E570001-0000-0000-0000-000000000006}";
inline const char kMissingClsid[] = "{7E570001-0000-0000-0000-0000000000FF}";

inline void SetDefaultValue(const std::string& key, const std::string& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(h, nullptr, value), ERROR_SUCCESS);
    RegCloseKey(h);
}
inline void RegisterTestClass(const char* clsid, const std::string& library) {
    SetDefaultValue(std::string("CLSID\\") + clsid + "\\InprocServer32", library);
}
inline void RegisterExtension(const std::string& extension, const std::string& value) {
    SetDefaultValue("Kalvex30.Translators\\" + extension, value);
}
// Drafton for .DWG, .DXF and .SAT; .FAIL and .BOOM for the test translators; .GONE for a class
// whose library is missing; .BAD for a value that is no class id.
inline void RegisterTranslators() {
    ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kDrafton}), 0);
    RegisterTestClass(kFailingClsid, KX_TEST_TRANSLATOR);
    RegisterTestClass(kThrowingClsid, KX_TEST_TRANSLATOR);
    RegisterTestClass(kMissingClsid, kBin + "/Translators/libmissing.so");
    RegisterExtension(".FAIL", kFailingClsid);
    RegisterExtension(".BOOM", kThrowingClsid);
    RegisterExtension(".GONE", kMissingClsid);
    RegisterExtension(".BAD", "not a class id");
}
