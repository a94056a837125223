#include "scenegraph/nodes/ImplodeEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr unsigned kHashBits = 15;
constexpr size_t kHashSize = size_t{1} << kHashBits;
// Candidates tried at one position before the best so far is taken, and a length that ends
// the search at once: beyond these, geometry gains a fraction of a percent for much time.
constexpr unsigned kChainDepth = 32;
constexpr size_t kGoodLength = 64;
// A match shorter than this is held back while the next position is tried: a longer match
// there can be worth the one literal it costs; past a few bytes the literal rarely pays.
constexpr size_t kLazyBelow = 8;
constexpr unsigned kMostThreads = 8;
constexpr size_t kEndLength = 519;
constexpr size_t kPairReach = 256;
constexpr size_t kShortestStream = 5;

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
constexpr std::array<uint16_t, 16> kLengthBase{3,  2,  4,  5,  6,  7,   8,   9,
                                               10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, 16> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, 16> kLengthCodeLength{2, 3, 3, 3, 4, 4, 4, 5,
                                                    5, 5, 5, 6, 6, 6, 7, 7};

std::array<uint8_t, 64> DistanceCodeLengths() {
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
                length[len].bits = 1u | (c.bits << 1) |
                                   (static_cast<uint32_t>(extra) << (1 + c.count));
                length[len].count = static_cast<uint8_t>(1 + c.count + kLengthExtra[s]);
            }
        }
        distance = CanonicalCodes(DistanceCodeLengths());
    }
};

const Tables& CodeTables() {
    static const Tables tables;
    return tables;
}

uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t Hash4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t Pair(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

// How many bytes from a and b agree, up to limit.
size_t Agreeing(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            return n + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// Encodes data[history, size) of one run, with data[0, history) as the dictionary before it.
// Matches stay within the run.
class RunMatcher {
public:
    RunMatcher(const uint8_t* data, size_t history, size_t size, unsigned dictionaryBits)
        : m_data(data), m_history(history), m_size(size), m_dictionaryBits(dictionaryBits),
          m_dictionary(size_t{64} << dictionaryBits), m_head(kHashSize),
          m_chain(m_dictionary), m_pairs(size_t{1} << 16), m_three(kHashSize) {}

    ImplodeEncoder::RunBits Encode() {
        // A byte costs at most 9 bits: room for the worst case, left unfilled so that only the
        // pages written take memory; what was written is copied out at the end.
        m_bytes.reset(new uint8_t[(m_size - m_history) * 9 / 8 + 16]);
        for (size_t i = 0; i < m_history; ++i) {
            Insert(i);
        }
        const Tables& tables = CodeTables();
        Match held;
        bool holding = false;
        size_t i = m_history;
        while (i < m_size) {
            const Match m = holding ? held : Find(i);
            holding = false;
            if (m.length == 0) {
                PutBits(uint32_t{m_data[i]} << 1, 9);
                Insert(i);
                ++i;
                continue;
            }
            size_t inserted = 0;
            if (m.length < kLazyBelow && i + 1 < m_size) {
                Insert(i);
                inserted = 1;
                held = Find(i + 1);
                if (held.length > m.length) {
                    PutBits(uint32_t{m_data[i]} << 1, 9);
                    ++i;
                    holding = true;
                    continue;
                }
            }
            const Code& length = tables.length[m.length];
            PutBits(length.bits, length.count);
            const size_t d = m.distance - 1;
            const unsigned low = m.length == 2 ? 2 : m_dictionaryBits;
            const Code& distance = tables.distance[d >> low];
            PutBits(distance.bits | (static_cast<uint32_t>(d & ((1u << low) - 1))
                                     << distance.count),
                    distance.count + low);
            for (size_t k = inserted; k < m.length; ++k) {
                Insert(i + k);
            }
            i += m.length;
        }
        ImplodeEncoder::RunBits run;
        run.bitCount = m_written * 8 + m_bitCount;
        while (m_bitCount > 0) {
            m_bytes[m_written++] = static_cast<uint8_t>(m_bits);
            m_bits >>= 8;
            m_bitCount = m_bitCount > 8 ? m_bitCount - 8 : 0;
        }
        run.bytes.assign(m_bytes.get(), m_bytes.get() + m_written);
        return run;
    }

private:
    struct Match {
        size_t length = 0;
        size_t distance = 0;
    };

    // The longest match for position i (the nearest of equal ones), or none.
    Match Find(size_t i) const {
        const size_t position = i + 1;
        const size_t avail = std::min(ImplodeEncoder::kMaxMatch, m_size - i);
        const uint8_t* here = m_data + i;
        Match best;
        if (avail >= 4) {
            size_t candidate = m_head[Hash4(here)];
            for (unsigned depth = 0; candidate != 0 && depth < kChainDepth; ++depth) {
                const size_t distance = position - candidate;
                if (distance > m_dictionary) {
                    break;
                }
                const uint8_t* from = m_data + (candidate - 1);
                if (best.length == 0 || from[best.length] == here[best.length]) {
                    const size_t length = Agreeing(from, here, avail);
                    if (length > best.length) {
                        best = {length, distance};
                        if (length >= avail || length >= kGoodLength) {
                            break;
                        }
                    }
                }
                candidate = m_chain[(candidate - 1) & (m_dictionary - 1)];
            }
        }
        if (best.length >= 3) {
            return best;
        }
        if (avail >= 3) {
            const size_t candidate = m_three[Hash3(here)];
            if (candidate != 0 && position - candidate <= m_dictionary) {
                const size_t length = Agreeing(m_data + candidate - 1, here, 3);
                if (length == 3) {
                    return {3, position - candidate};
                }
            }
        }
        if (avail >= 2) {
            const size_t candidate = m_pairs[Pair(here)];
            if (candidate != 0 && position - candidate <= kPairReach) {
                return {2, position - candidate};
            }
        }
        return {};
    }

    void Insert(size_t i) {
        const auto position = static_cast<uint32_t>(i + 1);
        if (i + 2 < m_size) {
            m_three[Hash3(m_data + i)] = position;
        }
        if (i + 3 < m_size) {
            uint32_t& head = m_head[Hash4(m_data + i)];
            m_chain[i & (m_dictionary - 1)] = head;
            head = position;
        }
        if (i + 1 < m_size) {
            m_pairs[Pair(m_data + i)] = position;
        }
    }

    void PutBits(uint32_t value, unsigned count) {
        m_bits |= uint64_t{value} << m_bitCount;
        m_bitCount += count;
        if (m_bitCount >= 32) {
            for (int k = 0; k < 4; ++k) {
                m_bytes[m_written++] = static_cast<uint8_t>(m_bits >> (8 * k));
            }
            m_bits >>= 32;
            m_bitCount -= 32;
        }
    }

    const uint8_t* m_data;
    size_t m_history;
    size_t m_size;
    unsigned m_dictionaryBits;
    size_t m_dictionary;
    // Indices into the run plus 1 (0 for none): the newest index of each 4-byte hash and the
    // one before each index with the same hash (a ring over the dictionary), searched for the
    // longest match; the newest index of each 3-byte hash and of each pair of bytes, for
    // matches of length 3 and 2. Chaining by four bytes keeps common triples (the zero bytes
    // of floats) from filling the chains.
    std::vector<uint32_t> m_head;
    std::vector<uint32_t> m_chain;
    std::vector<uint32_t> m_pairs;
    std::vector<uint32_t> m_three;
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_written = 0;
    uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
};

ImplodeEncoder::RunBits EncodeRun(const std::vector<uint8_t>& run, size_t history,
                                  unsigned dictionaryBits) {
    return RunMatcher(run.data(), history, run.size(), dictionaryBits).Encode();
}

} // namespace

ImplodeEncoder::ImplodeEncoder(unsigned dictionarySize, std::vector<uint8_t>& out,
                               unsigned threads, size_t runSize)
    : m_dictionaryBits(dictionarySize == 1024 ? 4 : dictionarySize == 2048 ? 5 : 6),
      m_dictionary(size_t{64} << m_dictionaryBits), m_out(out), m_start(out.size()),
      m_threads(threads != 0 ? threads
                             : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads)),
      m_runSize(std::max<size_t>(runSize, 1)) {
    m_out.push_back(0); // binary literals
    m_out.push_back(static_cast<uint8_t>(m_dictionaryBits));
}

ImplodeEncoder::ImplodeEncoder(unsigned dictionarySize, ImplodeSink& sink, unsigned threads,
                               size_t runSize)
    : ImplodeEncoder(dictionarySize, m_held, threads, runSize) {
    m_sink = &sink;
}

ImplodeEncoder::~ImplodeEncoder() = default;

void ImplodeEncoder::HandOn() {
    if (m_sink == nullptr || m_out.size() == m_start) {
        return;
    }
    const size_t n = m_out.size() - m_start;
    m_sink->Take(m_out.data() + m_start, n);
    m_handedOn += n;
    m_out.resize(m_start);
}

