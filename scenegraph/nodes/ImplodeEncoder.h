// An encoder of the imploded format the geometry block stores (binary literals, a sliding
// dictionary of 1024, 2048 or 4096 bytes), found by a hash-chain matcher over positions' first
// six bytes, with the nearest positions of the same first two bytes for shorter matches (and
// for telling at once that a position has none), that looks one byte ahead before it takes a
// short match when the next position's candidates promise a longer one. Any stream it writes
// explodes back to exactly the bytes it was given.
//
// The stream: one byte for the literal mode (0, binary), one byte for the dictionary's size as
// a power of two past 6 (4, 5 or 6), then tokens packed from the low bit of each byte up:
//   literal  bit 0, then the byte's 8 bits;
//   match    bit 1, the length's code (16 fixed codes, 0 to 8 extra bits; lengths 2 to 518),
//            then the distance's high part by one of 64 fixed codes and its low part in the
//            dictionary's bits (2 bits for a match of length 2, which reaches back 256 bytes).
// The stream ends with the length code of 519; the last byte is padded with zero bits, and
// a stream shorter than five bytes with zero bytes.
//
// The input is encoded in runs of half a megabyte, each on a thread of its own with the
// dictionary before it in hand, and their bits joined in order: the stream does not depend on
// the number of threads nor on how the bytes are handed over, only on the runs' size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

// Where an encoder hands its stream on, a piece at a time, instead of keeping it whole.
class ImplodeSink {
public:
    virtual ~ImplodeSink() = default;
    // The next n bytes of the stream; an exception passes out of the encoder's Write or Finish.
    virtual void Take(const uint8_t* bytes, size_t n) = 0;
};

class ImplodeEncoder {
public:
    static constexpr unsigned kMaxDictionary = 4096;
    static constexpr size_t kMaxMatch = 518;
    // Short enough that a run on each core holds little memory while a whole scene is in
    // memory too; with the dictionary before each run in hand, the stream is hardly longer.
    static constexpr size_t kRunSize = size_t{512} << 10;

    // `dictionarySize` is 1024, 2048 or 4096; any other is taken as 4096. The stream is
    // appended to `out`, which must outlive the encoder. `threads` 0 takes one per core this
    // process may run on (at most eight), so a process held to fewer cores than the machine
    // has does not crowd them. Shorter runs cost compression: matches stay within a run.
    ImplodeEncoder(unsigned dictionarySize, std::vector<uint8_t>& out, unsigned threads = 0,
                   size_t runSize = kRunSize);
    // The same stream handed to `sink` as each run's bits are joined to it (whole bytes only;
    // the last with Finish), so that no more than a run of it is held here. The sink must
    // outlive the encoder.
    ImplodeEncoder(unsigned dictionarySize, ImplodeSink& sink, unsigned threads = 0,
                   size_t runSize = kRunSize);
    // Waits for the runs still being encoded.
    ~ImplodeEncoder();
    ImplodeEncoder(const ImplodeEncoder&) = delete;
    ImplodeEncoder& operator=(const ImplodeEncoder&) = delete;

    // The next n bytes to compress.
    void Write(const uint8_t* data, size_t n);
    // Compresses what is left and writes the end mark; nothing more may be written after.
    void Finish();

    // The bits of one encoded run: `bitCount` bits from the low bit of bytes[0] on.
    struct RunBits {
        std::vector<uint8_t> bytes;
        size_t bitCount = 0;
    };
    // The matcher's tables not in use, shared by the runs of one encoder.
    struct TablePool;

private:
    friend std::vector<uint8_t> ImplodeAll(const uint8_t*, size_t, unsigned, unsigned);
    // All the bytes at once, read where they lie until Finish; nothing written before.
    void WriteWhole(const uint8_t* data, size_t n);
    // Hands the run in m_run to a thread (or encodes it here), keeping its dictionary.
    void Submit(bool last);
    // Encodes data[history, size) after the dictionary data[0, history) on a thread, or here
    // when there is one thread, none can start, or it is the last run while no other is being
    // encoded (m_finished); true when a thread took it. `owner`, if any, holds the bytes and
    // is emptied once they are encoded.
    bool Encode(const uint8_t* data, size_t history, size_t size,
                std::shared_ptr<std::vector<uint8_t>> owner);
    // Appends the oldest submitted run's bits to the stream.
    void CollectOldest();
    void Append(const RunBits& run);
    void PutBits(uint32_t value, unsigned count);
    // Gives the sink, if there is one, the whole bytes of the stream held so far.
    void HandOn();

    // The stream's bytes not yet handed to the sink, when there is one.
    std::vector<uint8_t> m_held;
    ImplodeSink* m_sink = nullptr;
    size_t m_handedOn = 0; // bytes the sink has taken

    unsigned m_dictionaryBits;
    size_t m_dictionary;
    std::vector<uint8_t>& m_out;
    size_t m_start; // where the stream begins in m_out
    unsigned m_threads;
    size_t m_runSize;

    // The run being filled: the dictionary before it (m_history bytes), then its own bytes.
    std::vector<uint8_t> m_run;
    size_t m_history = 0;
    std::shared_ptr<TablePool> m_tables;
    std::deque<std::future<RunBits>> m_pending;

    // Bits not yet in whole bytes of m_out.
    uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
    bool m_finished = false;
};

// The whole of `size` bytes imploded at once; the stream is returned.
std::vector<uint8_t> ImplodeAll(const uint8_t* data, size_t size,
                                unsigned dictionarySize = ImplodeEncoder::kMaxDictionary,
                                unsigned threads = 0);
