// The read ahead of the file to open, through the translator the import will use.
#include "viewer/document/TranslatorReadAhead.h"

#include "interfaces/IKalvexReadAhead.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/files/PathParts.h"
#include "platform/text/FileNames.h"
#include "viewer/document/TranslatorCatalog.h"

#include <exception>

IUnknown* StartReadingAhead(const std::string& path) {
    IUnknown* held = nullptr;
    try {
        std::string classIdText;
        if (FindExtension(kx::ExtensionOf(path), &classIdText) != ExtensionLookup::kFound)
            return held;
        kx::ComHolder<IKalvexImport> translator;
        if (CreateTranslator(classIdText, translator.out()) != TranslatorCreation::kCreated)
            return held;
        kx::ComHolder<IKalvexReadAhead> ahead;
        if (translator->QueryInterface(IID_IKalvexReadAhead, ahead.outVoid()) != S_OK || !ahead)
            return held;
        kx::BstrHolder file(kx::BstrFromU16(kx::FileNameToUtf16(path)));
        if (ahead->ReadAhead(file.get()) == S_OK)
            ahead->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&held));
    } catch (const std::exception&) {
        // Nothing started: the import reads the file itself.
    }
    return held;
}
