/*
 * Tests the registry API against hive files in a per-test folder. The areas covered are creating,
 * opening and deleting keys, case-insensitive names, enumeration order, the buffer-size rules for
 * values, the text written to and read from each hive file, damaged and unreadable hives, handles
 * to deleted keys, argument checks, how the folder is chosen from the environment, and concurrent
 * writers in separate processes. Hive files start absent in every test. Many checks read a hive
 * file directly or rewrite it by hand between calls, because the tests expect each call to read
 * the file again.
 */
#include "platform/registry/Registry.h"

#include "platform/tests/RegistryTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST_F(RegistryTest, KeysAreCreatedOpenedAndDeleted) {
    // Creating a nested path makes every missing level. HKEY_CLASSES_ROOT is a separate hive, so
    // the same name is absent there.
    HKEY env = Create(HKEY_CURRENT_USER, "Software\\Velquor\\Kalvex30\\Environment");
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software\\Velquor\\Kalvex30"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Software"));

    // Seeded with a non-null value, so the check below proves that a failed open writes nullptr
    // rather than leaving the output untouched.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Other", &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);

    // A handle opened relative to another one.
    HKEY velquor = nullptr;
    // A path opened relative to this handle resolves against its key, not the hive root.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Velquor", &velquor), ERROR_SUCCESS);
    EXPECT_TRUE(Exists(velquor, "Kalvex30\\Environment"));
    HKEY workspace = Create(velquor, "Kalvex30\\Workspace");
    // Only the direct child is listed, not the deeper levels below it.
    EXPECT_EQ(SubKeys(velquor), std::vector<std::string>{"Kalvex30"});

    // Deleting a key that still has subkeys is refused. RegDeleteTree is what removes a whole
    // branch.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Velquor"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(velquor, "Kalvex30\\Workspace"), ERROR_SUCCESS);
    // A second delete of the same key reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteKey(velquor, "Kalvex30\\Workspace"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Velquor"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Velquor"));
    // Removing the branch keeps its parent.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software"));
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Velquor"), ERROR_FILE_NOT_FOUND);

    // Closing still succeeds for handles whose keys were deleted.
    for (HKEY k : {env, velquor, workspace})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeleteTreeWithoutSubKeyEmptiesTheKey) {
    HKEY key = Create(HKEY_CURRENT_USER, "Box");
    RegSetString(key, "A", "1");
    RegCloseKey(Create(key, "Inner\\Deeper"));
    // A null subkey makes RegDeleteTree clear the key's own values and subkeys while the key
    // itself stays.
    ASSERT_EQ(RegDeleteTree(key, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Box"));
    EXPECT_TRUE(SubKeys(key).empty());
    EXPECT_TRUE(ValueNames(key).empty());
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    HKEY key = Create(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG");
    RegCloseKey(key);
    // This path differs only in letter case, so it opens the existing keys instead of adding new
    // ones.
    key = Create(HKEY_CLASSES_ROOT, "KALVEX30.TRANSLATORS\\.dwg");
    RegCloseKey(key);
    HKEY translators = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "kalvex30.translators", &translators), ERROR_SUCCESS);
    // Enumeration returns the spelling from the first creation, ".DWG" and not ".dwg".
    EXPECT_EQ(SubKeys(translators), std::vector<std::string>{".DWG"});
    std::string name;
    ASSERT_EQ(RegEnumKeyEx(HKEY_CLASSES_ROOT, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Kalvex30.Translators");

    EXPECT_EQ(RegSetString(translators, "FileExt", "old"), ERROR_SUCCESS);
    // A name differing only in case replaces the existing value's data and keeps the name as first
    // spelled.
    EXPECT_EQ(RegSetString(translators, "FILEEXT", "new"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(translators), std::vector<std::string>{"FileExt"});
    std::string value;
    EXPECT_EQ(RegGetString(translators, "fileext", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "new");

    // Only ASCII letters fold: other bytes name different keys.
    RegCloseKey(Create(translators, "\xC3\x89t\xC3\xA9"));  // "Été"
    EXPECT_FALSE(Exists(translators, "\xC3\xA9t\xC3\xA9")); // "été"
    EXPECT_TRUE(Exists(translators, "\xC3\x89T\xC3\xA9"));  // "ÉTé"
    RegCloseKey(translators);
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrder) {
    // "zeta", "Alpha", "mid" is neither alphabetical nor case-folded order, so an enumeration that
    // sorted would fail here.
    HKEY key = Create(HKEY_CURRENT_USER, "Order");
    for (const char* sub : {"zeta", "Alpha", "mid"})
        RegCloseKey(Create(key, sub));
    for (const char* value : {"z", "a", "m"})
        RegSetDword(key, value, 1);
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "a", "m"}));
    std::string name;
    // Indexes run from 0 to count minus 1. Index 3 of three items ends enumeration with
    // ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(RegEnumKeyEx(key, 3, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(key, 3, &name, nullptr), ERROR_NO_MORE_ITEMS);

    // Removing one keeps the others' order; a value set again keeps its place.
    EXPECT_EQ(RegDeleteKey(key, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "a"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "a"), ERROR_FILE_NOT_FOUND);
    // Rewriting "z" as a string changes its type from REG_DWORD to REG_SZ but keeps it at index 0,
    // as the type check below shows.
    RegSetString(key, "z", "changed");
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"zeta", "mid"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "m"}));
    DWORD type = 0;
    ASSERT_EQ(RegEnumValue(key, 0, &name, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValueIsTheEmptyName) {
    HKEY key = Create(HKEY_CLASSES_ROOT, "Velquor.SceneGraph");
    std::string value;
    // The default value does not exist until it is set.
    EXPECT_EQ(RegGetString(key, nullptr, &value), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegSetString(key, nullptr, "SceneGraph Class"), ERROR_SUCCESS);
    // A null name and the empty name address the same value.
    EXPECT_EQ(RegGetString(key, "", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "SceneGraph Class");
    EXPECT_EQ(RegDeleteValue(key, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegGetString(key, nullptr, &value), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryValueFollowsTheBufferSizeRules) {
    HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
    ASSERT_EQ(RegSetString(key, "Text", "abc"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetDword(key, "Number", 0x01020304u), ERROR_SUCCESS);
    // Binary data with zero bytes at the start and inside shows that data is kept whole and not
    // cut at a NUL.
    const BYTE blob[] = {0x00, 0xff, 0x10, 0x00, 0x7f};
    ASSERT_EQ(RegSetValueEx(key, "Blob", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // Worked bytes: "abc" is stored with its NUL as 4 bytes, and 0x01020304 is stored
    // little-endian as 04 03 02 01.
    const std::vector<Case> cases = {
        {"Text", REG_SZ, {'a', 'b', 'c', 0}},
        {"Number", REG_DWORD, {0x04, 0x03, 0x02, 0x01}},
        {"Blob", REG_BINARY, {0x00, 0xff, 0x10, 0x00, 0x7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD needed = static_cast<DWORD>(c.bytes.size());
        DWORD type = 0, size = 0;
        // Size only.
        ASSERT_EQ(RegQueryValueEx(key, c.name, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, needed);
        // One byte short: the size needed, nothing copied.
        std::vector<BYTE> buffer(needed + 4, 0xcc);
        // For "Text" this offers 3 bytes where 4 are needed.
        size = needed - 1;
        type = 0;
        EXPECT_EQ(RegQueryValueEx(key, c.name, &type, buffer.data(), &size), ERROR_MORE_DATA);
        EXPECT_EQ(size, needed);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(buffer, std::vector<BYTE>(needed + 4, 0xcc));
        // Room to spare: the bytes, the size used.
        size = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, buffer.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(size, needed);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + needed), c.bytes);
    }
    DWORD size = 0;
    // A missing value fails even when only its size is asked for.
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    BYTE byte = 0;
    // A data buffer passed without a size pointer is refused.
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);

    DWORD number = 0;
    EXPECT_EQ(RegGetDword(key, "Number", &number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x01020304u);
    // The typed getters check the stored type. Reading the string as a DWORD, or the DWORD as a
    // string, fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegGetDword(key, "Text", &number), ERROR_INVALID_PARAMETER);
    std::string text;
    EXPECT_EQ(RegGetString(key, "Number", &text), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, StringWrittenWithoutItsNulReadsBackWithOne) {
    // The text is 14 bytes. Written without its NUL, it reads back as 15 bytes with a NUL added,
    // so the buffer holds a terminated string.
    HKEY key = Create(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\DraftonOption");
    const char text[] = ".DWG .DXF .SAT";
    ASSERT_EQ(RegSetValueEx(key, "FileExt", REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text))),
              ERROR_SUCCESS);
    char buffer[500] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "FileExt", nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, std::strlen(text) + 1);
    EXPECT_STREQ(buffer, text);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AwkwardTextSurvivesTheFile) {
    // Each text targets one hazard of the file format: quotes, backslashes, lines that look like a
    // section header or a default-value line, line breaks, trailing spaces, bytes above 127, and
    // the empty string.
    const std::vector<std::string> texts = {
        "say \"hi\"",
        "C:\\Program Files\\Kalvex\\",
        "\\\\server\\share\\\"quoted\\\"",
        "\"",
        "\\",
        "",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
        "two\nlines\r\nand a \"quote\"",
        "ends with spaces   ",
        "[HKEY_CURRENT_USER\\Fake]",
        "@=\"not a value\"",
    };
    // The key name itself holds quotes and brackets, which its section header must carry.
    HKEY key = Create(HKEY_CURRENT_USER, "Text \"Key\" [x]");
    for (size_t i = 0; i < texts.size(); ++i) {
        // The text serves as the value's name too (a name holds no line break).
        std::string name = texts[i].find('\n') == std::string::npos && !texts[i].empty()
                               ? texts[i]
                               : "v" + std::to_string(i);
        ASSERT_EQ(RegSetString(key, name.c_str(), texts[i]), ERROR_SUCCESS) << texts[i];
    }
    RegCloseKey(key);

    // Every call reads the file again, so this reads what was written to it.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "text \"key\" [X]", &key), ERROR_SUCCESS);
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string name;
        // Reading by index relies on values enumerating in the order they were set, so value i
        // pairs with texts[i].
        ASSERT_EQ(RegEnumValue(key, static_cast<DWORD>(i), &name, nullptr), ERROR_SUCCESS);
        std::string value;
        ASSERT_EQ(RegGetString(key, name.c_str(), &value), ERROR_SUCCESS) << name;
        EXPECT_EQ(value, texts[i]);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, HiveFileHoldsTheExportFormat) {
    // A value set on the hive root itself appears under the bare [HKEY_CURRENT_USER] header.
    RegSetString(HKEY_CURRENT_USER, "RootValue", "r");
    HKEY velquor = Create(HKEY_CURRENT_USER, "Software\\Velquor");
    RegSetString(velquor, nullptr, "default");
    RegSetString(velquor, "Path", "C:\\a \"b\"");
    RegSetDword(velquor, "Answer", 42);
    const BYTE blob[] = {0x01, 0x02, 0xab};
    RegSetValueEx(velquor, "Blob", REG_BINARY, blob, sizeof blob);
    RegSetValueEx(velquor, "Empty", REG_BINARY, nullptr, 0);
    RegCloseKey(Create(velquor, "Kalvex30\\Empty Key"));
    RegCloseKey(Create(HKEY_CURRENT_USER, "Another"));
    RegCloseKey(velquor);

    // Each level of a path gets its own header, parent first, with subkeys in creation order and
    // each section ended by a blank line. The default value is written as @, and backslashes and
    // quotes are escaped. 42 becomes dword:0000002a in eight lowercase hex digits. Binary data is
    // comma-separated hex, and empty binary data is "hex:" with nothing after it.
    EXPECT_EQ(ReadText(HiveFile("HKEY_CURRENT_USER")),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER]\n"
              "\"RootValue\"=\"r\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Velquor]\n"
              "@=\"default\"\n"
              "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
              "\"Answer\"=dword:0000002a\n"
              "\"Blob\"=hex:01,02,ab\n"
              "\"Empty\"=hex:\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Velquor\\Kalvex30]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Velquor\\Kalvex30\\Empty Key]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Another]\n"
              "\n");
    // A hive that is never written gets no file.
    EXPECT_FALSE(fs::exists(HiveFile("HKEY_CLASSES_ROOT")));
}

TEST_F(RegistryTest, LongBinaryWrapsAndReadsBack) {
    // Each byte is i*7 truncated to 8 bits, so byte 40 is 280 mod 256 = 24. At three characters
    // per byte ("xx,"), 300 bytes would make one line of about 900 characters, so the writer must
    // wrap.
    std::vector<BYTE> blob(300);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i * 7);
    HKEY key = Create(HKEY_CURRENT_USER, "Workspace");
    ASSERT_EQ(RegSetValueEx(key, "State", REG_BINARY, blob.data(), 300), ERROR_SUCCESS);
    std::string text = ReadText(HiveFile("HKEY_CURRENT_USER"));
    size_t start = 0;
    // Measures each line without its newline. A final piece with no newline after it is not
    // checked.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        EXPECT_LE(nl - start, 80u);
    // The buffer is larger than needed, so the call succeeds and size reports the 300 bytes read
    // back.
    std::vector<BYTE> back(400);
    DWORD size = 400;
    ASSERT_EQ(RegQueryValueEx(key, "State", nullptr, back.data(), &size), ERROR_SUCCESS);
    back.resize(size);
    EXPECT_EQ(back, blob);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ReadsHandWrittenFilesWithCrlfAndContinuations) {
    // This hand-written file mixes several things the reader must accept: CRLF endings, three
    // bytes before the header, a comment line, continued hex lines, and a child section that comes
    // before its parent.
    WriteText(HiveFile("HKEY_CLASSES_ROOT"), "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                                             "\r\n"
                                             "; written by hand\r\n"
                                             "[HKEY_CLASSES_ROOT\\Kalvex30.ResellerInfo\\Child]\r\n"
                                             "\"Data\"=hex:00,01,\\\r\n"
                                             "  02,03,\\\r\n"
                                             "  ff\r\n"
                                             "\"Count\"=dword:0000ABCD\r\n"
                                             "\"Other\"=hex(7):41,00\r\n"
                                             "[HKEY_CLASSES_ROOT\\Kalvex30.ResellerInfo]\r\n"
                                             "\"WebSite\"=\"http://example.invalid/\"\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.ResellerInfo\\Child", &key), ERROR_SUCCESS)
        << RegLastError();
    BYTE data[8] = {};
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Data", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // Continued lines are joined: 00,01 then 02,03 then ff give five bytes.
    EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{0, 1, 2, 3, 0xff}));
    DWORD count = 0;
    EXPECT_EQ(RegGetDword(key, "Count", &count), ERROR_SUCCESS);
    // dword digits are read in either case, so 0000ABCD gives 0xabcd.
    EXPECT_EQ(count, 0xabcdu);
    size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(key, "Other", &type, data, &size), ERROR_SUCCESS);
    // A hex(n) value keeps the numeric type n, here 7, with its 2 bytes.
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(size, 2u);
    RegCloseKey(key);
    std::string site;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.ResellerInfo", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegGetString(key, "WebSite", &site), ERROR_SUCCESS);
    EXPECT_EQ(site, "http://example.invalid/");
    RegCloseKey(key);
}

TEST_F(RegistryTest, ChangesByOthersAreSeenAtOnce) {
    HKEY key = Create(HKEY_CURRENT_USER, "Shared");
    RegSetString(key, "V", "mine");
    // The file is overwritten behind an open handle. The next read must return the new data, so
    // nothing may be cached between calls.
    WriteText(HiveFile("HKEY_CURRENT_USER"), "Windows Registry Editor Version 5.00\n\n"
                                             "[HKEY_CURRENT_USER\\Shared]\n"
                                             "\"V\"=\"theirs\"\n\n");
    std::string value;
    EXPECT_EQ(RegGetString(key, "V", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "theirs");
    RegCloseKey(key);
}

// A damaged hive's text: `text`, then `filler` `repeat` times, then `tail`.
struct DamagedCase {
    const char* label;
    std::string text;
    // The 1-based line number the error message must name.
    int line;
    std::string filler = "";
    size_t repeat = 0;
    std::string tail = "";
    const char* cause = nullptr; // checked when given

    std::string Text() const {
        std::string out = text;
        out.reserve(text.size() + filler.size() * repeat + tail.size());
        // A one-byte filler uses append(count, char), which avoids millions of separate appends in
        // the multi-megabyte cases.
        if (filler.size() == 1)
            out.append(repeat, filler[0]);
        else
            for (size_t i = 0; i < repeat; ++i)
                out += filler;
        out += tail;
        return out;
    }
};

// gtest calls this to print a parameter, so a failure shows the label rather than texts of up to
// 64 MiB.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.label;
}

// Runs IsReportedAndKeptAside once for each entry of kDamagedCases.
class DamagedHiveTest : public RegistryTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedHiveTest, IsReportedAndKeptAside) {
    const DamagedCase& c = GetParam();
    const std::string hive = HiveFile("HKEY_CURRENT_USER");
    const std::string text = c.Text();
    // A key is made in the other hive first, so the end of the test can show that damage to one
    // hive leaves the other alone.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, "Other"));
    WriteText(hive, text);

