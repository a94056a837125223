// IDispatch and the machinery that serves it from one description of an interface.
//
// An interface is described once, as an X-macro list of its methods in dispatch-id order:
//
//   #define KX_IFOO_METHODS(M)
//       M(1, SetSize, (IN, LONG, size), (OUT, LONG*, errCode))
//       M(2, GetName, (IN, LONG, id), (RETVAL, BSTR*, name))
//
// Each parameter is (direction, C++ type, name) with the directions IN, OUT, INOUT and RETVAL.
// From that list KX_DECLARE_PURE_METHODS makes the pure virtual methods of the interface (so the
// vtable order is the list order), KX_DESCRIBE_INTERFACE makes the table that GetIDsOfNames and
// Invoke work from, and KX_DECLARE_NOTIMPL_METHODS makes overriding bodies that answer E_NOTIMPL
// (put those in a base class and override the methods that are done in a class derived from it).
//
// Invoke follows the type-library rules of the Windows automation layer:
// - arguments come in DISPPARAMS in reverse order; a RETVAL parameter is not passed but
//   returned in `*result`; named arguments are refused;
// - a by-value number is coerced from any numeric or boolean VARIANT (also by reference);
//   BSTR takes VT_BSTR (null reads as empty) or VT_EMPTY; IUnknown* takes VT_UNKNOWN,
//   VT_DISPATCH or VT_EMPTY;
// - a pointer parameter (out, in-out, or an in array such as FLOAT* points) takes exactly
//   VT_BYREF with the pointee's type and passes the pointer through;
// - record types, records by pointer and pointers to pointers cannot travel in a VARIANT
//   here: such a call answers DISP_E_BADVARTYPE with the argument's index;
// - a method that fails makes Invoke answer DISP_E_EXCEPTION with the method's HRESULT in
//   EXCEPINFO::scode; its out-parameters have been written as the method left them.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

extern const IID IID_IDispatch;
extern const IID IID_NULL;

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

