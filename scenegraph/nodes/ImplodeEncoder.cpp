#include "scenegraph/nodes/ImplodeEncoder.h"

#include "scenegraph/nodes/ImplodeEncoderCodes.h"
#include "scenegraph/nodes/ImplodeEncoderFloor.h"

#include "platform/base/UsableCores.h"
#include "scenegraph/geometry/ZelLargePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using namespace implode_codes;

// The head table holds eight times as many hashes as the largest dictionary holds positions:
// a head that is stale or another key's costs a step of the search at nearly every position,
// which measured more than the table's larger share of the cache.
constexpr unsigned kHeadBits = 15;
constexpr size_t kHeadSize = size_t{1} << kHeadBits;
// Every pair of bytes has a slot of its own in the table of pairs.
constexpr size_t kPairs = size_t{1} << 16;
// Candidates tried at one position before the best so far is taken, fewer when a held match is
// being bettered, and a length that ends the search at once: beyond these, geometry gains a
// fraction of a percent for much time.
constexpr unsigned kChainDepth = 32;
constexpr unsigned kLazyDepth = 32;
constexpr size_t kGoodLength = 64;
constexpr size_t kLazyBelow = 8;
// The chains link positions whose first six bytes hash alike: chained by fewer, the common
// runs of the floats' bytes fill the chains with matches too short to pay for the search.
constexpr size_t kChainKey = 6;
constexpr uint64_t kChainKeyMask = ~uint64_t{0} >> (64 - 8 * kChainKey);
constexpr unsigned kDepthOnceLong = 32;
// A chain is walked past its newest position for this many walks after that last found a
// longer match, and on every kProbeEvery-th walk besides: the floats of a smooth mesh seldom
// gain from it, parts of many copies often do.
constexpr unsigned kDeepCredit = 64;
constexpr unsigned kProbeEvery = 16;
// Matches longer than this put only their first and last few positions into the tables.
constexpr size_t kInsertAllBelow = 1000;
constexpr size_t kInsertEnds = 4;
constexpr unsigned kMostThreads = 8;
constexpr size_t kPairReach = 256;
// Positions of the same two bytes looked at beyond the nearest for a match of three: drawings'
// geometry holds many that the nearest does not show; floats' low bytes seldom do.
constexpr unsigned kPairSteps = 2;
constexpr size_t kShortestStream = 5;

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

// The matcher's tables, which an encoder hands from one run to the next. A position is kept by
// the low 16 bits of its index into the run: the tables take half the cache they would with
// whole indices, and a stored position that is stale or from before the run only costs a look
// at bytes within the dictionary, since every candidate's bytes are compared before it is
// taken. Every position goes into every table. Kept are the newest position of each 6-byte
// hash and, in a ring over the dictionary, the one before each position with the same hash,
// searched for the longest match; and the newest position of each pair of bytes itself, not
// hashed, with the one before it of the same pair in a ring of its own. The pair's slot tells
// at one look that a position can have no match at all (the pair lies nowhere in the
// dictionary, as it does at most positions of the floats' low bytes); the pair's positions,
// nearest first, stand for the matches shorter than the chains find. Cleared for each run, so
// that a run's stream does not depend on which run used the tables before.
struct MatchTables {
    std::array<uint16_t, kHeadSize> head;
    std::array<uint16_t, ImplodeEncoder::kMaxDictionary> chain;
    std::array<uint16_t, kPairs> pairs;
    std::array<uint16_t, ImplodeEncoder::kMaxDictionary> pairChain;
    // The run's bits: a byte costs at most 9 bits. Grown, never shrunk; pages not yet written
    // take no memory.
    std::unique_ptr<uint8_t[]> bytes;
    size_t room = 0;
};

// Encodes data[history, size) of one run, with data[0, history) as the dictionary before it.
// Matches stay within the run.
class RunMatcher {
public:
    RunMatcher(const uint8_t* data, size_t history, size_t size, unsigned dictionaryBits,
               MatchTables& tables)
        : m_data(data), m_history(history), m_size(size), m_dictionaryBits(dictionaryBits),
          m_dictionary(size_t{64} << dictionaryBits), m_t(tables) {
        m_t.head.fill(0);
        m_t.pairs.fill(0);
        m_t.chain.fill(0);
        const size_t room = (m_size - m_history) * 9 / 8 + 16;
        if (m_t.room < room) {
            m_t.bytes.reset(new uint8_t[room]);
            m_t.room = room;
        }
        m_w.bytes = m_t.bytes.get();
    }