    HKEY key = nullptr;
    // A call on the damaged hive fails with ERROR_BADDB and clears the output handle.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", &key), ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    const std::string error = RegLastError();
    EXPECT_NE(error.find(hive), std::string::npos) << error;
    // The message must name the hive file, the failing line as "line N:", and the cause when the
    // case gives one.
    EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
    if (c.cause) {
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    }

    // The damaged file is moved aside whole, and the hive starts afresh.
    std::vector<std::string> aside = FilesStartingWith("HKEY_CURRENT_USER.reg.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The message also names where the file went, and the copy keeps the damaged text's full size.
    EXPECT_NE(error.find(aside[0]), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(aside[0]), text.size());
    EXPECT_FALSE(fs::exists(hive));
    // After the move the hive is empty, so the key is simply missing, and creating a key writes a
    // fresh file.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", &key), ERROR_FILE_NOT_FOUND);
    key = Create(HKEY_CURRENT_USER, "A");
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(hive));
    // Compared through EXPECT_TRUE so that a mismatch does not print texts of up to 64 MiB.
    EXPECT_TRUE(ReadText(aside[0]) == text);
    // The other hive is untouched.
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Other"));
}

using namespace std::string_literals;

const std::string kHead = "Windows Registry Editor Version 5.00\n\n";

