// The room of a DWG read: pieces taken in order until it runs out, zeroed when asked even where
// an earlier read left its bytes, and the same drawing read alike from a file (sections in the
// file's room) and from a buffer (sections in memory of their own).
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dwg/DwgReadMemory.h"
#include "cadkit/dwg/DwgReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cadkit {
namespace {

struct TakeCase {
    const char* name;
    std::size_t room;
    std::vector<std::size_t> takes;
    std::vector<bool> given; // whether each take gets a piece
};

class DwgReadMemoryTakes : public testing::TestWithParam<TakeCase> {};

TEST_P(DwgReadMemoryTakes, GivesPiecesInOrderUntilTheRoomRunsOut) {
    const TakeCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // Address-sanitizer builds take every room from the heap, at its exact size.
    if (c.room >= DwgReadMemory::kLargeFrom)
        GTEST_SKIP() << "no large-page rooms in an address-sanitizer build";
#endif
    DwgReadMemory memory(c.room);
    char* last = nullptr;
    for (std::size_t i = 0; i < c.takes.size(); ++i) {
        char* piece = memory.take(c.takes[i]);
        EXPECT_EQ(piece != nullptr, c.given[i]) << "take " << i;
        if (!piece) {
            continue;
        }
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % DwgReadMemory::kAlignment, 0u);
        EXPECT_TRUE(last == nullptr || piece > last) << "take " << i;
        last = piece;
        for (std::size_t k = 0; k < c.takes[i]; ++k) {
            ASSERT_EQ(piece[k], 0) << "take " << i << " byte " << k;
        }
        std::fill(piece, piece + c.takes[i], '\xA5');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, DwgReadMemoryTakes,
    testing::Values(
        // From the heap (below kLargeFrom).
        // Each piece starts at a multiple of 16: 40 bytes take 48 of the room.
        TakeCase{"SmallExactly", 100, {40, 48, 4}, {true, true, true}},
        TakeCase{"SmallPaddingCounts", 100, {40, 48, 12}, {true, true, false}},
        TakeCase{"SmallRunsOut", 100, {64, 40}, {true, false}},
        // Mapped on large pages: the room is rounded up to whole 2 MB pages.
        TakeCase{"LargeRoundedUp", 3 << 20, {3 << 20, 1 << 20, 1}, {true, true, false}},
        TakeCase{"LargeRunsOut", 100 << 10, {2 << 20, 16}, {true, false}}),
    [](const testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

TEST(DwgReadMemory, AKeptBlockComesBackZeroedWhereAsked) {
    // The first room writes its bytes and is given back (kept); the next read takes the same
    // size, and a zeroed piece must not show what the first one left.
    constexpr std::size_t kRoom = 1 << 20;
    {
        DwgReadMemory first(kRoom);
        char* piece = first.take(kRoom);
        ASSERT_NE(piece, nullptr);
        std::fill(piece, piece + kRoom, '\x5A');
    }
    DwgReadMemory second(kRoom);
    char* unset = second.take(1000, DwgReadMemory::Fill::Unset);
    char* zeroed = second.take(kRoom - 4096);
    ASSERT_NE(unset, nullptr);
    ASSERT_NE(zeroed, nullptr);
    for (std::size_t k = 0; k < kRoom - 4096; ++k) {
        ASSERT_EQ(zeroed[k], 0) << "byte " << k;
    }
}

TEST(DwgReadMemory, PagedDrawingsReadFromFileAsFromBuffer) {
    for (const char* name : {"AC1018_libredwg_2004-Surface", "AC1021_libredwg_2007-Leader",
                             "AC1027_acadsharp_sample", "AC1032_libredwg_example_2018"}) {
        const std::string path = std::string(KX_CAD_FIXTURES) + "/dwg/" + name + ".dwg";
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty()) << path;
        Database fromFile, fromBuffer;
        ASSERT_TRUE(DwgReader::readFile(path, fromFile).ok) << name;
        ASSERT_TRUE(DwgReader::readBuffer(bytes, fromBuffer).ok) << name;
        EXPECT_EQ(fromFile.approxNumObjects(), fromBuffer.approxNumObjects()) << name;
        ASSERT_EQ(fromFile.blockRecords().size(), fromBuffer.blockRecords().size()) << name;
        for (std::size_t b = 0; b < fromFile.blockRecords().size(); ++b) {
            EXPECT_EQ(fromFile.blockRecords()[b].entities.size(),
                      fromBuffer.blockRecords()[b].entities.size())
                << name << " block " << b;
        }
        EXPECT_EQ(fromFile.summaryRecord, fromBuffer.summaryRecord) << name;
    }
}

} // namespace
} // namespace cadkit