void ImplodeEncoder::Write(const uint8_t* data, size_t n) {
    while (n > 0) {
        if (m_run.capacity() < m_history + m_runSize) {
            m_run.reserve(m_history + m_runSize);
        }
        const size_t k = std::min(n, m_history + m_runSize - m_run.size());
        m_run.insert(m_run.end(), data, data + k);
        data += k;
        n -= k;
        if (m_run.size() == m_history + m_runSize) {
            Submit(false);
        }
    }
}

void ImplodeEncoder::Submit(bool last) {
    if (m_run.size() == m_history) {
        return;
    }
    const size_t keep = std::min(m_dictionary, m_run.size());
    std::vector<uint8_t> next;
    if (!last) {
        next.reserve(keep + m_runSize);
        next.assign(m_run.end() - static_cast<long>(keep), m_run.end());
    }
    bool submitted = false;
    if (m_threads > 1 && !(last && m_pending.empty())) {
        // Runs already encoded join the stream now rather than when the queue is full: only
        // the runs being encoded hold memory.
        while (!m_pending.empty() &&
               m_pending.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            CollectOldest();
        }
        if (m_pending.size() >= m_threads) {
            CollectOldest();
        }
        // The run goes to the thread only once the thread has started; without one it comes
        // back to be encoded here.
        auto run = std::make_shared<std::vector<uint8_t>>(std::move(m_run));
        try {
            m_pending.push_back(std::async(
                std::launch::async, [run, history = m_history, bits = m_dictionaryBits] {
                    RunBits bitsOfRun = EncodeRun(*run, history, bits);
                    // The future keeps this function until its run is collected; its input
                    // need not wait with it.
                    std::vector<uint8_t>().swap(*run);
                    return bitsOfRun;
                }));
            submitted = true;
        } catch (const std::system_error&) {
            // No thread to be had: encoded here, after the runs before it.
            m_run = std::move(*run);
        }
    }
    if (!submitted) {
        while (!m_pending.empty()) {
            CollectOldest();
        }
        Append(EncodeRun(m_run, m_history, m_dictionaryBits));
        HandOn();
    }
    m_run = std::move(next);
    m_history = last ? 0 : keep;
}

void ImplodeEncoder::CollectOldest() {
    const RunBits run = m_pending.front().get();
    m_pending.pop_front();
    Append(run);
    HandOn();
}

void ImplodeEncoder::Append(const RunBits& run) {
    const size_t whole = run.bitCount / 8;
    if (m_bitCount == 0) {
        m_out.insert(m_out.end(), run.bytes.begin(), run.bytes.begin() + static_cast<long>(whole));
    } else {
        const size_t at = m_out.size();
        m_out.resize(at + whole);
        uint8_t* to = m_out.data() + at;
        uint32_t carry = static_cast<uint32_t>(m_bits);
        for (size_t k = 0; k < whole; ++k) {
            const uint32_t v = carry | (uint32_t{run.bytes[k]} << m_bitCount);
            to[k] = static_cast<uint8_t>(v);
            carry = v >> 8;
        }
        m_bits = carry;
    }
    const unsigned rest = static_cast<unsigned>(run.bitCount % 8);
    if (rest > 0) {
        PutBits(run.bytes[whole] & ((1u << rest) - 1), rest);
    }
}

void ImplodeEncoder::PutBits(uint32_t value, unsigned count) {
    m_bits |= uint64_t{value} << m_bitCount;
    m_bitCount += count;
    while (m_bitCount >= 8) {
        m_out.push_back(static_cast<uint8_t>(m_bits));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
}

void ImplodeEncoder::Finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    Submit(true);
    while (!m_pending.empty()) {
        CollectOldest();
    }
    const Code& end = CodeTables().length[kEndLength];
    PutBits(end.bits, end.count);
    if (m_bitCount > 0) {
        m_out.push_back(static_cast<uint8_t>(m_bits));
        m_bits = 0;
        m_bitCount = 0;
    }
    // Some readers take a stream of fewer than five bytes for damaged; a zero byte after the
    // end mark is never read.
    while (m_handedOn + m_out.size() - m_start < kShortestStream) {
        m_out.push_back(0);
    }
    HandOn();
}

std::vector<uint8_t> ImplodeAll(const uint8_t* data, size_t size, unsigned dictionarySize,
                                unsigned threads) {
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    ImplodeEncoder encoder(dictionarySize, out, threads);
    encoder.Write(data, size);
    encoder.Finish();
    return out;
}
