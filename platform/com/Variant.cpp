/*
 * Implements VARIANT initialisation, clearing, copying and type conversion. A plain VT_BSTR owns
 * its string and a plain VT_UNKNOWN or VT_DISPATCH owns a reference; VariantClear releases these,
 * VariantCopy duplicates them, and by-reference values own nothing. VariantChangeType first reads
 * through any reference with Dereference into a borrowed VARIANT. It then either copies same-type
 * strings and interfaces with VariantCopy, or reads a Number with ReadNumber and writes the target
 * type with ConvertNumber, which range-checks integer targets through ToInteger. Each result is
 * built aside and written to `dest` only after `dest` has been cleared.
 */
#include "platform/com/Variant.h"

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool IsScalar(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_ERROR:
    case VT_CY:
    case VT_DATE:
        return true;
    default:
        return false;
    }
}

// Codes that VariantClear and VariantCopy accept as a plain value, before each of them removes
// VT_RECORD and VT_VARIANT again (and VariantCopy also VT_DECIMAL).
bool IsKnownBase(VARTYPE vt) {
    return vt == VT_EMPTY || vt == VT_NULL || IsScalar(vt) || vt == VT_BSTR || vt == VT_DISPATCH ||
           vt == VT_UNKNOWN || vt == VT_VARIANT || vt == VT_DECIMAL || vt == VT_RECORD;
}

// A number read from a VARIANT: integers exactly, floating values as double.
struct Number {
    bool isFloat;
    int64_t i;
    double d;
};

bool ReadNumber(const VARIANT& v, Number* n) {
    n->isFloat = false;
    n->d = 0;
    switch (v.vt) {
    case VT_EMPTY:
        n->i = 0;
        return true;
    case VT_I1:
        // cVal is char, which may be unsigned; going through int8_t keeps 0xFF as -1.
        n->i = static_cast<int8_t>(v.cVal);
        return true;
    case VT_I2:
        n->i = v.iVal;
        return true;
    case VT_I4:
        n->i = v.lVal;
        return true;
    case VT_INT:
        n->i = v.intVal;
        return true;
    case VT_I8:
        n->i = v.llVal;
        return true;
    case VT_UI1:
        n->i = v.bVal;
        return true;
    case VT_UI2:
        n->i = v.uiVal;
        return true;
    case VT_UI4:
        n->i = v.ulVal;
        return true;
    case VT_UINT:
        n->i = v.uintVal;
        return true;
    case VT_BOOL:
        // A nonzero boolVal reads as -1, so true converts to -1 in any signed target and overflows
        // any unsigned one.
        n->i = v.boolVal ? -1 : 0;
        return true;
    case VT_R4:
        n->isFloat = true;
        n->d = v.fltVal;
        return true;
    case VT_R8:
        n->isFloat = true;
        n->d = v.dblVal;
        return true;
    // Other codes, VT_UI8, VT_NULL and VT_BSTR among them, give false, and VariantChangeType then
    // answers DISP_E_TYPEMISMATCH.
    default:
        return false;
    }
}

// The integer value of `n` within [lo, hi]; floating values round half to even.
bool ToInteger(const Number& n, int64_t lo, int64_t hi, int64_t* out) {
    if (!n.isFloat) {
        if (n.i < lo || n.i > hi)
            return false;
        *out = n.i;
        return true;
    }
    if (!std::isfinite(n.d))
        return false;
    // Halves go to the even neighbour, whatever the floating-point rounding mode is.
    double r = std::round(n.d);
    // For 2.5, round gives 3, the fraction is exactly 0.5 and 3 is odd, so r becomes 2; for -2.5,
    // round gives -3, fmod gives -1 and r becomes -2; 3.5 rounds to 4 and stays.
    if (std::fabs(n.d - std::trunc(n.d)) == 0.5 && std::fmod(r, 2.0) != 0.0)
        r -= std::copysign(1.0, n.d);
    // The range is checked after rounding, so 127.4 fits VT_I1 as 127, while 127.5 rounds to the
    // even 128 and overflows.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return false;
    *out = static_cast<int64_t>(r);
    return true;
}

