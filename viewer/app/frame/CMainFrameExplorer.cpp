// The frame's forwarders into the Model Explorer's pages.
#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/explorer/CViewsTreePage.h"

// Each forwarder here does nothing while its page pointer is still null, so a call the document
// makes before the explorer's pages exist is dropped, not kept for later.
void CMainFrame::ResetViewsTree() {
    if (m_pageViews)
        m_pageViews->ResetTree();
}

void CMainFrame::AddStoredView(FKalvexSavedView* view) {
    if (m_pageViews)
        m_pageViews->AddStoredViewItem(view);
}

void CMainFrame::ResetModelTree() {
    if (m_pageModel)
        m_pageModel->ResetTree();
}

// Unlike the other model forwarders, a full rebuild also waits until m_bExplorerReady is nonzero;
// a refresh asked for before then is skipped, while single items are still added and removed.
void CMainFrame::RefreshModelTree() {
    if (m_bExplorerReady && m_pageModel)
        m_pageModel->RebuildTree();
}

void CMainFrame::AddModelNode(int nodeId) {
    if (m_pageModel)
        m_pageModel->AddNodeItem(nodeId);
}

void CMainFrame::SelectModelNode(int nodeId) {
    if (m_pageModel)
        m_pageModel->SelectNodeItem(nodeId);
}

void CMainFrame::RemoveModelNode(int nodeId) {
    if (m_pageModel)
        m_pageModel->RemoveNodeItem(nodeId);
}

void CMainFrame::AddNote(int noteId) {
    if (m_pageModel)
        m_pageModel->AddNoteItem(noteId);
}

void CMainFrame::UpdateNote(int noteId, const std::string& label) {
    if (m_pageModel)
        m_pageModel->UpdateNoteItem(noteId, label);
}

void CMainFrame::RemoveNote(int noteId) {
    if (m_pageModel)
        m_pageModel->RemoveNoteItem(noteId);
}

void CMainFrame::RemoveAllNotes() {
    if (m_pageModel)
        m_pageModel->RemoveAllNoteItems();
}

// A dimension goes to the page as the object itself, but RemoveDimension names it only by its
// number.
void CMainFrame::AddDimension(FKalvexDimension* dimension) {
    if (m_pageModel)
        m_pageModel->AddDimensionItem(dimension);
}

void CMainFrame::RemoveDimension(int number) {
    if (m_pageModel)
        m_pageModel->RemoveDimensionItem(number);
}

void CMainFrame::RemoveAllDimensions() {
    if (m_pageModel)
        m_pageModel->RemoveAllDimensionItems();
}

// The node list and the x, y position pass through unchanged.
void CMainFrame::ShowTransparencyDialog(const std::vector<int>& nodeIds, int x, int y) {
    if (m_pageModel)
        m_pageModel->ShowTransparencyDialog(nodeIds, x, y);
}
