// The imploded format's fixed codes and the small helpers the encoder and its floor pass share:
// what a literal, a match's length and its distance put into the stream, and the word loads
// and hashes the matcher keys its tables by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace implode_codes {

constexpr size_t kEndLength = 519;

// A prefix code as it goes into the stream: the bits to emit, lowest first, and their number.
struct Code {
    uint32_t bits = 0;
    uint8_t count = 0;
};

// Codes are canonical (shorter codes first, symbols in order within a length), sent from their
// highest bit down with every bit inverted.
template <size_t N> std::array<Code, N> CanonicalCodes(const std::array<uint8_t, N>& lengths) {
    std::array<Code, N> codes{};
    uint32_t next = 0;
    unsigned previous = 0;
    for (unsigned length = 1; length <= 8; ++length) {
        next <<= (length - previous);
        previous = length;
        for (size_t s = 0; s < N; ++s) {
            if (lengths[s] != length) {
                continue;
            }
            uint32_t sent = 0;
            for (unsigned k = 0; k < length; ++k) {
                const uint32_t bit = ((next >> (length - 1 - k)) & 1u) ^ 1u;
                sent |= bit << k;
            }
            codes[s] = {sent, static_cast<uint8_t>(length)};
            ++next;
        }
    }
    return codes;
}

// Length symbols: the shortest length each stands for, its extra bits and its code length.
constexpr std::array<uint16_t, 16> kLengthBase{3,  2,  4,  5,  6,  7,  8,   9,
                                               10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, 16> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, 16> kLengthCodeLength{2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

inline std::array<uint8_t, 64> DistanceCodeLengths() {
    std::array<uint8_t, 64> lengths{};
    size_t s = 0;
    constexpr std::pair<int, int> kRuns[] = {{1, 2}, {2, 4}, {4, 5}, {15, 6}, {26, 7}, {16, 8}};
    for (const auto& [count, length] : kRuns) {
        for (int k = 0; k < count; ++k) {
            lengths[s++] = static_cast<uint8_t>(length);
        }
    }
    return lengths;
}

// Everything a match's length puts into the stream, its leading 1 included, for lengths 2 to
// 519 (519 is the end mark); at most 1 + 7 + 8 bits.
struct Tables {
    std::array<Code, kEndLength + 1> length{};
    std::array<Code, 64> distance{};

    Tables() {
        const auto lengthCodes = CanonicalCodes(kLengthCodeLength);
        for (size_t s = 0; s < 16; ++s) {
            for (size_t extra = 0; extra < (size_t{1} << kLengthExtra[s]); ++extra) {
                const size_t len = kLengthBase[s] + extra;
                if (len > kEndLength) {
                    break;
                }
                const Code& c = lengthCodes[s];
                length[len].bits =
                    1u | (c.bits << 1) | (static_cast<uint32_t>(extra) << (1 + c.count));
                length[len].count = static_cast<uint8_t>(1 + c.count + kLengthExtra[s]);
            }
        }
        distance = CanonicalCodes(DistanceCodeLengths());
    }
};

inline const Tables& CodeTables() {
    static const Tables tables;
    return tables;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Hashed64(uint64_t v, unsigned bits) {
    return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

// Writes the whole bytes held each time, without a branch on how many there are: whether a
// token fills a byte is as hard to foresee as the token itself. The room holds 8 bytes past
// the last.
struct BitWriter {
    uint8_t* bytes = nullptr;
    size_t written = 0;
    uint64_t bits = 0;
    unsigned bitCount = 0;

    void Put(uint32_t value, unsigned count) {
        bits |= uint64_t{value} << bitCount;
        bitCount += count;
        std::memcpy(bytes + written, &bits, 8);
        const unsigned whole = bitCount / 8;
        written += whole;
        bits >>= 8 * whole;
        bitCount -= 8 * whole;
    }
};

} // namespace implode_codes