    void RecordInto(std::vector<ImplodeToken>* tokens) { m_record = tokens; }

    // The run's bits, in `into`'s memory when it has room for them.
    ImplodeEncoder::RunBits Encode(std::vector<uint8_t> into) {
        InsertUpTo(m_history);
        const Tables& tables = CodeTables();
        Match held;
        bool holding = false;
        size_t i = m_history;
        while (i < m_size) {
            const Match m = holding ? held : Find(i, kChainDepth);
            holding = false;
            if (m.length == 0) {
                Record(0, 0);
                PutBits(uint32_t{m_data[i]} << 1, 9);
                ++i;
                continue;
            }
            if (m.length < kLazyBelow && i + 1 < m_size) {
                held = FindBeyond(i + 1, m.length);
                if (held.length > m.length) {
                    Record(0, 0);
                    PutBits(uint32_t{m_data[i]} << 1, 9);
                    ++i;
                    holding = true;
                    continue;
                }
            }
            Record(m.length, m.distance);
            const Code& length = tables.length[m.length];
            PutBits(length.bits, length.count);
            const size_t d = m.distance - 1;
            const unsigned low = m.length == 2 ? 2 : m_dictionaryBits;
            const Code& distance = tables.distance[d >> low];
            PutBits(distance.bits |
                        (static_cast<uint32_t>(d & ((1u << low) - 1)) << distance.count),
                    distance.count + low);
            i += m.length;
            InsertWithin(i);
        }
        ImplodeEncoder::RunBits run;
        run.bytes = std::move(into);
        run.bitCount = m_w.written * 8 + m_w.bitCount;
        while (m_w.bitCount > 0) {
            m_w.bytes[m_w.written++] = static_cast<uint8_t>(m_w.bits);
            m_w.bits >>= 8;
            m_w.bitCount = m_w.bitCount > 8 ? m_w.bitCount - 8 : 0;
        }
        run.bytes.assign(m_w.bytes, m_w.bytes + m_w.written);
        return run;
    }

private:
    struct Match {
        size_t length = 0;
        size_t distance = 0;
    };
    // The newest earlier positions of i's 6-byte hash and of its first two bytes; i itself
    // takes their place.
    struct Candidates {
        uint16_t chained = 0, pair = 0;
    };

    // The distance back to a position stored by its low 16 bits, or 0 when it cannot be one
    // within the dictionary before i.
    size_t Back(size_t i, uint16_t stored, size_t reach) const {
        const size_t d = static_cast<uint16_t>(static_cast<uint16_t>(i) - stored);
        return d - 1 < std::min(reach, i) ? d : 0;
    }

    // Puts position i into the tables, leaving in `c` the positions it takes the place of.
    void Insert(size_t i, Candidates& c) {
        const auto position = static_cast<uint16_t>(i);
        if (i + 8 <= m_size) [[likely]] {
            const uint64_t w = Load64(m_data + i);
            uint16_t& head = m_t.head[Hashed64(w & kChainKeyMask, kHeadBits)];
            c.chained = head;
            m_t.chain[i & (ImplodeEncoder::kMaxDictionary - 1)] = head;
            head = position;
            c.pair = std::exchange(m_t.pairs[w & 0xFFFFu], position);
            m_t.pairChain[i & (ImplodeEncoder::kMaxDictionary - 1)] = c.pair;
        } else {
            InsertLast(i, c);
        }
    }

    // The run's last bytes: only the hashes that fit. A kind that does not fit is left the
    // position itself, which is no candidate; so is the chain's link from here.
    [[gnu::noinline]] void InsertLast(size_t i, Candidates& c) {
        const auto position = static_cast<uint16_t>(i);
        m_t.chain[i & (ImplodeEncoder::kMaxDictionary - 1)] = position;
        m_t.pairChain[i & (ImplodeEncoder::kMaxDictionary - 1)] = position;
        c = {position, position};
        if (i + 2 <= m_size) {
            const uint32_t v = uint32_t{m_data[i]} | uint32_t{m_data[i + 1]} << 8;
            c.pair = std::exchange(m_t.pairs[v], position);
            m_t.pairChain[i & (ImplodeEncoder::kMaxDictionary - 1)] = c.pair;
        }
    }

