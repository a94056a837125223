// DraftonParser: the translator object behind IKalvexImport. It reads the options once, when
// it is made (a change through Setup counts from the next object on).
#pragma once

#include "translators/common/TranslatorObject.h"
#include "translators/drafton/DraftonOptions.h"
#include "translators/drafton/SceneVectorTaker.h"

constexpr CLSID CLSID_DraftonParser = {
    0xE1755110, 0xB0C5, 0x11D2, {0x8D, 0xDF, 0xBA, 0xFD, 0x3A, 0x00, 0x00, 0x00}};
constexpr GUID LIBID_DRAFTONLib = {
    0xE1755102, 0xB0C5, 0x11D2, {0x8D, 0xDF, 0xBA, 0xFD, 0x3A, 0x00, 0x00, 0x00}};

class DraftonParser final : public TranslatorObject {
public:
    // The options reader's buffer: 499 characters.
    static constexpr size_t kOptionTextChars = 499;

    DraftonParser();

    HRESULT Setup(LONG* errCode) override;

    const DraftonOptions& Options() const { return m_options; }

private:
    HRESULT ImportFile(const std::string& path, ISceneGraph* sceneGraph, LONG* node) override;

    DraftonOptions m_options;
    ZExtents m_extents;
};