struct DISPPARAMS {
    VARIANT* rgvarg; // the arguments, last first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Type information is not offered; the name only keeps the IDispatch signatures.
struct ITypeInfo : IUnknown {
protected:
    ~ITypeInfo() = default;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// Counting and iteration over macro arguments (up to 20), used to expand interface
// descriptions; zero arguments are allowed.
#define KX_PP_CAT(a, b) KX_PP_CAT_(a, b)
#define KX_PP_CAT_(a, b) a##b
#define KX_PP_NARGS(...)                                                                           \
    KX_PP_NARGS_(__VA_ARGS__ __VA_OPT__(, ) 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7,   \
                 6, 5, 4, 3, 2, 1, 0)
#define KX_PP_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17,   \
                     _18, _19, _20, N, ...)                                                        \
    N
// m(x) for each argument, nothing between.
#define KX_PP_FOR_EACH(m, ...)                                                                     \
    KX_PP_CAT(KX_PP_FE_, KX_PP_NARGS(__VA_ARGS__))(m __VA_OPT__(, ) __VA_ARGS__)
// m(x) for each argument, separated by commas.
#define KX_PP_FOR_EACH_COMMA(m, ...)                                                               \
    KX_PP_CAT(KX_PP_FEC_, KX_PP_NARGS(__VA_ARGS__))(m __VA_OPT__(, ) __VA_ARGS__)
#define KX_PP_FE_0(m)
#define KX_PP_FE_1(m, x) m(x)
#define KX_PP_FE_2(m, x, ...) m(x) KX_PP_FE_1(m, __VA_ARGS__)
#define KX_PP_FE_3(m, x, ...) m(x) KX_PP_FE_2(m, __VA_ARGS__)
#define KX_PP_FE_4(m, x, ...) m(x) KX_PP_FE_3(m, __VA_ARGS__)
#define KX_PP_FE_5(m, x, ...) m(x) KX_PP_FE_4(m, __VA_ARGS__)
#define KX_PP_FE_6(m, x, ...) m(x) KX_PP_FE_5(m, __VA_ARGS__)
#define KX_PP_FE_7(m, x, ...) m(x) KX_PP_FE_6(m, __VA_ARGS__)
#define KX_PP_FE_8(m, x, ...) m(x) KX_PP_FE_7(m, __VA_ARGS__)
#define KX_PP_FE_9(m, x, ...) m(x) KX_PP_FE_8(m, __VA_ARGS__)
#define KX_PP_FE_10(m, x, ...) m(x) KX_PP_FE_9(m, __VA_ARGS__)
#define KX_PP_FE_11(m, x, ...) m(x) KX_PP_FE_10(m, __VA_ARGS__)
#define KX_PP_FE_12(m, x, ...) m(x) KX_PP_FE_11(m, __VA_ARGS__)
#define KX_PP_FE_13(m, x, ...) m(x) KX_PP_FE_12(m, __VA_ARGS__)
#define KX_PP_FE_14(m, x, ...) m(x) KX_PP_FE_13(m, __VA_ARGS__)
#define KX_PP_FE_15(m, x, ...) m(x) KX_PP_FE_14(m, __VA_ARGS__)
#define KX_PP_FE_16(m, x, ...) m(x) KX_PP_FE_15(m, __VA_ARGS__)
#define KX_PP_FE_17(m, x, ...) m(x) KX_PP_FE_16(m, __VA_ARGS__)
#define KX_PP_FE_18(m, x, ...) m(x) KX_PP_FE_17(m, __VA_ARGS__)
#define KX_PP_FE_19(m, x, ...) m(x) KX_PP_FE_18(m, __VA_ARGS__)
#define KX_PP_FE_20(m, x, ...) m(x) KX_PP_FE_19(m, __VA_ARGS__)
#define KX_PP_FEC_0(m)
#define KX_PP_FEC_1(m, x) m(x)
#define KX_PP_FEC_2(m, x, ...) m(x), KX_PP_FEC_1(m, __VA_ARGS__)
#define KX_PP_FEC_3(m, x, ...) m(x), KX_PP_FEC_2(m, __VA_ARGS__)
#define KX_PP_FEC_4(m, x, ...) m(x), KX_PP_FEC_3(m, __VA_ARGS__)
#define KX_PP_FEC_5(m, x, ...) m(x), KX_PP_FEC_4(m, __VA_ARGS__)
#define KX_PP_FEC_6(m, x, ...) m(x), KX_PP_FEC_5(m, __VA_ARGS__)
#define KX_PP_FEC_7(m, x, ...) m(x), KX_PP_FEC_6(m, __VA_ARGS__)
#define KX_PP_FEC_8(m, x, ...) m(x), KX_PP_FEC_7(m, __VA_ARGS__)
#define KX_PP_FEC_9(m, x, ...) m(x), KX_PP_FEC_8(m, __VA_ARGS__)
#define KX_PP_FEC_10(m, x, ...) m(x), KX_PP_FEC_9(m, __VA_ARGS__)
#define KX_PP_FEC_11(m, x, ...) m(x), KX_PP_FEC_10(m, __VA_ARGS__)
#define KX_PP_FEC_12(m, x, ...) m(x), KX_PP_FEC_11(m, __VA_ARGS__)
#define KX_PP_FEC_13(m, x, ...) m(x), KX_PP_FEC_12(m, __VA_ARGS__)
#define KX_PP_FEC_14(m, x, ...) m(x), KX_PP_FEC_13(m, __VA_ARGS__)
#define KX_PP_FEC_15(m, x, ...) m(x), KX_PP_FEC_14(m, __VA_ARGS__)
#define KX_PP_FEC_16(m, x, ...) m(x), KX_PP_FEC_15(m, __VA_ARGS__)
#define KX_PP_FEC_17(m, x, ...) m(x), KX_PP_FEC_16(m, __VA_ARGS__)
#define KX_PP_FEC_18(m, x, ...) m(x), KX_PP_FEC_17(m, __VA_ARGS__)
#define KX_PP_FEC_19(m, x, ...) m(x), KX_PP_FEC_18(m, __VA_ARGS__)
#define KX_PP_FEC_20(m, x, ...) m(x), KX_PP_FEC_19(m, __VA_ARGS__)

namespace kx {

enum class ParamDir { In, Out, InOut, RetVal };

struct ParamInfo {
    const char* name;
    ParamDir dir;
    VARTYPE vt; // the VARIANT type Invoke expects; VT_RECORD / VT_PTR mark the unreachable
};

// Converts the DISPPARAMS (already checked for count and named arguments) and calls the method.
using DispatchInvokeFn = HRESULT (*)(void* object, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr);

struct MethodInfo {
    DISPID id;
    const char* name;
    const ParamInfo* params;
    UINT paramCount;
    DispatchInvokeFn invoke;
};

// Specialised for each described interface by KX_DESCRIBE_INTERFACE: `name`, `methods`.
template <class I> struct InterfaceDescription;

// True when the ids run 1, 2, 3 ... in list order, so that vtable order is dispatch-id order.
template <size_t N> constexpr bool IdsInListOrder(const MethodInfo (&methods)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (methods[i].id != static_cast<DISPID>(i + 1))
            return false;
    return true;
}

// The table-driven halves of IDispatch, shared by every DispatchImpl.
HRESULT DispatchGetIDsOfNames(const MethodInfo* methods, size_t count, REFIID riid, LPOLESTR* names,
                              UINT nameCount, DISPID* ids);
HRESULT DispatchInvoke(const MethodInfo* methods, size_t count, void* object, DISPID id,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr);

namespace dispatch_detail {

template <class T>
constexpr bool IsScalar =
    std::is_same_v<T, LONG> || std::is_same_v<T, SHORT> || std::is_same_v<T, FLOAT> ||
    std::is_same_v<T, DOUBLE> || std::is_same_v<T, ULONG> || std::is_same_v<T, BYTE>;

template <class T> constexpr VARTYPE ScalarType() {
    if constexpr (std::is_same_v<T, LONG>)
        return VT_I4;
    else if constexpr (std::is_same_v<T, SHORT>)
        return VT_I2;
    else if constexpr (std::is_same_v<T, FLOAT>)
        return VT_R4;
    else if constexpr (std::is_same_v<T, DOUBLE>)
        return VT_R8;
    else if constexpr (std::is_same_v<T, ULONG>)
        return VT_UI4;
    else
        return VT_UI1;
}

template <class T> T& Field(VARIANT& v) {
    if constexpr (std::is_same_v<T, LONG>)
        return v.lVal;
    else if constexpr (std::is_same_v<T, SHORT>)
        return v.iVal;
    else if constexpr (std::is_same_v<T, FLOAT>)
        return v.fltVal;
    else if constexpr (std::is_same_v<T, DOUBLE>)
        return v.dblVal;
    else if constexpr (std::is_same_v<T, ULONG>)
        return v.ulVal;
    else if constexpr (std::is_same_v<T, BYTE>)
        return v.bVal;
    else
        return v.bstrVal;
}

// A value or pointer a VARIANT can carry by reference: the numbers and BSTR.
template <class T> constexpr bool IsReferable = IsScalar<T> || std::is_same_v<T, BSTR>;

} // namespace dispatch_detail

template <class T> constexpr VARTYPE VarTypeOf() {
    using namespace dispatch_detail;
    if constexpr (IsScalar<T>)
        return ScalarType<T>();
    else if constexpr (std::is_same_v<T, BSTR>)
        return VT_BSTR;
    else if constexpr (std::is_same_v<T, IUnknown*>)
        return VT_UNKNOWN;
    else if constexpr (std::is_same_v<T, IDispatch*>)
        return VT_DISPATCH;
    else if constexpr (std::is_pointer_v<T> && IsReferable<std::remove_pointer_t<T>>)
        return VT_BYREF | VarTypeOf<std::remove_pointer_t<T>>();
    else if constexpr (std::is_class_v<T>)
        return VT_RECORD;
    else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>)
        return VT_BYREF | VT_RECORD;
    else
        return VT_PTR;
}

namespace dispatch_detail {

// One argument on its way from a VARIANT to the C++ call: Load checks and converts, Value
// gives what the method receives, Store hands a RETVAL result back.
template <class T, ParamDir D, class = void> struct ArgSlot {
    // What a VARIANT cannot carry here (records, pointers to pointers).
    HRESULT Load(VARIANT*) { return DISP_E_BADVARTYPE; }
    T Value() { return T{}; }
    void Store(VARIANT*) {}
};

inline const VARIANT* SkipVariantRef(const VARIANT* v) {
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        return v->pvarVal;
    return v;
}

template <class T> struct ArgSlot<T, ParamDir::In, std::enable_if_t<IsScalar<T>>> {
    T value{};
    HRESULT Load(VARIANT* v) {
        VARIANT converted;
        VariantInit(&converted);
        HRESULT hr = VariantChangeType(&converted, v, 0, VarTypeOf<T>());
        if (SUCCEEDED(hr))
            value = Field<T>(converted);
        return hr;
    }
    T Value() { return value; }
    void Store(VARIANT*) {}
};

template <> struct ArgSlot<BSTR, ParamDir::In> {
    BSTR value = nullptr; // borrowed from the caller
    HRESULT Load(VARIANT* arg) {
        const VARIANT* v = SkipVariantRef(arg);
        if (v->vt == VT_BSTR)
            value = v->bstrVal;
        else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal)
            value = *v->pbstrVal;
        else if (v->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    BSTR Value() { return value; }
    void Store(VARIANT*) {}
};

template <> struct ArgSlot<IUnknown*, ParamDir::In> {
    IUnknown* value = nullptr; // borrowed from the caller
    HRESULT Load(VARIANT* arg) {
        const VARIANT* v = SkipVariantRef(arg);
        if (v->vt == VT_UNKNOWN)
            value = v->punkVal;
        else if (v->vt == VT_DISPATCH)
            value = v->pdispVal;
        else if (v->vt == (VT_BYREF | VT_UNKNOWN) && v->ppunkVal)
            value = *v->ppunkVal;
        else if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal)
            value = *v->ppdispVal;
        else if (v->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    IUnknown* Value() { return value; }
    void Store(VARIANT*) {}
};

// Out, in-out and in-array pointers: the caller's storage is used as it is.
template <class T, ParamDir D>
struct ArgSlot<T*, D, std::enable_if_t<IsReferable<T> && D != ParamDir::RetVal>> {
    T* value = nullptr;
    HRESULT Load(VARIANT* v) {
        constexpr VARTYPE want = VT_BYREF | VarTypeOf<T>();
        // VT_INT and VT_UINT are the same 32-bit storage as LONG and ULONG.
        constexpr VARTYPE alias = std::is_same_v<T, LONG>    ? (VT_BYREF | VT_INT)
                                  : std::is_same_v<T, ULONG> ? (VT_BYREF | VT_UINT)
                                                             : want;
        if (v->vt != want && v->vt != alias)
            return DISP_E_TYPEMISMATCH;
        value = static_cast<T*>(v->byref);
        return S_OK;
    }
    T* Value() { return value; }
    void Store(VARIANT*) {}
};

// The return value: kept here during the call, then moved into `*result`.
template <class T> struct ArgSlot<T*, ParamDir::RetVal, std::enable_if_t<IsReferable<T>>> {
    T value{};
    ArgSlot() = default;
    ArgSlot(const ArgSlot&) = delete;
    ArgSlot& operator=(const ArgSlot&) = delete;
    ~ArgSlot() {
        if constexpr (std::is_same_v<T, BSTR>)
            SysFreeString(value);
    }
    HRESULT Load(VARIANT*) { return S_OK; }
    T* Value() { return &value; }
    void Store(VARIANT* result) {
        if (!result)
            return;
        VariantInit(result);
        result->vt = VarTypeOf<T>();
        Field<T>(*result) = value;
        value = T{};
    }
};

template <ParamDir... D, class C, class... P, size_t... I>
HRESULT InvokeWith(HRESULT (C::*method)(P...), C* object, [[maybe_unused]] DISPPARAMS* params,
                   [[maybe_unused]] VARIANT* result, EXCEPINFO* excepInfo,
                   [[maybe_unused]] UINT* argErr, std::index_sequence<I...>) {
    static_assert(sizeof...(D) == sizeof...(P), "one direction per parameter");
    [[maybe_unused]] std::tuple<ArgSlot<P, D>...> slots;
    [[maybe_unused]] UINT position = 0;
    HRESULT hr = S_OK;
    // Left to right through the parameters; the first failure stops and names its argument.
    [[maybe_unused]] auto load = [&](auto& slot, ParamDir dir) {
        if (dir == ParamDir::RetVal)
            return slot.Load(nullptr);
        UINT index = params->cArgs - 1 - position++;
        HRESULT r = slot.Load(&params->rgvarg[index]);
        if (FAILED(r) && argErr)
            *argErr = index;
        return r;
    };
    (void)((hr = load(std::get<I>(slots), D), SUCCEEDED(hr)) && ...);
    if (FAILED(hr))
        return hr;
    hr = (object->*method)(std::get<I>(slots).Value()...);
    if (FAILED(hr)) {
        if (excepInfo) {
            std::memset(static_cast<void*>(excepInfo), 0, sizeof *excepInfo);
            excepInfo->scode = hr;
        }
        return DISP_E_EXCEPTION;
    }
    (std::get<I>(slots).Store(result), ...);
    return hr;
}

} // namespace dispatch_detail

// The invoker of one described method: `Method` is &Interface::Name, `D` its directions.
template <auto Method, ParamDir... D>
HRESULT Invoke(void* object, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
               UINT* argErr) {
    return []<class C, class... P>(HRESULT (C::*method)(P...), void* obj, DISPPARAMS* dp,
                                   VARIANT* res, EXCEPINFO* ei, UINT* ae) {
        return dispatch_detail::InvokeWith<D...>(method, static_cast<C*>(obj), dp, res, ei, ae,
                                                 std::index_sequence_for<P...>{});
    }(Method, object, params, result, excepInfo, argErr);
}

// IDispatch for an interface described with KX_DESCRIBE_INTERFACE. The deriving class supplies
// IUnknown and the interface's own methods.
template <class I> class DispatchImpl : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        using D = InterfaceDescription<I>;
        return DispatchGetIDsOfNames(D::methods, std::size(D::methods), riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        using D = InterfaceDescription<I>;
        return DispatchInvoke(D::methods, std::size(D::methods), static_cast<I*>(this), id, riid,
                              flags, params, result, excepInfo, argErr);
    }

protected:
    ~DispatchImpl() = default;
};

} // namespace kx

// The fields of one parameter (dir, type, name).
#define KX_DISPATCH_PARAM_DECL(p) KX_DISPATCH_PARAM_DECL_ p
#define KX_DISPATCH_PARAM_DECL_(dir, type, name) type name
#define KX_DISPATCH_PARAM_TYPE(p) KX_DISPATCH_PARAM_TYPE_ p
#define KX_DISPATCH_PARAM_TYPE_(dir, type, name) type
#define KX_DISPATCH_PARAM_DIR(p) KX_DISPATCH_PARAM_DIR_ p
#define KX_DISPATCH_PARAM_DIR_(dir, type, name) , KX_DISPATCH_DIR_##dir
#define KX_DISPATCH_PARAM_INFO(p) KX_DISPATCH_PARAM_INFO_ p
#define KX_DISPATCH_PARAM_INFO_(dir, type, name)                                                   \
    {#name, KX_DISPATCH_DIR_##dir, ::kx::VarTypeOf<type>()},
#define KX_DISPATCH_DIR_IN ::kx::ParamDir::In
#define KX_DISPATCH_DIR_OUT ::kx::ParamDir::Out
#define KX_DISPATCH_DIR_INOUT ::kx::ParamDir::InOut
#define KX_DISPATCH_DIR_RETVAL ::kx::ParamDir::RetVal

// One method of a list, in each of its forms.
#define KX_DISPATCH_PURE_METHOD(id, name, ...)                                                     \
    virtual HRESULT name(KX_PP_FOR_EACH_COMMA(KX_DISPATCH_PARAM_DECL, __VA_ARGS__)) = 0;
#define KX_DISPATCH_NOTIMPL_METHOD(id, name, ...)                                                  \
    HRESULT name(KX_PP_FOR_EACH_COMMA(KX_DISPATCH_PARAM_TYPE, __VA_ARGS__)) override {             \
        return E_NOTIMPL;                                                                          \
    }
#define KX_DISPATCH_PARAM_TABLE(id, name, ...)                                                     \
    static constexpr ::kx::ParamInfo params_##name[] = {KX_PP_FOR_EACH(                            \
        KX_DISPATCH_PARAM_INFO, __VA_ARGS__){nullptr, ::kx::ParamDir::In, VT_EMPTY}};