    // Inserts every position from the next not yet inserted up to `end`. Within a long match
    // only its first and last positions go in: the ones between would be found again by the
    // positions after the match at the same distance, and cost as much as the match is worth.
    void InsertWithin(size_t end) {
        if (end - m_inserted > kInsertAllBelow) {
            InsertUpTo(m_inserted + kInsertEnds);
            m_inserted = end - kInsertEnds;
        }
        InsertUpTo(end);
    }

    void InsertUpTo(size_t end) {
        size_t i = m_inserted;
        // Positions with a whole word ahead go in without reading what they replace, but for
        // the chain's link.
        for (const size_t whole = std::min(end, m_size - std::min<size_t>(m_size, 7)); i < whole;
             ++i) {
            const auto position = static_cast<uint16_t>(i);
            const uint64_t w = Load64(m_data + i);
            uint16_t& head = m_t.head[Hashed64(w & kChainKeyMask, kHeadBits)];
            m_t.chain[i & (ImplodeEncoder::kMaxDictionary - 1)] = head;
            head = position;
            uint16_t& pair = m_t.pairs[w & 0xFFFFu];
            m_t.pairChain[i & (ImplodeEncoder::kMaxDictionary - 1)] = pair;
            pair = position;
        }
        Candidates unused;
        for (; i < end; ++i) {
            Insert(i, unused);
        }
        m_inserted = std::max(m_inserted, end);
    }

    // The longest match for position i along the chain from the candidate `distance` back
    // (which may or may not agree), among `depth` candidates, if longer than `best`.
    Match Walk(size_t i, size_t distance, unsigned depth, size_t avail, Match best) {
        const uint8_t* here = m_data + i;
        const uint32_t first = Load32(here);
        while (distance != 0 && depth > 0) {
            --depth;
            const uint8_t* from = here - distance;
            if (best.length == 0 ? Load32(from) == first : from[best.length] == here[best.length]) {
                const size_t length = Agreeing(from, here, avail);
                if (length > best.length) {
                    best = {length, distance};
                    if (length >= avail || length >= kGoodLength) {
                        break;
                    }
                    if (length >= kLazyBelow) {
                        depth = std::min(depth, kDepthOnceLong);
                    }
                }
            }
            const size_t next = Back(
                i, m_t.chain[(i - distance) & (ImplodeEncoder::kMaxDictionary - 1)], m_dictionary);
            if (next <= distance) {
                break;
            }
            distance = next;
        }
        return best;
    }

    // The match Find gives at position i when i's newest candidates agree on more than
    // `length` bytes, or none without a search when they do not: it is seldom longer then, and
    // the position after a match is looked at for every short one. Inserts i either way.
    Match FindBeyond(size_t i, size_t length) {
        if (i + 8 > m_size) [[unlikely]] {
            return FindNearEnd(i, kLazyDepth);
        }
        Candidates c;
        Insert(i, c);
        m_inserted = i + 1;
        const uint8_t* here = m_data + i;
        const uint64_t word = Load64(here);
        const size_t d6 = Back(i, c.chained, m_dictionary);
        const size_t d2 = Back(i, c.pair, m_dictionary);
        const uint64_t x6 = d6 != 0 ? Load64(here - d6) ^ word : ~uint64_t{0};
        const uint64_t x2 = d2 != 0 ? Load64(here - d2) ^ word : ~uint64_t{0};
        // Bytes agreeing from the first, 8 when all do.
        const auto agree = [](uint64_t x) {
            return x == 0 ? size_t{8} : static_cast<size_t>(std::countr_zero(x)) / 8;
        };
        if (std::max(agree(x6), agree(x2)) <= length) {
            return {};
        }
        return Search(i, c, kLazyDepth);
    }

