// VARIANT: a type code and a 16-byte value, laid out as on Windows, with the handful of
// operations the dispatch layer needs.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/WinTypes.h"

struct IUnknown;
struct IDispatch;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

static_assert(sizeof(VARIANT) == 16, "VARIANT keeps the Windows size");

// Flags of VariantChangeType; accepted and ignored.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;

void VariantInit(VARIANT* v);
// Frees an owned BSTR, releases an owned interface (never what a by-reference value points
// at) and leaves VT_EMPTY. DISP_E_BADVARTYPE for a type it cannot own (arrays, unknown codes).
HRESULT VariantClear(VARIANT* v);
// Deep copy: a new BSTR, an AddRef on interfaces; by-reference values copy the pointer.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts among the integer, floating and boolean types (and copies same-type BSTR and
// interface values). A by-reference source is read through its pointer. Fractions round to
// the nearest integer, halves to even; values out of the target's range give DISP_E_OVERFLOW
// and leave `dest` unchanged; unsupported pairs give DISP_E_TYPEMISMATCH. `dest` may be `src`.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