#define KX_DISPATCH_METHOD_ENTRY(id, name, ...)                                                    \
    {id, #name, params_##name, sizeof(params_##name) / sizeof(::kx::ParamInfo) - 1,                \
     &::kx::Invoke<&Interface::name KX_PP_FOR_EACH(KX_DISPATCH_PARAM_DIR, __VA_ARGS__)>},

// Hidden: each library keeps its own copy of a table. A default-visibility inline table would be
// a process-unique symbol, and the loader never unloads a library that defines one.
#define KX_DISPATCH_HIDDEN __attribute__((visibility("hidden")))

// Inside the interface's struct: its methods as pure virtual functions, in list order.
#define KX_DECLARE_PURE_METHODS(LIST) LIST(KX_DISPATCH_PURE_METHOD)
// Inside an implementing class: every method of the list answering E_NOTIMPL.
#define KX_DECLARE_NOTIMPL_METHODS(LIST) LIST(KX_DISPATCH_NOTIMPL_METHOD)
// At global scope after the interface: its method table for GetIDsOfNames and Invoke.
#define KX_DESCRIBE_INTERFACE(Iface, LIST)                                                         \
    namespace kx {                                                                                 \
    template <> struct KX_DISPATCH_HIDDEN InterfaceDescription<::Iface> {                          \
        using Interface = ::Iface;                                                                 \
        static constexpr const char* name = #Iface;                                                \
        LIST(KX_DISPATCH_PARAM_TABLE)                                                              \
        static constexpr MethodInfo methods[] = {LIST(KX_DISPATCH_METHOD_ENTRY)};                  \
    };                                                                                             \
    }