    // The longest match for position i (the nearest of equal ones) among `depth` candidates,
    // or none; inserts i.
    Match Find(size_t i, unsigned depth) {
        if (i + 8 > m_size) [[unlikely]] {
            return FindNearEnd(i, depth);
        }
        Candidates c;
        Insert(i, c);
        m_inserted = i + 1;
        return Search(i, c, depth);
    }

    // Find's search at position i, whose candidates `c` are known and which is inserted. Kept
    // in its callers: as a call of its own it took 4 to 10 % more of a mesh's time.
    [[gnu::always_inline]] Match Search(size_t i, const Candidates& c, unsigned depth) {
        const uint8_t* here = m_data + i;
        const uint64_t word = Load64(here);
        // No earlier position of the same two bytes within the dictionary: no match at all.
        const size_t d2 = Back(i, c.pair, m_dictionary);
        if (d2 == 0) {
            return {};
        }
        // The nearest position of the same two bytes stands for the short matches: how far it
        // agrees is found before the chain is walked, so that its load is not waited for after.
        // (A slot may hold a position a multiple of 64 KB older than it says: its bytes tell.)
        const uint64_t x2 = Load64(here - d2) ^ word;
        const size_t near = x2 == 0 ? 8 : static_cast<size_t>(std::countr_zero(x2)) / 8;
        const size_t d6 = Back(i, c.chained, m_dictionary);
        const size_t avail = std::min(ImplodeEncoder::kMaxMatch, m_size - i);
        Match best;
        if (d6 != 0) {
            const bool deep = m_deepCredit > 0 || ++m_walks % kProbeEvery == 0;
            if (deep) {
                best = Walk(i, d6, depth, avail, {});
                if (best.length > 0 && best.distance != d6) {
                    m_deepCredit = kDeepCredit;
                } else if (m_deepCredit > 0) {
                    --m_deepCredit;
                }
            } else if (Load32(here - d6) == static_cast<uint32_t>(word)) {
                best = {Agreeing(here - d6, here, avail), d6};
            }
            if (best.length >= kChainKey) {
                return best;
            }
        }
        // The chain's matches are of four bytes or more.
        if (near >= 3) {
            const size_t length = near == 8 ? Agreeing(here - d2, here, avail) : near;
            if (length > best.length) {
                best = {length, d2};
            }
        } else if (best.length == 0) {
            // Farther positions of the same two bytes, for a match of three or more.
            size_t d = d2;
            for (unsigned k = 0; k < kPairSteps; ++k) {
                const size_t next = Back(
                    i, m_t.pairChain[(i - d) & (ImplodeEncoder::kMaxDictionary - 1)], m_dictionary);
                if (next <= d) {
                    break;
                }
                d = next;
                const uint64_t x = Load64(here - d) ^ word;
                if ((x & 0xFFFFFFu) == 0) {
                    return {x == 0 ? Agreeing(here - d, here, avail)
                                   : static_cast<size_t>(std::countr_zero(x)) / 8,
                            d};
                }
            }
            if (near == 2 && d2 <= kPairReach) {
                best = {2, d2};
            }
        }
        return best;
    }

    // Find for the run's last bytes, where a word cannot be read past the position.
    [[gnu::noinline]] Match FindNearEnd(size_t i, unsigned depth) {
        Candidates c;
        Insert(i, c);
        m_inserted = i + 1;
        const size_t avail = std::min(ImplodeEncoder::kMaxMatch, m_size - i);
        const uint8_t* here = m_data + i;
        Match best;
        if (avail >= kChainKey) {
            best = Walk(i, Back(i, c.chained, m_dictionary), depth, avail, {});
        }
        if (best.length < kChainKey && avail >= 3) {
            const size_t d = Back(i, c.pair, m_dictionary);
            const size_t length = d != 0 ? Agreeing(here - d, here, avail) : 0;
            if (length >= 3 && length > best.length) {
                best = {length, d};
            }
        }
        if (best.length >= 3) {
            return best;
        }
        if (avail >= 2) {
            const size_t d = Back(i, c.pair, kPairReach);
            if (d != 0 && Agreeing(here - d, here, 2) == 2) {
                return {2, d};
            }
        }
        return {};
    }

    void PutBits(uint32_t value, unsigned count) { m_w.Put(value, count); }

