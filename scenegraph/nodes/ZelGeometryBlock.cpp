#include "nodes/ZelGeometryBlock.h"

#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstring>

// The library's implode and explode (its header is not installed with it).
extern "C" {
unsigned int implode(unsigned int (*readBuf)(char*, unsigned int*, void*),
                     void (*writeBuf)(char*, unsigned int*, void*), char* workBuf, void* param,
                     unsigned int* type, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*readBuf)(char*, unsigned int*, void*),
                     void (*writeBuf)(char*, unsigned int*, void*), char* workBuf, void* param);
}

namespace {

constexpr unsigned int kBinaryMode = 0;
constexpr unsigned int kDictionarySize = 4096;
constexpr unsigned int kNoError = 0;
// The library's work structures hold pointers and longs, so on a 64-bit build they are larger
// than the 36312 and 12596 bytes of a 32-bit one: 36328 and 12648 bytes.
constexpr size_t kImplodeWorkSize = 36328;
constexpr size_t kExplodeWorkSize = 12648;

} // namespace

unsigned int GeometryBlockRead(char* buffer, unsigned int* count, void* param) {
    auto* stream = static_cast<GeometryBlockStream*>(param);
    if (stream->errorFlag != 0) {
        return 0;
    }
    GeometryBlockBuffer& from =
        stream->mode == GeometryBlockStream::Implode ? stream->source : stream->middle;
    if (from.position >= from.size) {
        return 0;
    }
    const size_t n = std::min<size_t>(*count, from.size - from.position);
    std::memcpy(buffer, from.data + from.position, n);
    from.position += n;
    return static_cast<unsigned int>(n);
}

void GeometryBlockWrite(char* buffer, unsigned int* count, void* param) {
    auto* stream = static_cast<GeometryBlockStream*>(param);
    if (stream->errorFlag != 0) {
        return;
    }
    const size_t c = *count;
    GeometryBlockBuffer* to = &stream->destination;
    if (stream->mode == GeometryBlockStream::Implode) {
        stream->implodedCount += c;
        to = &stream->middle;
    }
    if (to->position < to->size && to->size - to->position >= c) {
        if (to->grow != nullptr) {
            to->grow->insert(to->grow->end(), buffer, buffer + c);
            to->position += c;
            return;
        }
        std::memcpy(to->data + to->position, buffer, c);
        to->position += c;
        return;
    }
    kx::MessageBox(to->position < to->size ? "Out of buffer space - #1"
                                           : "Out of buffer space - #2",
                   "Compression Error", kx::MB_OK);
    stream->errorFlag = 1;
}

bool GeometryBlockImplode(const uint8_t* raw, size_t size, std::vector<uint8_t>& out) {
    // Binary mode spends at most 9 bits on a byte, plus a header and the end mark.
    out.resize(size + size / 8 + 64);
    GeometryBlockStream stream;
    stream.source = {const_cast<uint8_t*>(raw), 0, size};
    stream.middle = {out.data(), 0, out.size()};
    stream.mode = GeometryBlockStream::Implode;
    std::vector<char> work(kImplodeWorkSize);
    unsigned int type = kBinaryMode;
    unsigned int dictionary = kDictionarySize;
    const unsigned int result =
        implode(GeometryBlockRead, GeometryBlockWrite, work.data(), &stream, &type, &dictionary);
    if (result != kNoError || stream.errorFlag != 0 ||
        stream.implodedCount != stream.middle.position) {
        out.clear();
        return false;
    }
    out.resize(stream.middle.position);
    return true;
}

bool GeometryBlockExplode(const uint8_t* stored, size_t size, size_t limit,
                          std::vector<uint8_t>& out) {
    out.clear();
    GeometryBlockStream stream;
    stream.middle = {const_cast<uint8_t*>(stored), 0, size};
    stream.destination = {nullptr, 0, limit, &out};
    stream.mode = GeometryBlockStream::Explode;
    // Geometry implodes to between a half and a quarter of its size: room for eight times the
    // stored bytes holds all of it, and stays bounded by what the archive really holds.
    out.reserve(std::min(limit, size * 8));
    std::vector<char> work(kExplodeWorkSize);
    const unsigned int result =
        explode(GeometryBlockRead, GeometryBlockWrite, work.data(), &stream);
    return result == kNoError && stream.errorFlag == 0;
}
