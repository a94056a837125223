// The geometry block's compression: the parameter record that the implode and explode
// callbacks share, the two callbacks over memory buffers, and the implode and explode of a whole
// block. Imploding is binary mode with a 4096-byte dictionary; the output is sized for the worst
// case, so an incompressible block never overflows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One memory buffer the callbacks read from or write to: `size` is the most it may hold. An
// output with `grow` set lives in that vector and grows as bytes arrive, up to `size`, so a
// damaged block that claims much geometry costs no more memory than it really explodes to.
struct GeometryBlockBuffer {
    uint8_t* data = nullptr;
    size_t position = 0;
    size_t size = 0;
    std::vector<uint8_t>* grow = nullptr;
};

struct GeometryBlockStream {
    enum Mode : int { Implode = 1, Explode = 2 };

    GeometryBlockBuffer source;      // the raw geometry while imploding
    GeometryBlockBuffer middle;      // the imploded output; the stored bytes while exploding
    GeometryBlockBuffer destination; // the exploded output
    int mode = Implode;
    size_t implodedCount = 0; // bytes handed to the write callback while imploding
    int errorFlag = 0;        // 1 after a buffer overflow: the callbacks copy nothing more
};

// The read callback: delivers up to *count bytes from the source (implode) or the middle
// buffer (explode) and answers how many it delivered.
unsigned int GeometryBlockRead(char* buffer, unsigned int* count, void* stream);
// The write callback: appends *count bytes to the middle buffer (implode) or the destination
// (explode); an overflow shows "Out of buffer space - #1" (or "#2" when the buffer was already
// full) and sets the error flag.
void GeometryBlockWrite(char* buffer, unsigned int* count, void* stream);

// Implodes `size` raw bytes into `out`. False when the library reports an error or the output
// overflowed; `out` then holds nothing usable.
bool GeometryBlockImplode(const uint8_t* raw, size_t size, std::vector<uint8_t>& out);
// Explodes `size` stored bytes into `out`, which holds exactly what came out. False when the
// library reports damaged data or the output would pass `limit` bytes.
bool GeometryBlockExplode(const uint8_t* stored, size_t size, size_t limit,
                          std::vector<uint8_t>& out);
