// Fuzz target: the scene graph's Load over arbitrary archive bytes. Every input either loads or
// ends in the archive's exception with the scene left empty and consistent; a crash, a leak, a
// sanitizer report or a scene left half built is a finding.
#include "scenegraph/server/SceneGraph.h"

#include "scenegraph/fuzz/QuietMessageBoxes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class FuzzSceneGraph : public SceneGraph {
public:
    // After a failed Load: the root alone, id 0, no notes, the counter at 0.
    bool IsEmptyAndConsistent() {
        return m_root->id == RootNodeID && m_root->FirstChild() == 0 && m_notes.IsEmpty() &&
               m_idCounter == 0 && m_index.FindNode(RootNodeID) == m_root;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietMessageBoxes();
    static FuzzSceneGraph sg;
    CMemoryStream stream(std::vector<uint8_t>(data, data + size));
    CArchive ar(&stream, CArchive::load);
    try {
        sg.Load(ar.AsUnknown());
    } catch (const CArchiveException&) {
        if (!sg.IsEmptyAndConsistent()) {
            std::abort();
        }
    }
    // A loaded scene is written back, which walks all of it.
    CMemoryStream out;
    CArchive store(&out, CArchive::store);
    try {
        sg.Save(store.AsUnknown());
    } catch (const CArchiveException&) {
        // A scene whose counts the format cannot carry is refused, not written.
    }
    return 0;
}
