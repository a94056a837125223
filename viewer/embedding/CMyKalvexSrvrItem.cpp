// The server item: document stream, extent and picture.
#include "viewer/embedding/CMyKalvexSrvrItem.h"

#include "viewer/core/ViewerState.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/OpeningFit.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PicturePane.h"

#include <QPainter>

#include <algorithm>

void CMyKalvexSrvrItem::Serialize(CArchive& ar) {
    if (!m_bLinked && m_pDocument)
        m_pDocument->Serialize(ar);
}

bool CMyKalvexSrvrItem::OnGetExtent(int aspect, QSize* size) const {
    if (aspect != kAspectContent)
        return false;
    *size = QSize(kExtent, kExtent);
    return true;
}

CMyKalvexView* CMyKalvexSrvrItem::FirstView() const {
    for (CMyKalvexView* view : CMyKalvexView::AllViews())
        if (view->GetDocument() == m_pDocument)
            return view;
    return nullptr;
}

QImage CMyKalvexSrvrItem::DrawOffscreen() {
    CMyKalvexView* view = FirstView();
    const bool withView = view && view->HasContext() && view->width() > 0 && view->height() > 0;
    const qreal ratio = withView ? view->devicePixelRatioF() : 1.0;
    const int side = withView ? std::max(static_cast<int>(view->width() * ratio),
                                         static_cast<int>(view->height() * ratio))
                              : kWindowlessSide;
    OffscreenScope offscreen(side, side, g_bRenderingOffscreen);
    PicturePane pane(m_pDocument);
    pane.TakeAllSharedCamera();
    // The fit an opening asked for would come with the first view's frame; without a view the
    // picture's camera takes it, and the view made later starts from that camera.
    if (!withView && g_bZoomFitPending == 1 && m_pDocument && m_pDocument->m_bBusy == 0) {
        g_bZoomFitPending = 0;
        PicturePane opened(m_pDocument);
        opened.TakeAllSharedCamera();
        const SceneBox fit = opened.ReadSceneBox();
        if (!fit.empty) {
            fit.Centre(opened.Camera().m_dTarget);
            opened.Camera().m_dDistance = ZoomFitDistance(opened.Camera(), fit, fit);
            opened.PublishCamera();
        }
        pane.TakeAllSharedCamera();
    }
    // The views' camera is fitted to their own shape, a wide window's cutting a square picture
    // short: the picture keeps the direction it looks from and fits the scene to its square.
    pane.FitToScene(side, side);
    static const float kPaper[3] = {1, 1, 1};
    QString error;
    return pane.Render(withView ? view->context() : nullptr, side, side, kPaper, &error);
}

bool CMyKalvexSrvrItem::OnDraw(QPainter* painter) {
    painter->setWindow(0, 0, kExtent, kExtent);
    QImage picture;
    try {
        picture = DrawOffscreen();
    } catch (...) {
        // A frame that fails leaves the picture white, as a failed drawing step does.
    }
    painter->fillRect(0, 0, kExtent, kExtent, Qt::white);
    if (picture.isNull())
        return true;
    // The destination keeps the picture's aspect inside the extent; square, it is the extent.
    const float aspect = static_cast<float>(picture.width()) / static_cast<float>(picture.height());
    const QSize destination = aspect < 1 ? QSize(static_cast<int>(aspect * kExtent), kExtent)
                                         : QSize(kExtent, static_cast<int>(kExtent / aspect));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRect(QPoint(0, 0), destination), picture);
    return true;
}

QImage CMyKalvexSrvrItem::Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setViewport(0, 0, width, height);
    OnDraw(&painter);
    return picture;
}
