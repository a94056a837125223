#include "viewer/app/services/ExplorerContext.h"

#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "platform/text/Encoding.h"

CMyKalvexDoc* ActiveDocument() {
    FrameGlue* frame = GetFrameGlue();
    return frame ? frame->GetActiveDocument() : nullptr;
}

ISceneGraph* ActiveSceneGraph() {
    CMyKalvexDoc* doc = ActiveDocument();
    return doc ? doc->GetSceneGraph() : nullptr;
}

void RedrawViews() {
    if (FrameGlue* frame = GetFrameGlue())
        frame->RedrawAllViews();
}

void DocumentChanged() {
    if (CMyKalvexDoc* doc = ActiveDocument())
        doc->SetModifiedFlag();
    RedrawViews();
}

QString TreeText(BSTR text) {
    const std::u16string units = kx::BstrToU16(text);
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}