HRESULT ConvertNumber(const Number& n, VARTYPE vt, VARIANT* out) {
    int64_t i = 0;
    switch (vt) {
    case VT_I1:
        if (!ToInteger(n, INT8_MIN, INT8_MAX, &i))
            return DISP_E_OVERFLOW;
        out->cVal = static_cast<char>(i);
        break;
    case VT_I2:
        if (!ToInteger(n, INT16_MIN, INT16_MAX, &i))
            return DISP_E_OVERFLOW;
        out->iVal = static_cast<SHORT>(i);
        break;
    case VT_I4:
    case VT_INT:
        if (!ToInteger(n, INT32_MIN, INT32_MAX, &i))
            return DISP_E_OVERFLOW;
        out->lVal = static_cast<LONG>(i);
        break;
    case VT_UI1:
        if (!ToInteger(n, 0, UINT8_MAX, &i))
            return DISP_E_OVERFLOW;
        out->bVal = static_cast<BYTE>(i);
        break;
    case VT_UI2:
        if (!ToInteger(n, 0, UINT16_MAX, &i))
            return DISP_E_OVERFLOW;
        out->uiVal = static_cast<USHORT>(i);
        break;
    case VT_UI4:
    case VT_UINT:
        if (!ToInteger(n, 0, UINT32_MAX, &i))
            return DISP_E_OVERFLOW;
        out->ulVal = static_cast<ULONG>(i);
        break;
    case VT_I8:
        // The double range check of ToInteger cannot bound int64 exactly; 2^63 is excluded here.
        if (n.isFloat && std::isfinite(n.d) && std::fabs(n.d) >= 9223372036854775808.0)
            return DISP_E_OVERFLOW;
        if (!ToInteger(n, INT64_MIN, INT64_MAX, &i))
            return DISP_E_OVERFLOW;
        out->llVal = i;
        break;
    case VT_R4: {
        // Integers go through double here, so an int64 beyond 2^53 may lose low digits; only a
        // finite magnitude above FLT_MAX overflows (1e39, say), while infinities and NaN pass
        // through.
        double d = n.isFloat ? n.d : static_cast<double>(n.i);
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out->fltVal = static_cast<FLOAT>(d);
        break;
    }
    case VT_R8:
        out->dblVal = n.isFloat ? n.d : static_cast<double>(n.i);
        break;
    case VT_BOOL:
        // Any nonzero value, fractions and NaN included, becomes VARIANT_TRUE.
        out->boolVal = (n.isFloat ? n.d != 0.0 : n.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        // An unsupported target, VT_UI8 among them, returns before `out` is written.
        return DISP_E_TYPEMISMATCH;
    }
    out->vt = vt;
    return S_OK;
}

// The value a by-reference VARIANT points at, as a plain (non-owning) VARIANT.
HRESULT Dereference(const VARIANT& src, VARIANT* out) {
    // `out` starts as VT_EMPTY so every failure return leaves it defined; on success it borrows
    // src's pointers and must not be cleared by the caller.
    VariantInit(out);
    VARTYPE base = src.vt & ~VT_BYREF;
    if (!(src.vt & VT_BYREF)) {
        *out = src;
        return S_OK;
    }
    if (!src.byref || (base & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    switch (base) {
    case VT_VARIANT:
        // One level only: a variant holding a reference to a variant is not followed further.
        if (src.pvarVal->vt == (VT_BYREF | VT_VARIANT))
            return DISP_E_TYPEMISMATCH;
        // The pointed-to VARIANT may itself be a by-reference scalar, so VT_BYREF|VT_VARIANT
        // pointing at VT_BYREF|VT_I4 still reaches the LONG.
        return Dereference(*src.pvarVal, out);
    case VT_I1:
        out->cVal = *src.pcVal;
        break;
    case VT_I2:
        out->iVal = *src.piVal;
        break;
    case VT_I4:
        out->lVal = *src.plVal;
        break;
    case VT_INT:
        out->intVal = *src.pintVal;
        break;
    case VT_I8:
        out->llVal = *src.pllVal;
        break;
    case VT_UI1:
        out->bVal = *src.pbVal;
        break;
    case VT_UI2:
        out->uiVal = *src.puiVal;
        break;
    case VT_UI4:
        out->ulVal = *src.pulVal;
        break;
    case VT_UINT:
        out->uintVal = *src.puintVal;
        break;
    case VT_UI8:
        out->ullVal = *src.pullVal;
        break;
    case VT_R4:
        out->fltVal = *src.pfltVal;
        break;
    case VT_R8:
        out->dblVal = *src.pdblVal;
        break;
    case VT_BOOL:
        out->boolVal = *src.pboolVal;
        break;
    case VT_ERROR:
        out->scode = *src.pscode;
        break;
    case VT_BSTR:
        // The BSTR and interface pointers are borrowed, with no copy and no AddRef;
        // VariantChangeType makes its own copy through VariantCopy.
        out->bstrVal = *src.pbstrVal;
        break;
    case VT_UNKNOWN:
        out->punkVal = *src.ppunkVal;
        break;
    case VT_DISPATCH:
        out->pdispVal = *src.ppdispVal;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out->vt = base;
    return S_OK;
}

} // namespace

void VariantInit(VARIANT* v) {
    if (v)
        std::memset(static_cast<void*>(v), 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // A by-reference value owns nothing, so it is only reset.
    if (!(v->vt & VT_BYREF)) {
        // Failing here returns before VariantInit, so a bad type leaves `v` as it was.
        if ((v->vt & VT_ARRAY) || !IsKnownBase(v->vt) || v->vt == VT_RECORD || v->vt == VT_VARIANT)
            return DISP_E_BADVARTYPE;
        if (v->vt == VT_BSTR)
            SysFreeString(v->bstrVal);
        else if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
            if (v->punkVal)
                v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    // The copy is built before `dest` is cleared, so an allocation failure leaves `dest` as it
    // was.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if ((src->vt & VT_ARRAY) || !IsKnownBase(src->vt) || src->vt == VT_RECORD ||
            src->vt == VT_VARIANT || src->vt == VT_DECIMAL)
            return DISP_E_BADVARTYPE;
        if (src->vt == VT_BSTR && src->bstrVal) {
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                 SysStringByteLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        }
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // Only a string this call allocated is freed: a null BSTR or a by-reference copy shares
        // src's pointer.
        if (copy.vt == VT_BSTR && copy.bstrVal != src->bstrVal)
            SysFreeString(copy.bstrVal);
        return hr;
    }
    // The AddRef waits until `dest` is cleared, so no failed path leaves an extra reference; a
    // by-reference interface is not counted, because copy.vt then carries VT_BYREF.
    if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal)
        copy.punkVal->AddRef();
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT value;
    HRESULT hr = Dereference(*src, &value);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    // A same-type BSTR or interface goes through VariantCopy, so `result` owns its own string or
    // reference, independent of `src`.
    if (value.vt == vt && (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)) {
        hr = VariantCopy(&result, &value);
    } else if (vt == VT_UNKNOWN && value.vt == VT_DISPATCH) {
        result.vt = VT_UNKNOWN;
        // The dispatch pointer is stored as the unknown pointer and counted once for `result`.
        result.punkVal = value.pdispVal;
        if (result.punkVal)
            result.punkVal->AddRef();
    } else if (vt == VT_EMPTY) {
        hr = value.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    } else {
        Number n;
        if (!ReadNumber(value, &n))
            return DISP_E_TYPEMISMATCH;
        hr = ConvertNumber(n, vt, &result);
    }
    // Every failure up to here returns before `dest` is cleared, so `dest` keeps its old value.
    if (FAILED(hr))
        return hr;
    // The source may be `dest`: clearing it after the conversion keeps what was read valid.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}
