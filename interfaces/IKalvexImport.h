// IKalvexImport: the custom interface every translator plug-in implements.
#pragma once

#include "interfaces/IKalvexImportMethods.h"
#include "platform/com/Dispatch.h"

constexpr IID IID_IKalvexImport = {
    0x1C16A7BF, 0x2906, 0x11D2, {0x8D, 0x30, 0x10, 0xBA, 0x1D, 0x00, 0x00, 0x00}};

struct IKalvexImport : IUnknown {
    KX_DECLARE_PURE_METHODS(KX_IKALVEXIMPORT_METHODS)

protected:
    ~IKalvexImport() = default;
};

KX_DESCRIBE_INTERFACE(IKalvexImport, KX_IKALVEXIMPORT_METHODS)

static_assert(std::size(kx::InterfaceDescription<IKalvexImport>::methods) == 8);
static_assert(kx::IdsInListOrder(kx::InterfaceDescription<IKalvexImport>::methods));
