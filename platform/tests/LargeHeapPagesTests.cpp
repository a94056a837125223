// The C library's settings a restart for large heap pages asks for: added to what the user set,
// and nothing at all once the setting is there, so a user's own choice stands and a restarted
// program does not start again.
#include "platform/base/LargeHeapPages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TunablesCase {
    const char* name;
    const char* start;
    std::string asked;
};

TEST(LargeHeapPages, TunablesAskOnceAndKeepTheUsersOwn) {
    const TunablesCase cases[] = {
        {"unset", nullptr, "glibc.malloc.hugetlb=1"},
        {"empty", "", "glibc.malloc.hugetlb=1"},
        {"other settings kept", "glibc.malloc.arena_max=2",
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"already asked", "glibc.malloc.hugetlb=1", ""},
        {"user said no", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", ""},
    };
    for (const TunablesCase& c : cases)
        EXPECT_EQ(kx::LargeHeapPagesTunables(c.start), c.asked) << c.name;
}

} // namespace
