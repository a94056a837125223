// The application's printer and File > Print Setup.
#include "viewer/app/frame/CMyKalvexApp.h"

#include "viewer/app/frame/CMainFrame.h"

#include <QPageSetupDialog>
#include <QPrinter>

// Made on first use at high resolution with the default's orientation. Later calls return that
// same printer, so what Print Setup changes is kept.
QPrinter* CMyKalvexApp::Printer() {
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_pPrinter->setPageOrientation(m_printerDefault.orientation());
    }
    return m_pPrinter.get();
}

void CMyKalvexApp::OnFilePrintSetup() {
    // The dialog edits the shared printer from Printer() directly.
    QPageSetupDialog dialog(Printer(), m_pMainWnd);
    dialog.exec();
}
