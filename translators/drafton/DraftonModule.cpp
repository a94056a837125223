// What the translator library registers: the class of DraftonParser for .DXF, .DWG and .SAT.
#include "translators/common/TranslatorModule.h"
#include "translators/drafton/DraftonOptions.h"
#include "translators/drafton/DraftonParser.h"

#include <iterator>
#include <new>

namespace {
// Each text becomes a key under Kalvex30.Translators that holds Drafton's class id.
const char* const kExtensions[] = {".DXF", ".DWG", ".SAT"};
} // namespace

const TranslatorDescription& ThisTranslator() {
    // Built on the first call and shared afterwards. createObject uses nothrow new, so a lack of
    // memory gives null, which CreateInstance turns into E_OUTOFMEMORY.
    static const TranslatorDescription kDrafton = {
        CLSID_DraftonParser,
        "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}",
        "DraftonParser.DraftonParser",
        "DraftonParser Class",
        kExtensions,
        std::size(kExtensions),
        LIBID_DRAFTONLib,
        "Drafton 1.0 Type Library",
        [] { WriteDefaultDraftonOptions(); },
        []() -> IUnknown* { return new (std::nothrow) DraftonParser; },
    };
    return kDrafton;
}
