// TrelixParser: the exchange translator's object behind IKalvexImport and IKalvexReadAhead. It
// reads the options once, when it is made, and holds one lock on the module while it lives; a
// read it started ahead and no import took is stopped when it goes.
#pragma once

#include "interfaces/IKalvexImport.h"
#include "interfaces/IKalvexReadAhead.h"
#include "translators/trelix/TrelixOptions.h"

#include <atomic>

constexpr CLSID CLSID_TrelixParser = {
    0x464A61FD, 0x5BF4, 0x438A, {0x8A, 0x93, 0x34, 0x98, 0x26, 0xDF, 0x5A, 0xE4}};
constexpr GUID LIBID_TRELIXLib = {
    0xF900F9A9, 0x5FAC, 0x428C, {0xA9, 0xE4, 0xFB, 0xE9, 0x8B, 0xFF, 0x7C, 0x15}};

class TrelixParser final : public IKalvexImport, public IKalvexReadAhead {
public:
    TrelixParser();
    ~TrelixParser();
    TrelixParser(const TrelixParser&) = delete;
    TrelixParser& operator=(const TrelixParser&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Import(BSTR path, LONG* rootNode, LONG* errCode) override;
    HRESULT SetPointTolerance(FLOAT ptol, LONG* errCode) override;
    HRESULT SetPrecisionFactor(FLOAT precision, LONG* errCode) override;
    HRESULT GetVersion(LONG* version, LONG* errCode) override;
    HRESULT Setup(LONG* errCode) override;
    HRESULT GetDescription(BSTR* desc, LONG* errCode) override;
    HRESULT SetQuietMode(LONG status, LONG* errCode) override;
    HRESULT SetLogDir(BSTR logDir, LONG* errCode) override;

    HRESULT ReadAhead(BSTR path) override;

private:
    std::atomic<ULONG> m_refs{0};
    TrelixOptions m_options;
    LONG m_quiet = 0;
};
