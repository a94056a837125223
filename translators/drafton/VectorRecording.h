// What the vectoriser drew, kept so that it can be drawn into another vector taker later: every
// call in order, with its points, in chunks that the replay frees as it goes. The import draws
// the whole drawing into recordings first, so the kit's database can be let go while the scene
// is still being built from them.
//
// A replayed notice carries no entity (the database it pointed into may be gone); its layer,
// visibility and depth are kept. Points and normals come back bit for bit, or, in a recording
// for a taker that keeps points in single precision, as the doubles of their floats: there the
// points of polylines and the points and normals of faces of up to four corners are kept as
// floats (half the memory, which is mostly what recording costs), and faces of more corners,
// which are triangulated in double precision, bit for bit.
#pragma once

#include "cadkit/draw/VectorTaker.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VectorRecording final : public cadkit::VectorTaker {
public:
    enum class Precision { exact, single };
    explicit VectorRecording(Precision precision = Precision::exact) : m_precision(precision) {}
    VectorRecording(VectorRecording&&) noexcept = default;
    VectorRecording& operator=(VectorRecording&&) noexcept = default;

    void entityBegins(const cadkit::EntityNotice& notice) override;
    void colorChanges(int colorIndex) override;
    void polyline(const cadkit::PolylineRecord& record) override;
    void face(const cadkit::FaceRecord& record) override;

    bool Empty() const { return m_chunks.empty(); }
    // Draws every recorded call into `taker`, in order, and frees each chunk once it is drawn;
    // `afterChunk` (may be empty) runs after each chunk. The recording is empty afterwards.
    void ReplayInto(cadkit::VectorTaker& taker, const std::function<void()>& afterChunk);

private:
    // A chunk holds records back to back, each a header of whole words followed by its points
    // and then its normals (24 bytes each, or 12 in a record kept in single precision, padded
    // to a whole word at its end), so every record starts on an 8-byte boundary.
    struct Unmap {
        std::size_t bytes;
        void operator()(std::uint64_t* words) const;
    };
    struct Chunk {
        std::unique_ptr<std::uint64_t[], Unmap> words;
        std::size_t capacity = 0; // in words
        std::size_t used = 0;     // in words
    };
    // Room for a record of `words` words at the end of the newest chunk, starting a new chunk
    // when it does not fit.
    std::uint64_t* Append(std::size_t words);

    std::vector<Chunk> m_chunks;
    Precision m_precision;
};
