// The translator object's own part: its options, Setup's dialog, and the import, which shows
// the progress window unless quiet and runs the import driver.
#include "translators/drafton/DraftonParser.h"

#include "platform/ui/MessageBox.h"
#include "translators/drafton/ImportDialogs.h"
#include "translators/drafton/ImportDriver.h"

#include <memory>
#include <new>

DraftonParser::DraftonParser()
    : TranslatorObject(u"DWG/DXF/SAT Files"), m_options(ReadDraftonOptions(kOptionTextChars)) {}

HRESULT DraftonParser::ImportFile(const std::string& path, ISceneGraph* sceneGraph, LONG* node) {
    try {
        std::unique_ptr<CImportProgressDlg> progress;
        if (ShowsProgress())
            progress = std::make_unique<CImportProgressDlg>();
        ImportSettings settings;
        settings.precision = m_options.precision;
        settings.unitMeasure = m_options.unitMeasure;
        settings.readAllBlock = m_options.readAllBlock;
        return ImportDrawing(path, settings, m_extents, sceneGraph, progress.get(), node);
    } catch (const std::bad_alloc&) {
        // The one failure the reader cannot say itself: the host shows it as the reason.
        kx::MessageBox("Error loading the drawing: not enough memory to read it", "Drafton",
                       kx::MB_OK);
        return E_FAIL;
    }
}

HRESULT DraftonParser::Setup(LONG*) {
    if (CanShowDialogs()) {
        CImportOptionsDlg dialog;
        dialog.exec();
    }
    return S_OK;
}
