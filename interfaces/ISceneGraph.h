// ISceneGraph: the dual interface of Nodara's one SceneGraph object, with its ids, codes and
// the note font record.
//
// The ids are plain constexpr (one copy per translation unit): an inline variable would become
// a process-unique symbol that pins a server library in memory after dlclose.
#pragma once

#include "interfaces/ISceneGraphMethods.h"
#include "interfaces/SceneGraphCodes.h"
#include "platform/com/Dispatch.h"

constexpr IID IID_ISceneGraph = {
    0x2AD66DAE, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x00}};
constexpr CLSID CLSID_SceneGraph = {
    0x2AD66DAF, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x00}};
constexpr GUID LIBID_NODARALib = {
    0x2AD66DA1, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x00}};

// The note font: the fields of a Windows LOGFONT with an 8-bit face name (60 bytes).
struct tagZELLOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};
static_assert(sizeof(tagZELLOGFONT) == 60, "the note font record keeps its 60 bytes");

struct ISceneGraph : IDispatch {
    KX_DECLARE_PURE_METHODS(KX_ISCENEGRAPH_METHODS)

protected:
    ~ISceneGraph() = default;
};

KX_DESCRIBE_INTERFACE(ISceneGraph, KX_ISCENEGRAPH_METHODS)

static_assert(std::size(kx::InterfaceDescription<ISceneGraph>::methods) == 131);
static_assert(kx::IdsInListOrder(kx::InterfaceDescription<ISceneGraph>::methods),
              "vtable order must be dispatch-id order");
