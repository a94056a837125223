// The geometry block that follows the node tree in a saved scene: every element's geometry in
// one run of bytes, stored raw or imploded.
#include "nodes/ZelAssembly.h"

#include "nodes/ZelGeometryBlock.h"

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRawFlag = 0;
constexpr int32_t kImplodedFlag = 1;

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
    std::vector<uint8_t> stored(static_cast<size_t>(count));
    ar.Read(stored.data(), stored.size());
    std::vector<uint8_t> exploded;
    if (flag != kRawFlag &&
        !GeometryBlockExplode(stored.data(), stored.size(), static_cast<size_t>(total), exploded)) {
        throw CArchiveException(CArchiveException::generic, "geometry block damaged");
    }
    std::vector<uint8_t>& geometry = flag != kRawFlag ? exploded : stored;
    ZelGeometryBuffer buffer{geometry.data(), geometry.size()};
    size_t offset = 0;
    {
        MarksCleared marks(*this);
        ReadGeometry(buffer, offset);
    }
    if (offset != geometry.size()) {
        throw CArchiveException(CArchiveException::generic,
                                "geometry block holds " + std::to_string(geometry.size()) +
                                    " bytes, the scene reads " + std::to_string(offset));
    }
}
