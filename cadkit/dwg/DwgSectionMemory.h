// Room for the decompressed sections of one paged DWG file (R2004 on), taken in one block.
//
// A fresh process pays a page fault for every 4 KB page it first writes, and under a virtual
// machine's shadow paging each fault costs tens of microseconds: for a drawing of a few hundred
// kilobytes the faults of its decompressed sections took longer than decompressing them. A
// block of kLargeFrom bytes or more is therefore mapped on 2 MB boundaries and asked to be
// backed by large pages, so that filling it takes one fault per 2 MB; a smaller one comes from
// the heap. Either way the block reads as zeros until written, as the containers expect of the
// bytes a short page leaves.
#pragma once

#include <cstddef>

namespace cadkit {

class DwgSectionMemory {
public:
    static constexpr std::size_t kLargeFrom = std::size_t{64} << 10;

    DwgSectionMemory() = default;
    // bytes zeroed bytes; throws std::bad_alloc when the system has no room for them.
    explicit DwgSectionMemory(std::size_t bytes);
    ~DwgSectionMemory();
    DwgSectionMemory(DwgSectionMemory&& other) noexcept;
    DwgSectionMemory& operator=(DwgSectionMemory&& other) noexcept;
    DwgSectionMemory(const DwgSectionMemory&) = delete;
    DwgSectionMemory& operator=(const DwgSectionMemory&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // bytes of the mapping behind data_; 0 when it came from the heap
};

} // namespace cadkit