    void Record(size_t length, size_t distance) {
        if (m_record != nullptr) [[unlikely]] {
            m_record->push_back({static_cast<uint16_t>(length), static_cast<uint16_t>(distance)});
        }
    }

    const uint8_t* m_data;
    size_t m_history;
    size_t m_size;
    unsigned m_dictionaryBits;
    size_t m_dictionary;
    MatchTables& m_t;
    size_t m_inserted = 0;
    // Walks left that may go past the chain's newest position, and walks so far.
    unsigned m_deepCredit = 0;
    unsigned m_walks = 0;
    BitWriter m_w;
    // The tokens chosen, when they are asked for (the floor pass replays them).
    std::vector<ImplodeToken>* m_record = nullptr;
};

} // namespace

// Tables no run is using, for the next run on any thread: a thread started for a run would
// otherwise zero fresh ones, and this machine backs fresh pages slowly.
struct ImplodeEncoder::TablePool {
    std::mutex mutex;
    std::vector<std::unique_ptr<MatchTables>> idle;
    // The memory of runs' bits already joined to the stream, for the bits of later runs.
    std::vector<std::vector<uint8_t>> idleBytes;

    std::vector<uint8_t> TakeBytes() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (idleBytes.empty()) {
            return {};
        }
        std::vector<uint8_t> bytes = std::move(idleBytes.back());
        idleBytes.pop_back();
        return bytes;
    }

    void GiveBytes(std::vector<uint8_t> bytes) {
        const std::lock_guard<std::mutex> lock(mutex);
        idleBytes.push_back(std::move(bytes));
    }

    std::unique_ptr<MatchTables> Take() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<MatchTables> tables = std::move(idle.back());
                idle.pop_back();
                return tables;
            }
        }
        return std::unique_ptr<MatchTables>(new MatchTables); // each run clears what it uses
    }

    void Give(std::unique_ptr<MatchTables> tables) {
        const std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(tables));
    }
};

namespace {

ImplodeEncoder::RunBits EncodeRun(const uint8_t* run, size_t history, size_t size,
                                  unsigned dictionaryBits, ImplodeEncoder::TablePool& pool) {
    std::unique_ptr<MatchTables> tables = pool.Take();
    ImplodeEncoder::RunBits bits =
        RunMatcher(run, history, size, dictionaryBits, *tables).Encode(pool.TakeBytes());
    pool.Give(std::move(tables));
    return bits;
}

} // namespace

ImplodeEncoder::ImplodeEncoder(unsigned dictionarySize, std::vector<uint8_t>& out, unsigned threads,
                               size_t runSize)
    : m_dictionaryBits(dictionarySize == 1024   ? 4
                       : dictionarySize == 2048 ? 5
                                                : 6),
      m_dictionary(size_t{64} << m_dictionaryBits), m_out(out), m_start(out.size()),
      m_threads(threads != 0 ? threads : std::clamp(kx::UsableCores(), 1u, kMostThreads)),
      m_runSize(std::max<size_t>(runSize, 1)), m_tables(std::make_shared<TablePool>()) {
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
    // The next run's dictionary, taken before a thread may let the run's memory go.
    const size_t keep = last ? 0 : std::min(m_dictionary, m_run.size());
    std::array<uint8_t, kMaxDictionary> tail;
    std::copy(m_run.end() - static_cast<long>(keep), m_run.end(), tail.begin());
    auto run = std::make_shared<std::vector<uint8_t>>(std::move(m_run));
    if (Encode(run->data(), m_history, run->size(), run)) {
        // The run is the thread's now: the next one takes memory of its own.
        m_run = std::vector<uint8_t>();
        if (!last) {
            m_run.reserve(keep + m_runSize);
        }
    } else {
        // Encoded here: the same memory takes the next run, which this machine backs far
        // sooner than fresh pages.
        m_run = std::move(*run);
    }
    m_run.assign(tail.begin(), tail.begin() + static_cast<long>(keep));
    m_history = keep;
}

