// TrelixParser: the exchange translator's object behind IKalvexImport and IKalvexReadAhead. It
// reads the options once, when it is made; a read it started ahead and no import took is
// stopped when it goes.
#pragma once

#include "interfaces/IKalvexReadAhead.h"
#include "translators/common/TranslatorObject.h"
#include "translators/trelix/TrelixOptions.h"

constexpr CLSID CLSID_TrelixParser = {
    0x464A61FD, 0x5BF4, 0x438A, {0x8A, 0x93, 0x34, 0x98, 0x26, 0xDF, 0x5A, 0xE4}};
constexpr GUID LIBID_TRELIXLib = {
    0xF900F9A9, 0x5FAC, 0x428C, {0xA9, 0xE4, 0xFB, 0xE9, 0x8B, 0xFF, 0x7C, 0x15}};

class TrelixParser final : public TranslatorObject, public IKalvexReadAhead {
public:
    TrelixParser();
    ~TrelixParser() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return TranslatorObject::AddRef(); }
    ULONG Release() override { return TranslatorObject::Release(); }

    HRESULT Setup(LONG* errCode) override;
    HRESULT ReadAhead(BSTR path) override;

private:
    HRESULT ImportFile(const std::string& path, ISceneGraph* sceneGraph, LONG* node) override;

    TrelixOptions m_options;
};
