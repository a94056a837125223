// What the translator library registers: the class of TrelixParser, one extension subkey per
// extension the readers take.
#include "translators/common/TranslatorModule.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixOptions.h"
#include "translators/trelix/TrelixParser.h"

#include <new>

const TranslatorDescription& ThisTranslator() {
    static const TranslatorDescription kTrelix = {
        CLSID_TrelixParser,
        "{464A61FD-5BF4-438A-8A93-349826DF5AE4}",
        "TrelixParser.TrelixParser",
        "TrelixParser Class",
        kTrelixExtensions,
        static_cast<size_t>(kTrelixExtensionCount),
        LIBID_TRELIXLib,
        "Trelix 1.0 Type Library",
        [] { WriteDefaultTrelixOptions(); },
        []() -> IUnknown* { return static_cast<IKalvexImport*>(new (std::nothrow) TrelixParser); },
    };
    return kTrelix;
}
