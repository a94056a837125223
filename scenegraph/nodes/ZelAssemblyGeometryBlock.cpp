// The geometry block that follows the node tree in a saved scene: every element's geometry in
// one run of bytes, stored raw or imploded.
#include "nodes/ZelAssembly.h"

#include "geometry/ZelLargePages.h"
#include "nodes/ZelGeometryBlock.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRawFlag = 0;
constexpr int32_t kImplodedFlag = 1;
// From this much geometry on, exploding beside the reading saves more than a thread costs.
constexpr uint64_t kThreadedExplodeSize = uint64_t{1} << 20;

// The visited marks are clear again whichever way the walk ends.
class MarksCleared {
public:
    explicit MarksCleared(ZelAssembly& tree) : m_tree(tree) { m_tree.ResetMarks(); }
    ~MarksCleared() { m_tree.ResetMarks(); }
    MarksCleared(const MarksCleared&) = delete;
    MarksCleared& operator=(const MarksCleared&) = delete;

private:
    ZelAssembly& m_tree;
};

int64_t TreeGeometrySize(ZelAssembly& tree) {
    MarksCleared marks(tree);
    return tree.GeometrySize();
}

} // namespace

void ZelAssembly::WriteGeometryBlock(CArchive& ar) {
    const int64_t total = TreeGeometrySize(*this);
    if (total > std::numeric_limits<int32_t>::max()) {
        throw CArchiveException(CArchiveException::generic, "scene geometry too large to save: " +
                                                                std::to_string(total) + " bytes");
    }
    std::vector<uint8_t> raw(static_cast<size_t>(total));
    {
        MarksCleared marks(*this);
        ZelGeometryBuffer buffer{raw.data(), raw.size()};
        size_t offset = 0;
        WriteGeometry(buffer, offset);
    }
    std::vector<uint8_t> imploded;
    // Imploded only when that is smaller: incompressible geometry stays raw, always readable.
    const bool implode = total > kRawBlockLimit &&
                         GeometryBlockImplode(raw.data(), raw.size(), imploded) &&
                         imploded.size() < raw.size();
    const std::vector<uint8_t>& bytes = implode ? imploded : raw;
    ar << (implode ? kImplodedFlag : kRawFlag) << static_cast<int32_t>(bytes.size());
    ar.Write(bytes.data(), bytes.size());
}

void ZelAssembly::ReadGeometryBlock(CArchive& ar) {
    // The tree read before the block says how much geometry its elements hold (archives of
    // format 4 and below hold less: shorter headers), so the block can hold no more.
    const int64_t total = TreeGeometrySize(*this);
    int32_t flag = 0, count = 0;
    ar >> flag >> count;
    if (count < 0 || (flag == kRawFlag && count > total)) {
        throw CArchiveException(CArchiveException::generic,
                                "geometry block of " + std::to_string(count) + " bytes for " +
                                    std::to_string(total) + " bytes of geometry");
    }
    ar.EnsureRemaining(static_cast<uint64_t>(count));
    // Read over at once: no zeroing first.
    const size_t size = static_cast<size_t>(count);
    std::unique_ptr<uint8_t[]> stored(new uint8_t[size]);
    ZelLargePages::Advise(stored.get(), size);
    ar.Read(stored.get(), size);
    ZelGeometryBuffer buffer{stored.get(), size};
    // A large block is exploded on a thread of its own while the elements read what has
    // arrived; a small one, or one whose thread cannot start, in one piece first.
    std::unique_ptr<GeometryBlockExploder> exploder;
    std::vector<uint8_t> exploded;
    if (flag != kRawFlag && static_cast<uint64_t>(total) >= kThreadedExplodeSize) {
        exploder =
            std::make_unique<GeometryBlockExploder>(stored.get(), size, static_cast<size_t>(total));
        if (exploder->Started()) {
            buffer = {exploder->Data(), static_cast<size_t>(total), exploder.get(), 0};
        } else {
            exploder.reset();
        }
    }
    if (flag != kRawFlag && !exploder) {
        if (!GeometryBlockExplode(stored.get(), size, static_cast<size_t>(total), exploded)) {
            throw CArchiveException(CArchiveException::generic, "geometry block damaged");
        }
        stored.reset();
        buffer = {exploded.data(), exploded.size()};
    }
    size_t offset = 0;
    {
        MarksCleared marks(*this);
        ReadGeometry(buffer, offset);
    }
    const size_t held = exploder ? exploder->Finish() : buffer.size;
    if (offset != held) {
        throw CArchiveException(CArchiveException::generic,
                                "geometry block holds " + std::to_string(held) +
                                    " bytes, the scene reads " + std::to_string(offset));
    }
}
