// The retry of an interrupted system call, on calls that answer from a script of results.
#include "platform/base/RetryInterrupted.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

struct Answer {
    long result;
    int error; // errno with a failure
};

struct RetryCase {
    const char* name;
    std::vector<Answer> answers;
    long result;  // what the retry gives
    int error;    // errno after it, with a failure
    size_t calls; // how many calls were made
};

const RetryCase kCases[] = {
    {"at once", {{7, 0}}, 7, 0, 1},
    {"after two interruptions", {{-1, EINTR}, {-1, EINTR}, {5, 0}}, 5, 0, 3},
    {"the end of the file after one", {{-1, EINTR}, {0, 0}}, 0, 0, 2},
    {"another failure not retried", {{-1, EIO}, {3, 0}}, -1, EIO, 1},
    {"a failure after an interruption", {{-1, EINTR}, {-1, EAGAIN}, {3, 0}}, -1, EAGAIN, 2},
};

TEST(RetryInterruptedTest, RetriesOnlyWhileInterrupted) {
    for (const RetryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        size_t calls = 0;
        errno = 0;
        const long result = kx::RetryInterrupted([&] {
            const Answer& a = c.answers.at(calls++);
            errno = a.error;
            return a.result;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(calls, c.calls);
        if (c.result < 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

} // namespace
