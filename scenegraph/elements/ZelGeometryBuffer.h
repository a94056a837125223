// A run of bytes that element geometry is written into or read from, with bounds: a read past
// the end is the archive's end-of-data error, never a read out of the buffer.
#pragma once

#include "platform/archive/Archive.h"

#include <cstring>

struct ZelGeometryBuffer {
    uint8_t* data = nullptr;
    size_t size = 0;

    void Put(size_t& offset, const void* src, size_t n) {
        if (offset > size || n > size - offset) {
            throw CArchiveException(CArchiveException::generic, "geometry block overflow");
        }
        std::memcpy(data + offset, src, n);
        offset += n;
    }
    void Get(size_t& offset, void* dst, size_t n) const {
        if (offset > size || n > size - offset) {
            throw CArchiveException(CArchiveException::endOfFile, "geometry block cut short");
        }
        std::memcpy(dst, data + offset, n);
        offset += n;
    }
    size_t Remaining(size_t offset) const { return offset > size ? 0 : size - offset; }
    template <class T> void PutValue(size_t& offset, T v) { Put(offset, &v, sizeof v); }
    template <class T> T GetValue(size_t& offset) const {
        T v;
        Get(offset, &v, sizeof v);
        return v;
    }
};
