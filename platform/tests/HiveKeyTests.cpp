// The hive's key tree past the point where names are found through an index: order, case
// folding and removals must stay as they are for a key of few names.
#include "platform/registry/HiveKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kx::reg::HiveKey;

std::vector<std::string> ValueNames(const HiveKey& key) {
    std::vector<std::string> names;
    for (const auto& v : key.Values())
        names.push_back(v.name);
    return names;
}

std::vector<std::string> ChildNames(const HiveKey& key) {
    std::vector<std::string> names;
    for (const auto& c : key.Children())
        names.push_back(c->Name());
    return names;
}

TEST(HiveKeyTest, ManyNamesKeepOrderCaseAndRemovals) {
    // 3 stays below the scan limit; 30 goes past it.
    for (int count : {3, 30}) {
        SCOPED_TRACE(count);
        HiveKey key;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("Name" + std::to_string(i));
            key.AddChild(names.back());
            EXPECT_TRUE(key.SetValue(names.back(), 4, {static_cast<BYTE>(i), 0, 0, 0}));
        }
        // Lookups fold ASCII case only; setting the same data again is no change.
        ASSERT_NE(key.FindChild("NAME1"), nullptr);
        EXPECT_EQ(key.FindChild("NAME1")->Name(), "Name1");
        EXPECT_EQ(key.FindValue("name2")->data[0], 2);
        EXPECT_EQ(key.FindValue("Name\xC3\xA9"), nullptr);
        EXPECT_FALSE(key.SetValue("NAME2", 4, {2, 0, 0, 0}));

        // Removing the first and the second-last keeps the others in order and findable.
        const std::string last = names.back();
        for (const std::string& gone : {names[0], names[names.size() - 2]}) {
            EXPECT_TRUE(key.RemoveChild(gone));
            EXPECT_TRUE(key.RemoveValue(gone));
            EXPECT_FALSE(key.RemoveValue(gone));
            names.erase(std::find(names.begin(), names.end(), gone));
        }
        EXPECT_EQ(ChildNames(key), names);
        EXPECT_EQ(ValueNames(key), names);
        EXPECT_EQ(key.FindChild(names[0])->Name(), names[0]);
        ASSERT_NE(key.FindValue(last), nullptr);
        EXPECT_EQ(key.FindValue(last)->name, last);
        EXPECT_EQ(key.FindValue(last)->data[0], count - 1);

        // A value changed in place keeps its position; one added goes last.
        EXPECT_TRUE(key.SetValue(last, 1, {'x', 0}));
        EXPECT_TRUE(key.SetValue("Added", 1, {0}));
        names.push_back("Added");
        EXPECT_EQ(ValueNames(key), names);
        EXPECT_EQ(key.FindValue(last)->type, 1u);
        EXPECT_EQ(key.FindValue("added")->name, "Added");
    }
}

} // namespace
