#include "viewer/app/explorer/ExplorerContext.h"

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

QString TreeText(BSTR text) {
    const std::u16string units = kx::BstrToU16(text);
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

std::string TreeTextCp1252(const QString& text) {
    return kx::Utf8ToCp1252(text.toStdString());
}

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(kx::Cp1252ToUtf8(text));
}
