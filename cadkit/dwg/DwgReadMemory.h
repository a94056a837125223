// Memory for one DWG read: room from which the file's bytes and, from R2004 on, the decompressed
// sections are taken one after the other.
//
// A fresh process pays dearly for the memory it first writes: on the virtual machines we run on,
// tens of microseconds for each 4 KB page, and still a few hundred for each 2 MB large page,
// whose clearing the host backs as it goes. For a drawing of a few hundred kilobytes the faults
// of its copy and of its sections took longer than reading them. So room of kLargeFrom bytes or
// more is reserved on 2 MB boundaries and asked to be backed by large pages, and the file and
// its sections share it: a small drawing is read in one large page. Reserved room that is never
// taken is never backed. Smaller room comes from the heap. Large room given back is kept for the
// next read (at most kKeptBlocks of them, each at most kKeptBytes, of which no more than the
// first kKeptBacked stay backed), as the heap keeps its freed memory, so a program that reads
// drawing after drawing finds its memory ready; the kept blocks are shared by every thread,
// behind a lock.
#pragma once

#include <cstddef>

namespace cadkit {

class DwgReadMemory {
public:
    static constexpr std::size_t kLargeFrom = std::size_t{64} << 10;
    static constexpr std::size_t kKeptBlocks = 1;
    static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
    static constexpr std::size_t kKeptBacked = std::size_t{8} << 20;
    // Each piece taken starts at a multiple of this.
    static constexpr std::size_t kAlignment = 16;

    enum class Fill : bool { Zeros, Unset };

    DwgReadMemory() = default;
    // Room for bytes; throws std::bad_alloc when the system has no room for it.
    explicit DwgReadMemory(std::size_t bytes);
    ~DwgReadMemory();
    DwgReadMemory(DwgReadMemory&& other) noexcept;
    DwgReadMemory& operator=(DwgReadMemory&& other) noexcept;
    DwgReadMemory(const DwgReadMemory&) = delete;
    DwgReadMemory& operator=(const DwgReadMemory&) = delete;

    // The next bytes of the room, zeroed or (Unset, for bytes the caller writes in full before
    // reading them) left as they are; null when the room has fewer left.
    char* take(std::size_t bytes, Fill fill = Fill::Zeros);
    // Marks bytes of a piece that no reader may touch (a section's unused tail): in builds with
    // the address sanitizer a read of them is reported; elsewhere nothing is done.
    static void fence(const char* bytes, std::size_t count);

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;   // the room's bytes
    std::size_t taken_ = 0;  // bytes handed out, from data_ on
    std::size_t mapped_ = 0; // bytes of the mapping behind data_; 0 when it came from the heap
    bool fresh_ = false;     // a new mapping, every byte still zero where nothing was taken
};

} // namespace cadkit
