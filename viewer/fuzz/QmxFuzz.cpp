// The document reader on arbitrary bytes: a replacing read, then a merging read of the same
// bytes into the document it left, around the empty-scene stand-in. Every failure must be a
// clean archive error that leaves the document consistent and not busy.
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/CMyKalvexDocBinding.h"
#include "viewer/tests/StubSceneGraph.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetViewerState();
    // The document gets the stand-in scene, not the process's scene graph.
    static const bool unbound =
        (SetSceneGraphBinder([]() -> ISceneGraph* { return nullptr; }), true);
    (void)unbound;
    StubSceneGraph scene;
    CMyKalvexDoc doc;
    doc.m_pSceneGraph = &scene;
    const std::vector<uint8_t> bytes(data, data + size);
    for (int merge = 0; merge <= 1; ++merge) {
        doc.m_bMerge = merge;
        CMemoryStream stream(bytes);
        try {
            CArchive ar(&stream, CArchive::load);
            doc.Serialize(ar);
        } catch (const CArchiveException&) {
            if (doc.m_bBusy != 0)
                std::abort();
        }
        // Whatever was read is a usable document: its numbers, boxes and labels.
        for (auto* cell = doc.m_graphObjList.m_pHead; cell; cell = cell->m_pNext)
            cell->m_pObject->GetBoundBox();
        doc.m_graphObjList.FindDimension(1);
    }
    return 0;
}