const DamagedCase kDamagedCases[] = {
    {"BadHeader", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", 1},
    {"BlankFirstLine", "\nWindows Registry Editor Version 5.00\n", 1},
    {"UnterminatedString",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"Name\"=\"abc\n", 4},
    {"UnterminatedName", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"Na\n",
     4},
    {"OtherHive", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n", 3},
    {"ValueBeforeKey", "Windows Registry Editor Version 5.00\n\n\"x\"=\"y\"\n", 3},
    {"StrayLine", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\nhello\n", 4},
    {"KeyWithoutBracket", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\n", 3},
    {"EmptyKeyLevel", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\\\\B]\n", 3},
    {"BadDword",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12345678a\n", 4},
    {"BadHexByte",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,zz\n", 4},
    {"ContinuationAtEnd",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n", 4},
    {"TextAfterString",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\" z\n", 4},
    {"UnknownEscape",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\\qb\"\n", 4},
    {"MissingEquals", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n@\"x\"\n",
     4},
    {"NulByte", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\0b\"\n"s,
     4},
    // Beyond the limits: each found in one pass, none read to the end.
    {"DeepKey", kHead + "[HKEY_CURRENT_USER", 3, "\\a", 100000, "]\n", "deeper than 512 levels"},
    {"TenMegabyteKeyLine", kHead + "[HKEY_CURRENT_USER\\", 3, "k", 10 << 20, "]\n",
     "key name longer than 16383 bytes"},
    {"LongValueName", kHead + "[HKEY_CURRENT_USER\\A]\n\"", 4, "n", 16384, "\"=\"x\"\n",
     "value name longer than 16383 bytes"},
    {"ValueTooLarge", kHead + "[HKEY_CURRENT_USER\\A]\n\"x\"=\"", 4, "v", 16 << 20, "\"\n",
     "value data longer than 16777216 bytes"},
    {"HugeLine", kHead + ";", 3, "c", 64 << 20, "\n", "line longer than 67108864 bytes"},
    {"HugeContinuedValue", kHead + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex:\\\n", 68,
     std::string(1 << 20, ' ') + "\\\n", 65, "00\n", "line longer than 67108864 bytes"},
};

// The generator turns each label into the test's name, for example
// Cases/DamagedHiveTest.IsReportedAndKeptAside/BadHeader.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedHiveTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, DamagedHiveFoundByAChangeIsKeptAsideToo) {
    // Damage found by a write call, not only by an open, also moves the file aside.
    const std::string bad = "Windows Registry Editor Version 5.00\n\ngarbage\n";
    WriteText(HiveFile("HKEY_CLASSES_ROOT"), bad);
    HKEY user = Create(HKEY_CURRENT_USER, "Untouched");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_BADDB);
    ASSERT_EQ(FilesStartingWith("HKEY_CLASSES_ROOT.reg.damaged-").size(), 1u);
    // A second damage in the same second must not overwrite the first copy.
    const std::string bad2 = "Windows Registry Editor Version 5.00\n\nmore garbage\n";
    WriteText(HiveFile("HKEY_CLASSES_ROOT"), bad2);
    // A call on the rewritten damaged file fails the same way, and the second copy gets a name of
    // its own.
    EXPECT_EQ(RegSetString(HKEY_CLASSES_ROOT, "x", "y"), ERROR_BADDB);
    std::vector<std::string> aside = FilesStartingWith("HKEY_CLASSES_ROOT.reg.damaged-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadText(aside[0]), ReadText(aside[1])};
    // Sorted because directory_iterator gives no fixed order, so the two copies are matched to bad
    // and bad2 by content.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{bad, bad2}));
    // The other hive is not affected.
    EXPECT_EQ(RegSetString(user, "ok", "1"), ERROR_SUCCESS);
    RegCloseKey(user);
}

TEST_F(RegistryTest, UnreadableHiveIsReportedAndLeftInPlace) {
    // A folder where the hive file belongs cannot be read. It must be reported with its path and
    // left where it is, not moved aside.
    fs::create_directories(HiveFile("HKEY_CURRENT_USER"));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A", &key), ERROR_BADDB);
    EXPECT_NE(RegLastError().find(HiveFile("HKEY_CURRENT_USER")), std::string::npos);
    EXPECT_TRUE(fs::is_directory(HiveFile("HKEY_CURRENT_USER")));
}

TEST_F(RegistryTest, HandleOfADeletedKeyDoesNotBringItBack) {
    HKEY key = Create(HKEY_CURRENT_USER, "Gone\\Soon");
    // After RegDeleteTree, reading, writing, enumerating and deleting through the old handle must
    // fail with ERROR_FILE_NOT_FOUND instead of recreating the key.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
    std::string name;
    DWORD size = 0;
    EXPECT_EQ(RegSetString(key, "V", "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "V"), ERROR_FILE_NOT_FOUND);
    HKEY sub = nullptr;
    // An empty subkey names the handle's own key, which no longer exists.
    EXPECT_EQ(RegOpenKeyEx(key, "", &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Gone"));
    // Creating through the handle makes the key again.
    ASSERT_EQ(RegCreateKeyEx(key, "", &sub), ERROR_SUCCESS);
    // The whole deleted path, Gone and Soon, comes back, so later writes through the handle
    // succeed.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Gone\\Soon"));
    EXPECT_EQ(RegSetString(key, "V", "x"), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST_F(RegistryTest, PredefinedHandlesSurviveClosing) {
    // Closing a predefined root handle succeeds but leaves the handle usable. Closing nullptr is
    // refused.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
    HKEY key = Create(HKEY_CURRENT_USER, "Still\\Works");
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // The empty path names the hive root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, MalformedArgumentsAreRefused) {
    HKEY key = nullptr;
    // Both refused paths have an empty level: "a\\\\b" in source is a, two separators, then b, and
    // "\\a" starts with a separator.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\\\b", &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "\\a", &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "line\nbreak", &key), ERROR_INVALID_PARAMETER);
    // A null output pointer and a null parent handle are refused.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyEx(nullptr, "a", &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, "bad\nname", "x"), ERROR_INVALID_PARAMETER);
    const BYTE three[3] = {};
    // A REG_DWORD must be exactly 4 bytes, so 3 is refused. A null data pointer with a nonzero
    // size is refused too.
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "d", REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "d", REG_BINARY, nullptr, 3),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
    // None of the refused calls wrote anything, so the hive file was never made.
    EXPECT_FALSE(fs::exists(HiveFile("HKEY_CURRENT_USER")));
    // A trailing separator is tolerated.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "trailing\\", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "trailing"));
}

TEST_F(RegistryTest, WritingCreatesTheFolderWithItsParents) {
    // Overrides the fixture's variable for this test only, and its destructor puts back dir_
    // before TearDown. The a/b/c folders do not exist yet.
    ScopedEnv deeper("KALVEX_REGISTRY_DIR", (root_ + "/a/b/c").c_str());
    EXPECT_EQ(RegistryDirectory(), root_ + "/a/b/c");
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "x", "1"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(root_ + "/a/b/c/HKEY_CLASSES_ROOT.reg"));
    // Only the hive that was written to gets a file.
    EXPECT_FALSE(fs::exists(root_ + "/a/b/c/HKEY_CURRENT_USER.reg"));
}

// A plain TEST with no fixture. Each case sets all three variables, and the ScopedEnv objects
// restore them at the end of each iteration.
TEST(RegistryDirectoryTest, FollowsTheEnvironment) {
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // The cases show the order of choice. A non-empty own variable wins and loses any trailing
    // slash, while an empty one is ignored. XDG_CONFIG_HOME is used only when it is absolute;
    // otherwise HOME with .config is used. Both of those append the same two-level suffix.
    const std::vector<Case> cases = {
        {"/tmp/own", "/xdg", "/home/u", "/tmp/own"},
        {"/tmp/own/", nullptr, "/home/u", "/tmp/own"},
        {"", "/xdg", "/home/u", "/xdg/kalvex/registry"},
        {nullptr, "/xdg/", "/home/u", "/xdg/kalvex/registry"},
        {nullptr, "", "/home/u", "/home/u/.config/kalvex/registry"},
        {nullptr, "relative", "/home/u", "/home/u/.config/kalvex/registry"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/kalvex/registry"},
    };
    for (const Case& c : cases) {
        ScopedEnv own("KALVEX_REGISTRY_DIR", c.own);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(RegistryDirectory(), c.expected)
            << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

// Two forked processes each create 200 keys under their own parent in the same hive. Each child's
// keys must all be present, in order, with no temporary file left.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kChanges = 200;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        // The child ends with _exit, which skips atexit handlers and destructors, so it never goes
        // back into the test program or runs the fixture's TearDown. Its exit status is 0 only
        // when no create failed.
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < kChanges; ++i) {
                std::string path = "Child" + std::to_string(c) + "\\Key" + std::to_string(i);
                HKEY key = nullptr;
                if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) {
                    ++failures;
                    continue;
                }
                RegCloseKey(key);
            }
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, ("Child" + std::to_string(c)).c_str(), &key),
                  ERROR_SUCCESS);
        std::vector<std::string> names = SubKeys(key);
        // Creation order within each child is kept, so names[i] is "Key" + i, for example
        // names[199] is "Key199".
        ASSERT_EQ(names.size(), static_cast<size_t>(kChanges));
        for (int i = 0; i < kChanges; ++i)
            EXPECT_EQ(names[i], "Key" + std::to_string(i));
        RegCloseKey(key);
    }
    // Writers leave no temporary hive file behind.
    EXPECT_TRUE(FilesStartingWith("HKEY_CURRENT_USER.reg.tmp").empty());
}

} // namespace
