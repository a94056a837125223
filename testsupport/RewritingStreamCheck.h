// The contract of an archive stream that can go back over what it wrote, checked on one table
// of steps for every such stream: after each step the stream's position and bytes are those of
// a plain byte vector given the same steps. The sizes cross a 1 MB buffer's edge, so a stream
// that buffers is tried on bytes still in its buffer, bytes already gone and bytes on both sides.
#pragma once

#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kxtest {

struct StreamStep {
    enum Kind { write, rewrite, cutBack } kind;
    uint64_t at;  // rewrite, cutBack
    size_t count; // write, rewrite
};

// `make` gives a fresh stream to write; `contents` answers every byte it holds so far.
inline void
ExpectRewritesAsAPlainBuffer(const std::function<std::unique_ptr<CArchiveStream>()>& make,
                             const std::function<std::vector<uint8_t>(CArchiveStream&)>& contents) {
    constexpr size_t kK = 1024;
    constexpr size_t kM = kK * kK;
    using S = StreamStep;
    const std::vector<std::pair<const char*, std::vector<StreamStep>>> cases = {
        {"a count put in after the bytes it counts",
         {{S::write, 0, 8}, {S::write, 0, 300}, {S::rewrite, 4, 4}, {S::write, 0, 9}}},
        {"over bytes written before a write larger than a buffer",
         {{S::write, 0, 100}, {S::write, 0, 2 * kM}, {S::rewrite, 96, 8}, {S::write, 0, 3}}},
        {"over bytes on both sides of a buffer's flush",
         {{S::write, 0, 700 * kK},
          {S::write, 0, 700 * kK},
          {S::rewrite, 600 * kK, 200 * kK},
          {S::write, 0, 5}}},
        {"over the very end", {{S::write, 0, 50}, {S::rewrite, 45, 5}}},
        {"cut back within the last writes, then written on",
         {{S::write, 0, 100}, {S::cutBack, 40, 0}, {S::write, 0, 10}}},
        {"cut back behind a flushed write, then written on",
         {{S::write, 0, 700 * kK},
          {S::write, 0, 700 * kK},
          {S::cutBack, 100, 0},
          {S::write, 0, 50},
          {S::rewrite, 90, 20}}},
        {"cut back to where it is, and to nothing",
         {{S::write, 0, 30}, {S::cutBack, 30, 0}, {S::cutBack, 0, 0}, {S::write, 0, 7}}},
    };
    uint8_t next = 1;
    auto pattern = [&next](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = next = static_cast<uint8_t>(next * 31 + 7);
        return bytes;
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        const std::unique_ptr<CArchiveStream> stream = make();
        ASSERT_TRUE(stream->CanRewrite());
        std::vector<uint8_t> expected;
        for (const StreamStep& step : steps) {
            const std::vector<uint8_t> bytes = pattern(step.count);
            switch (step.kind) {
            case S::write:
                stream->Write(bytes.data(), bytes.size());
                expected.insert(expected.end(), bytes.begin(), bytes.end());
                break;
            case S::rewrite:
                stream->Rewrite(step.at, bytes.data(), bytes.size());
                std::copy(bytes.begin(), bytes.end(),
                          expected.begin() + static_cast<long>(step.at));
                break;
            case S::cutBack:
                stream->CutBack(step.at);
                expected.resize(step.at);
                break;
            }
            ASSERT_EQ(stream->Position(), expected.size());
        }
        EXPECT_TRUE(contents(*stream) == expected);
    }

    // Going past the end is refused, and changes nothing.
    const std::unique_ptr<CArchiveStream> stream = make();
    const std::vector<uint8_t> bytes = pattern(10);
    stream->Write(bytes.data(), bytes.size());
    EXPECT_THROW(stream->Rewrite(8, bytes.data(), 3), CArchiveException);
    EXPECT_THROW(stream->Rewrite(11, bytes.data(), 0), CArchiveException);
    EXPECT_THROW(stream->CutBack(11), CArchiveException);
    EXPECT_EQ(stream->Position(), 10u);
    EXPECT_TRUE(contents(*stream) == bytes);
}

} // namespace kxtest