bool ImplodeEncoder::Encode(const uint8_t* data, size_t history, size_t size,
                            std::shared_ptr<std::vector<uint8_t>> owner) {
    if (m_threads > 1 && !(m_finished && m_pending.empty())) {
        // Runs already encoded join the stream now rather than when the queue is full: only
        // the runs being encoded hold memory.
        while (!m_pending.empty() &&
               m_pending.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            CollectOldest();
        }
        if (m_pending.size() >= m_threads) {
            CollectOldest();
        }
        // The run goes to the thread only once the thread has started; without one it is
        // encoded here.
        try {
            m_pending.push_back(
                std::async(std::launch::async,
                           [data, history, size, owner, bits = m_dictionaryBits, pool = m_tables] {
                               RunBits bitsOfRun = EncodeRun(data, history, size, bits, *pool);
                               // The future keeps this function until its run is collected; its
                               // input need not wait with it.
                               if (owner) {
                                   std::vector<uint8_t>().swap(*owner);
                               }
                               return bitsOfRun;
                           }));
            return true;
        } catch (const std::system_error&) {
            // No thread to be had: encoded here, after the runs before it.
        }
    }
    while (!m_pending.empty()) {
        CollectOldest();
    }
    RunBits run = EncodeRun(data, history, size, m_dictionaryBits, *m_tables);
    Append(run);
    m_tables->GiveBytes(std::move(run.bytes));
    HandOn();
    return false;
}

void ImplodeEncoder::WriteWhole(const uint8_t* data, size_t n) {
    // The runs are the ones Write would make, read where the bytes lie.
    for (size_t at = 0; at < n; at += m_runSize) {
        const size_t history = std::min(m_dictionary, at);
        const size_t length = std::min(m_runSize, n - at);
        m_finished = at + length == n;
        Encode(data + at - history, history, history + length, nullptr);
    }
    m_finished = false;
}

void ImplodeEncoder::CollectOldest() {
    RunBits run = m_pending.front().get();
    m_pending.pop_front();
    Append(run);
    m_tables->GiveBytes(std::move(run.bytes));
    HandOn();
}

void ImplodeEncoder::Append(const RunBits& run) {
    const size_t whole = run.bitCount / 8;
    if (m_bitCount == 0) {
        m_out.insert(m_out.end(), run.bytes.begin(), run.bytes.begin() + static_cast<long>(whole));
    } else {
        // Shifted through a small buffer and appended from it: growing the output first would
        // write every byte twice.
        std::array<uint8_t, 4096> shifted;
        const uint8_t* from = run.bytes.data();
        uint64_t carry = m_bits;
        for (size_t done = 0; done < whole;) {
            const size_t n = std::min(shifted.size(), whole - done);
            size_t k = 0;
            for (; k + 8 <= n; k += 8) {
                uint64_t word;
                std::memcpy(&word, from + done + k, 8);
                const uint64_t v = carry | (word << m_bitCount);
                std::memcpy(shifted.data() + k, &v, 8);
                carry = word >> (64 - m_bitCount);
            }
            for (; k < n; ++k) {
                const uint64_t v = carry | (uint64_t{from[done + k]} << m_bitCount);
                shifted[k] = static_cast<uint8_t>(v);
                carry = v >> 8;
            }
            m_out.insert(m_out.end(), shifted.begin(), shifted.begin() + static_cast<long>(n));
            done += n;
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
    // Filled at once: backed by large pages, it takes a fault per 2 MB instead of per 4 KB.
    ZelLargePages::Advise(out.data(), out.capacity());
    ImplodeEncoder encoder(dictionarySize, out, threads);
    encoder.WriteWhole(data, size);
    encoder.Finish();
    return out;
}

std::vector<ImplodeToken> ImplodeTokensOf(const uint8_t* data, size_t size,
                                          unsigned dictionarySize) {
    const unsigned bits = dictionarySize == 1024 ? 4 : dictionarySize == 2048 ? 5 : 6;
    const size_t dictionary = size_t{64} << bits;
    std::vector<ImplodeToken> tokens;
    auto tables = std::make_unique<MatchTables>();
    // The runs WriteWhole makes.
    for (size_t at = 0; at < size; at += ImplodeEncoder::kRunSize) {
        const size_t history = std::min(dictionary, at);
        const size_t length = std::min(ImplodeEncoder::kRunSize, size - at);
        RunMatcher matcher(data + at - history, history, history + length, bits, *tables);
        matcher.RecordInto(&tokens);
        matcher.Encode({});
    }
    return tokens;
}
