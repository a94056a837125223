/*
 * Serves GetIDsOfNames and Invoke from the MethodInfo table and count that DispatchImpl passes in.
 * Name lookup ignores ASCII case and maps parameter names to their positions in the list. Invoke
 * checks the interface id, the DISPPARAMS, the member and the argument count before the method's
 * own invoker converts the arguments.
 */
#include "platform/com/Dispatch.h"

const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace kx {

namespace {

// Names are matched without regard to case, as automation clients expect; the described
// names are ASCII, so folding ASCII letters is enough.
bool SameName(const OLECHAR* given, const char* described) {
    if (!given)
        return false;
    // Folds through char32_t, so wide OLECHAR values above the ASCII range compare unchanged.
    auto fold = [](char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    size_t i = 0;
    for (; described[i] != 0; ++i) {
        if (given[i] == 0 || fold(given[i]) != fold(static_cast<unsigned char>(described[i])))
            return false;
    }
    // The given name must end here too, so "SetSizeX" does not match "SetSize".
    return given[i] == 0;
}

const MethodInfo* FindById(const MethodInfo* methods, size_t count, DISPID id) {
    for (size_t i = 0; i < count; ++i)
        if (methods[i].id == id)
            return &methods[i];
    return nullptr;
}

} // namespace

HRESULT DispatchGetIDsOfNames(const MethodInfo* methods, size_t count, REFIID riid, LPOLESTR* names,
                              UINT nameCount, DISPID* ids) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || nameCount == 0)
        return E_INVALIDARG;
    // Every slot starts as DISPID_UNKNOWN, so a name that does not match keeps that value in its
    // slot.
    for (UINT i = 0; i < nameCount; ++i)
        ids[i] = DISPID_UNKNOWN;
    const MethodInfo* method = nullptr;
    for (size_t i = 0; i < count && !method; ++i)
        if (SameName(names[0], methods[i].name))
            method = &methods[i];
    if (!method)
        return DISP_E_UNKNOWNNAME;
    ids[0] = method->id;
    HRESULT hr = S_OK;
    // Further names are the method's parameters; each maps to its position in the list.
    for (UINT i = 1; i < nameCount; ++i) {
        for (UINT p = 0; p < method->paramCount; ++p)
            if (SameName(names[i], method->params[p].name))
                ids[i] = static_cast<DISPID>(p);
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchInvoke(const MethodInfo* methods, size_t count, void* object, DISPID id,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!params || (params->cArgs > 0 && !params->rgvarg) ||
        (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    const MethodInfo* method = FindById(methods, count, id);
    if (!method)
        return DISP_E_MEMBERNOTFOUND;
    // Only DISPID_PROPERTYPUT gets past this check, and the next test then refuses any named
    // argument.
    for (UINT i = 0; i < params->cNamedArgs; ++i)
        if (params->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    // Every member is a method: a property put has nothing to reach.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) || params->cNamedArgs > 0)
        return DISP_E_MEMBERNOTFOUND;
    // RetVal parameters are not passed, so GetName(IN id, RETVAL name) expects cArgs == 1.
    UINT passed = 0;
    for (UINT p = 0; p < method->paramCount; ++p)
        if (method->params[p].dir != ParamDir::RetVal)
            ++passed;
    if (params->cArgs != passed)
        return DISP_E_BADPARAMCOUNT;
    // Cleared first, so `*result` is left empty when the call fails.
    if (result)
        VariantInit(result);
    return method->invoke(object, params, result, excepInfo, argErr);
}

} // namespace kx
