// The registry with one allocation failing, at every allocation in turn. Its calls are what a
// library's registration entry makes, and an exception there ends the program: each call
// answers ERROR_OUTOFMEMORY instead, the hives stay readable, and a journal recorded meanwhile
// is either marked unusable or says exactly what the calls answered.
#include "platform/registry/HiveKey.h"
#include "platform/registry/RegJournal.h"
#include "platform/registry/Registry.h"
#include "testsupport/OneAllocationFails.h"
#include "testsupport/RegistryTestDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RegistryAllocTest : public RegistryDirFixture {};

// A registration's calls: a key made, a value written and read back, the key closed. What the
// test itself keeps is allocated before the failure is armed.
struct Registration {
    const std::string path = "/opt/kx/libkx.so";
    std::string value = std::string(64, ' ');
    std::vector<LONG> answers; // of the calls made, in order

    Registration() { answers.reserve(4); }

    void Run() {
        HKEY key = nullptr;
        answers.push_back(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Kx}\\InprocServer32", &key));
        if (answers.back() != ERROR_SUCCESS)
            return;
        answers.push_back(RegSetString(key, "", path));
        // Nothing to read back when the write was refused.
        if (answers.back() == ERROR_SUCCESS)
            answers.push_back(RegGetString(key, "", &value));
        answers.push_back(RegCloseKey(key));
    }
};

TEST_F(RegistryAllocTest, EachFailedAllocationIsAnsweredAndTheJournalStaysTrue) {
    bool succeeded = false;
    long failures = 0;
    for (long at = 1; at < 20000 && !succeeded; ++at) {
        SCOPED_TRACE(at);
        const std::string dir = root_ + "/at" + std::to_string(at);
        ScopedEnv registry("KALVEX_REGISTRY_DIR", dir.c_str());
        RegJournal journal;
        Registration registration;
        bool failed = false;
        journal.Record();
        try {
            OneAllocationFails fail(at);
            registration.Run();
            failed = fail.Failed();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "an exception left the registry: " << e.what();
            break;
        }
        journal.Stop();
        const std::vector<LONG>& answers = registration.answers;
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_TRUE(answers[i] == ERROR_SUCCESS || answers[i] == ERROR_OUTOFMEMORY)
                << "call " << i << " answered " << answers[i];
        if (!journal.Foreign()) {
            ASSERT_EQ(journal.Calls().size(), answers.size());
            for (size_t i = 0; i < answers.size(); ++i)
                EXPECT_EQ(journal.Calls()[i].rc, answers[i]) << "call " << i;
        }
        // Whatever was written can be read: the key is there or not, the hive is not damaged.
        HKEY key = nullptr;
        const LONG open = RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Kx}\\InprocServer32", &key);
        EXPECT_TRUE(open == ERROR_SUCCESS || open == ERROR_FILE_NOT_FOUND) << open;
        if (open == ERROR_SUCCESS)
            RegCloseKey(key);
        if (!failed) {
            EXPECT_EQ(answers, std::vector<LONG>(4, ERROR_SUCCESS));
            succeeded = true;
        } else if (answers != std::vector<LONG>(4, ERROR_SUCCESS)) {
            ++failures;
        }
    }
    EXPECT_TRUE(succeeded) << "the registration never got through";
    EXPECT_GT(failures, 0) << "no failed allocation was answered";
}

// Tearing down a key tree needs a list of the keys still to free; without memory for it the
// teardown still ends, freeing what is left one level at a time.
TEST(HiveKeyAllocTest, TeardownEndsWhenItsListCannotGrow) {
    for (long at = 1; at <= 8; ++at) {
        SCOPED_TRACE(at);
        auto root = std::make_unique<kx::reg::HiveKey>();
        for (int i = 0; i < 6; ++i) {
            kx::reg::HiveKey* child = root->AddChild("Child" + std::to_string(i));
            for (int j = 0; j < 6; ++j)
                child->AddChild("Grandchild" + std::to_string(j))->AddChild("Leaf");
        }
        OneAllocationFails fail(at);
        root.reset();
    }
}

} // namespace
