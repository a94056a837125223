// The translator object's own part: read ahead, Setup's dialog, and the import, which shows
// the progress window unless quiet and runs the reader.
#include "translators/trelix/TrelixParser.h"

#include "platform/com/Bstr.h"
#include "platform/text/FileNames.h"
#include "translators/common/TranslatorModule.h"
#include "translators/trelix/TrelixDialogs.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixReadAhead.h"
#include "translators/trelix/TrelixWorker.h"

#include <exception>
#include <memory>

// Makes the translator object with a snapshot of the stored options, which every later import and
// read ahead of this object uses. An import makes a progress window only when progress is shown.
// It hands that window, or null, to ImportExchangeFile together with the reader program path taken
// from the module's path.
TrelixParser::TrelixParser()
    : TranslatorObject(u"STEP/IGES/STL/OBJ/glTF Files"), m_options(ReadTrelixOptions()) {}

TrelixParser::~TrelixParser() {
    trelix::DropReadAhead(this);
}

HRESULT TrelixParser::QueryInterface(REFIID riid, void** ppv) {
    if (ppv != nullptr && riid == IID_IKalvexReadAhead) {
        *ppv = static_cast<IKalvexReadAhead*>(this);
        AddRef();
        return S_OK;
    }
    return TranslatorObject::QueryInterface(riid, ppv);
}

HRESULT TrelixParser::ImportFile(const std::string& path, ISceneGraph* sceneGraph, LONG* node) {
    std::unique_ptr<TrelixProgressDlg> progress;
    if (ShowsProgress())
        progress = std::make_unique<TrelixProgressDlg>();
    return ImportExchangeFile(path, m_options, trelix::ReaderProgramPath(TranslatorModulePath()),
                              sceneGraph, progress.get(), node);
}

HRESULT TrelixParser::ReadAhead(BSTR path) {
    try {
        // Uses the same options and reader path as ImportFile, so the reader's arguments match and
        // the import takes this read over.
        ReadExchangeFileAhead(kx::FileNameFromUtf16(kx::BstrToU16(path)), m_options,
                              trelix::ReaderProgramPath(TranslatorModulePath()), this);
        return S_OK;
    } catch (const std::exception&) {
        // Not started: the import reads the file itself.
        return E_FAIL;
    }
}

HRESULT TrelixParser::Setup(LONG*) {
    if (CanShowDialogs()) {
        TrelixOptionsDlg dialog;
        // m_options is not read again here; this object keeps the options it was made with.
        dialog.exec();
    }
    return S_OK;
}
