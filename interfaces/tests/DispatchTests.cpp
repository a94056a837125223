/*
 * Checks the IDispatch layer that is built from a method-list macro. That one list feeds two
 * things: the pure-virtual declarations (KX_DECLARE_PURE_METHODS) and a description
 * (KX_DESCRIBE_INTERFACE), which DispatchImpl reads to answer GetIDsOfNames and Invoke. Shapes
 * implements the test interface and records what each method received. DispatchTest::Call reverses
 * the arguments into DISPPARAMS and invokes as a method. Parameterised suites cover name lookup,
 * argument coercion and refused calls. VARIANT helpers are then exercised directly. The last tests
 * check the ISceneGraph and IKalvexImport descriptions for order and ids, and show Invoke reaching
 * an override on a stub.
 */
#include "interfaces/IKalvexImport.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/Dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A record type, to see that records are refused through IDispatch.
struct TestRecord {
    LONG a;
    LONG b;
};

// clang-format off
#define KX_ITESTSHAPES_METHODS(M) \
    M(1, SetSize, (IN, LONG, size), (OUT, LONG*, errCode)) \
    M(2, Mix, (IN, SHORT, s), (IN, LONG, l), (IN, FLOAT, f), (IN, DOUBLE, d), (IN, BYTE, u), \
      (OUT, DOUBLE*, sum)) \
    M(3, Rename, (IN, BSTR, name), (OUT, BSTR*, previous)) \
    M(4, SumPoints, (IN, FLOAT*, points), (IN, LONG, count), (RETVAL, FLOAT*, total)) \
    M(5, GetName, (RETVAL, BSTR*, name)) \
    M(6, Refuse, (OUT, LONG*, errCode)) \
    M(7, Attach, (IN, IUnknown*, obj), (OUT, LONG*, isNull)) \
    M(8, SetRecord, (IN, TestRecord, rec)) \
    M(9, Reset)
// clang-format on

struct ITestShapes : IDispatch {
    // Each M(n, Name, ...) entry becomes a pure virtual method, and n becomes its dispatch id, so
    // SetSize answers to 1 and Mix to 2. RETVAL parameters are not passed by the caller; they come
    // back in Invoke's result, which is why GetName is called with no arguments.
    KX_DECLARE_PURE_METHODS(KX_ITESTSHAPES_METHODS)

protected:
    // With a protected destructor, code outside the hierarchy cannot delete an object through an
    // ITestShapes pointer.
    ~ITestShapes() = default;
};

// Builds kx::InterfaceDescription<ITestShapes> from the same list as the declarations, so ids,
// names and parameter kinds come from one place.
KX_DESCRIBE_INTERFACE(ITestShapes, KX_ITESTSHAPES_METHODS)

namespace {

// Records what each method received.
class Shapes final : public kx::DispatchImpl<ITestShapes> {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    // Reference counting is a constant, because every Shapes in these tests lives on the stack or
    // in the fixture.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // Writing 1 to errCode lets tests see an out-parameter copied back through a VT_BYREF | VT_I4
    // argument.
    HRESULT SetSize(LONG s, LONG* errCode) override {
        size = s;
        *errCode = 1;
        return S_OK;
    }
    HRESULT Mix(SHORT s, LONG l, FLOAT f, DOUBLE d, BYTE u, DOUBLE* sum) override {
        // Each argument is stored as a double in declaration order, so one vector comparison
        // checks every coerced value. For example, Bool(true) passed for the DOUBLE parameter
        // arrives as -1.
        mix = {double(s), double(l), double(f), d, double(u)};
        *sum = s + l + f + d + u;
        return S_OK;
    }
    // The previous name is returned before the new one replaces it; name starts as u"old".
    HRESULT Rename(BSTR n, BSTR* previous) override {
        *previous = kx::BstrFromU16(name);
        name = kx::BstrToU16(n);
        return S_OK;
    }
    // points is the caller's own array, reached through a VT_BYREF | VT_R4 argument, and count is
    // used as given.
    HRESULT SumPoints(FLOAT* points, LONG count, FLOAT* total) override {
        *total = 0;
        for (LONG i = 0; i < count; ++i)
            *total += points[i];
        return S_OK;
    }
    HRESULT GetName(BSTR* n) override {
        *n = kx::BstrFromU16(name);
        return S_OK;
    }
    // Writes errCode before failing. Tests use this to see that out-parameters are still copied
    // back and that E_FAIL reaches the caller as DISP_E_EXCEPTION.
    HRESULT Refuse(LONG* errCode) override {
        *errCode = -2;
        return E_FAIL;
    }
    // isNull is 1 when the argument was VT_EMPTY, which arrives as a null pointer.
    HRESULT Attach(IUnknown* obj, LONG* isNull) override {
        attached = obj;
        *isNull = obj == nullptr;
        return S_OK;
    }
    // Never reached: Invoke refuses a record argument with DISP_E_BADVARTYPE before the call.
    HRESULT SetRecord(TestRecord) override { return S_OK; }
    HRESULT Reset() override {
        ++resets;
        return S_OK;
    }

    // size and mix keep their start values until a method runs, so DispatchBadCall can prove that
    // refused calls never reached the body.
    LONG size = 0;
    std::vector<double> mix;
    std::u16string name = u"old";
    // Starts as a non-null pointer that is never dereferenced, so an argument that arrives null
    // visibly overwrites it.
    IUnknown* attached = reinterpret_cast<IUnknown*>(1);
    int resets = 0;
};

// Each builder runs VariantInit, then sets vt and the matching union member. The VARIANT is
// returned by value.
VARIANT I2(SHORT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I2;
    x.iVal = v;
    return x;
}
VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT R4(FLOAT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R4;
    x.fltVal = v;
    return x;
}
VARIANT R8(DOUBLE v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
VARIANT Bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// Stores the raw pointer under VT_BYREF, so Invoke reads from and writes back into the test's own
// variable.
VARIANT Ref(VARTYPE vt, void* p) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BYREF | vt;
    x.byref = p;
    return x;
}
// Stores the BSTR pointer as given; the caller keeps ownership, and nullptr is allowed.
VARIANT Str(BSTR b) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = b;
    return x;
}

// Owns one Shapes object and the rgvarg buffer for each call.
class DispatchTest : public testing::Test {
protected:
    // Arguments in declaration order; they travel reversed, as on Windows.
    HRESULT Call(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr,
                 UINT* argErr = nullptr, EXCEPINFO* excep = nullptr) {
        // rgvarg[0] is the last declared argument. ArgErr indices therefore count from the end:
        // for SetSize(size, errCode), errCode is 0 and size is 1.
        rgvarg_.assign(args.rbegin(), args.rend());
        // No named arguments: rgdispidNamedArgs is null and cNamedArgs is 0.
        DISPPARAMS dp{rgvarg_.data(), nullptr, static_cast<UINT>(rgvarg_.size()), 0};
        // Every call uses IID_NULL, lcid 0 and DISPATCH_METHOD. Result, EXCEPINFO and argErr
        // pointers may be null.
        return shapes_.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, excep, argErr);
    }

    Shapes shapes_;
    std::vector<VARIANT> rgvarg_;
};

// --- GetIDsOfNames ----------------------------------------------------------------------------

struct NamesCase {
    // names[0] is a method name and any further entries are its parameter names; ids holds the
    // expected DISPID for each slot.
    std::vector<const char16_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
};

class DispatchNames : public DispatchTest, public testing::WithParamInterface<NamesCase> {};

TEST_P(DispatchNames, MapsMethodAndParameterNames) {
    const NamesCase& c = GetParam();
    std::vector<LPOLESTR> n;
    for (const char16_t* s : c.names)
        n.push_back(const_cast<LPOLESTR>(s));
    // Pre-filling with 12345 shows that every slot is written, including the failing ones.
    std::vector<DISPID> ids(n.size(), 12345);
    EXPECT_EQ(shapes_.GetIDsOfNames(IID_NULL, n.data(), UINT(n.size()), 0, ids.data()), c.hr);
    EXPECT_EQ(ids, c.ids);
}

// Matching ignores case and requires the whole name. Parameter ids are zero-based declaration
// positions: for Mix(s, l, f, d, u, sum), d is 3, s is 0 and sum is 5. An unknown method makes
// every slot DISPID_UNKNOWN, even a real parameter name such as "size". An unknown parameter fails
// only its own slot, so "errcode" still resolves to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchNames,
    testing::Values(
        NamesCase{{u"SetSize"}, S_OK, {1}}, NamesCase{{u"sEtSiZe"}, S_OK, {1}},
        NamesCase{{u"MIX", u"d", u"S", u"sum"}, S_OK, {2, 3, 0, 5}},
        NamesCase{{u"SetSizes"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        NamesCase{{u"SetSiz"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        NamesCase{{u"\u00C9"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        NamesCase{{u"nosuch", u"size"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
        NamesCase{{u"SetSize", u"bogus", u"errcode"}, DISP_E_UNKNOWNNAME, {1, DISPID_UNKNOWN, 1}}));

// Name lookup answers only IID_NULL, and a zero name count is E_INVALIDARG. Type info is counted
// as 1 but not provided; info starts non-null so the test can see it cleared.
TEST_F(DispatchTest, NamesNeedTheNullInterfaceId) {
    LPOLESTR name = const_cast<LPOLESTR>(u"SetSize");
    DISPID id;
    EXPECT_EQ(shapes_.GetIDsOfNames(IID_IUnknown, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(shapes_.GetIDsOfNames(IID_NULL, &name, 0, 0, &id), E_INVALIDARG);
    UINT count = 0;
    EXPECT_EQ(shapes_.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(shapes_.GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
}

// --- Invoke -----------------------------------------------------------------------------------

TEST_F(DispatchTest, ArgumentsArriveInDeclarationOrderWithCoercion) {
    // sum is filled through the OUT reference: -3 + 40 + 7 - 1 + 200 = 243. The 40 comes from 40.5
    // rounding half to even, and the -1 is VARIANT_TRUE read as a DOUBLE.
    double sum = 0;
    // SHORT from a LONG, LONG from a double (half to even), FLOAT from a SHORT, DOUBLE from a
    // boolean, BYTE by reference from a BYTE.
    BYTE u = 200;
    ASSERT_EQ(Call(2, {I4(-3), R8(40.5), I2(7), Bool(true), Ref(VT_UI1, &u), Ref(VT_R8, &sum)}),
              S_OK);
    EXPECT_EQ(shapes_.mix, (std::vector<double>{-3, 40, 7, -1, 200}));
    EXPECT_EQ(sum, -3 + 40 + 7 - 1 + 200);
}

// A by-value LONG parameter also takes VT_BYREF | VT_I4 and reads the value through the pointer.
TEST_F(DispatchTest, ByValueAcceptsReferenceOfSameType) {
    LONG size = 42, errCode = 0;
    ASSERT_EQ(Call(1, {Ref(VT_I4, &size), Ref(VT_I4, &errCode)}), S_OK);
    EXPECT_EQ(shapes_.size, 42);
    EXPECT_EQ(errCode, 1);
    // A reference to a VARIANT holding the value is followed too.
    VARIANT inner = I2(9);
    // The I2 9 inside the referenced VARIANT is coerced to LONG.
    ASSERT_EQ(Call(1, {Ref(VT_VARIANT, &inner), Ref(VT_I4, &errCode)}), S_OK);
    EXPECT_EQ(shapes_.size, 9);
}

TEST_F(DispatchTest, StringsInAndOut) {
    // BstrHolder owns the converted input. The UTF-8 text arrives in the method as UTF-16.
    kx::BstrHolder in(kx::BstrFromUtf8("Cr\xC3\xA8me"));
    BSTR previous = nullptr;
    // previous receives a newly allocated BSTR, which the test frees.
    ASSERT_EQ(Call(3, {Str(in.get()), Ref(VT_BSTR, &previous)}), S_OK);
    EXPECT_EQ(shapes_.name, u"Cr\u00E8me");
    EXPECT_EQ(kx::BstrToU16(previous), u"old");
    SysFreeString(previous);

    previous = nullptr;
    ASSERT_EQ(Call(3, {Str(nullptr), Ref(VT_BSTR, &previous)}), S_OK); // null is empty
    EXPECT_EQ(shapes_.name, u"");
    SysFreeString(previous);

    VARIANT result;
    VariantInit(&result);
    // GetName has only a RETVAL, so zero arguments are passed and the name comes back as VT_BSTR
    // in result. It is empty because of the Rename just before.
    ASSERT_EQ(Call(5, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(kx::BstrToU16(result.bstrVal), u"");
    VariantClear(&result);
    // A returned string nobody asked for is freed, not leaked.
    EXPECT_EQ(Call(5, {}, nullptr), S_OK);
}

TEST_F(DispatchTest, FloatArrayInAndRetvalOut) {
    FLOAT points[3] = {1.5f, 2.0f, -0.25f};
    VARIANT result;
    VariantInit(&result);
    // The FLOAT* parameter takes the array through a VT_R4 reference. 1.5 + 2.0 - 0.25 = 3.25,
    // which is exact in float.
    ASSERT_EQ(Call(4, {Ref(VT_R4, points), I4(3)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R4);
    EXPECT_EQ(result.fltVal, 3.25f);
}

// An IUnknown* parameter accepts VT_UNKNOWN and VT_DISPATCH, and VT_EMPTY turns into null.
TEST_F(DispatchTest, InterfaceArguments) {
    LONG isNull = 0;
    Shapes other;
    VARIANT unk;
    VariantInit(&unk);
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &other;
    ASSERT_EQ(Call(7, {unk, Ref(VT_I4, &isNull)}), S_OK);
    EXPECT_EQ(shapes_.attached, static_cast<IUnknown*>(&other));
    // Copies unk and then replaces vt and the union member, so the second call sees a genuine
    // VT_DISPATCH holding other as IDispatch.
    VARIANT disp = unk;
    disp.vt = VT_DISPATCH;
    disp.pdispVal = &other;
    ASSERT_EQ(Call(7, {disp, Ref(VT_I4, &isNull)}), S_OK);
    EXPECT_EQ(shapes_.attached, static_cast<IUnknown*>(&other));
    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(Call(7, {empty, Ref(VT_I4, &isNull)}), S_OK);
    EXPECT_EQ(isNull, 1);
}

// One call that Invoke must refuse, with the HRESULT and argErr it must report.
struct BadCallCase {
    const char* what;
    DISPID id;
    std::vector<VARIANT> args; // declaration order
    HRESULT hr;
    UINT argErr; // index into the reversed rgvarg; ~0u when untouched
};

class DispatchBadCall : public DispatchTest, public testing::WithParamInterface<BadCallCase> {};

// The cases are built when the suite is instantiated, so Ref targets need static storage that
// outlives every test.
LONG g_long = 0;
DOUBLE g_double = 0;
BSTR g_bstr = nullptr;

TEST_P(DispatchBadCall, IsRefusedAndNamesTheArgument) {
    const BadCallCase& c = GetParam();
    // ~0u marks argErr as untouched; count and member errors leave it that way.
    UINT argErr = ~0u;
    EXPECT_EQ(Call(c.id, c.args, nullptr, &argErr), c.hr) << c.what;
    EXPECT_EQ(argErr, c.argErr) << c.what;
    // size 0 and an empty mix prove that the method body never ran.
    EXPECT_EQ(shapes_.size, 0) << c.what;
    EXPECT_TRUE(shapes_.mix.empty()) << c.what;
}

// argErr is traced through reversed rgvarg. For SetSize, a bad size is 1 and a bad errCode is 0.
// For Mix, s is 5 of 6 and u is 1. For Attach, obj is 1. For SetRecord, the record is 0. Passing
// the RETVAL of GetName counts as an extra argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchBadCall,
    testing::Values(
        BadCallCase{"unknown id", 99, {}, DISP_E_MEMBERNOTFOUND, ~0u},
        BadCallCase{"too few", 1, {I4(1)}, DISP_E_BADPARAMCOUNT, ~0u},
        BadCallCase{"too many", 1, {I4(1), Ref(VT_I4, &g_long), I4(2)}, DISP_E_BADPARAMCOUNT, ~0u},
        BadCallCase{"retval passed", 5, {Ref(VT_BSTR, &g_bstr)}, DISP_E_BADPARAMCOUNT, ~0u},
        BadCallCase{
            "string for a number", 1, {Str(nullptr), Ref(VT_I4, &g_long)}, DISP_E_TYPEMISMATCH, 1},
        BadCallCase{"out by value", 1, {I4(1), I4(2)}, DISP_E_TYPEMISMATCH, 0},
        BadCallCase{
            "out of another type", 1, {I4(1), Ref(VT_R8, &g_double)}, DISP_E_TYPEMISMATCH, 0},
        BadCallCase{"null reference",
                    1,
                    {Ref(VT_I4, nullptr), Ref(VT_I4, &g_long)},
                    DISP_E_TYPEMISMATCH,
                    1},
        BadCallCase{"SHORT overflow",
                    2,
                    {I4(70000), I4(0), R4(0), R8(0), I4(0), Ref(VT_R8, &g_double)},
                    DISP_E_OVERFLOW,
                    5},
        BadCallCase{"BYTE overflow, last in rgvarg order checked last",
                    2,
                    {I4(1), I4(0), R4(0), R8(0), I4(-1), Ref(VT_R8, &g_double)},
                    DISP_E_OVERFLOW,
                    1},
        BadCallCase{
            "number for a string", 3, {I4(1), Ref(VT_BSTR, &g_bstr)}, DISP_E_TYPEMISMATCH, 1},
        BadCallCase{
            "number for an interface", 7, {I4(1), Ref(VT_I4, &g_long)}, DISP_E_TYPEMISMATCH, 1},
        BadCallCase{"record", 8, {I4(1)}, DISP_E_BADVARTYPE, 0}));

// args is already in rgvarg order, with errCode first. Named arguments, property puts, a non-null
// riid and null DISPPARAMS are each refused with their own HRESULT.
TEST_F(DispatchTest, NamedArgumentsAndPropertyAccessAreRefused) {
    VARIANT args[2] = {Ref(VT_I4, &g_long), I4(1)};
    DISPID named[1] = {0};
    DISPPARAMS dp{args, named, 2, 1};
    EXPECT_EQ(shapes_.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    named[0] = DISPID_PROPERTYPUT;
    EXPECT_EQ(shapes_.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(shapes_.Invoke(9, IID_IUnknown, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(shapes_.Invoke(9, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    // Automation clients call methods with METHOD | PROPERTYGET.
    EXPECT_EQ(shapes_.Invoke(9, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, nullptr,
                             nullptr, nullptr),
              S_OK);
    // The combined METHOD | PROPERTYGET call really ran Reset, exactly once.
    EXPECT_EQ(shapes_.resets, 1);
}

// Filling the EXCEPINFO with 0xCD shows which fields Invoke writes: scode takes the method's
// E_FAIL and bstrDescription is set to null.
TEST_F(DispatchTest, FailingMethodIsReportedAsException) {
    LONG errCode = 0;
    EXCEPINFO ei;
    std::memset(&ei, 0xCD, sizeof ei);
    EXPECT_EQ(Call(6, {Ref(VT_I4, &errCode)}, nullptr, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_FAIL);
    EXPECT_EQ(ei.bstrDescription, nullptr);
    EXPECT_EQ(errCode, -2); // out-parameters are written as the method left them
    // A failing method still maps to DISP_E_EXCEPTION when no EXCEPINFO is supplied.
    EXPECT_EQ(Call(6, {Ref(VT_I4, &errCode)}), DISP_E_EXCEPTION);
}

// --- VARIANT ----------------------------------------------------------------------------------

struct ChangeCase {
    // One VariantChangeType conversion and its expected outcome.
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    double value; // of the result, read as a double
};

// Reads the union member named by vt. VT_BOOL gives -1 for true, and any other type gives a value
// no case expects.
double AsDouble(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal;
    case VT_UI1:
        return v.bVal;
    default:
        return -12345;
    }
}

class VariantChange : public testing::TestWithParam<ChangeCase> {};

SHORT g_short = -4;

TEST_P(VariantChange, Converts) {
    const ChangeCase& c = GetParam();
    // out starts as I4(777), so a failed conversion can be seen to leave the destination
    // untouched.
    VARIANT out = I4(777);
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr);
    if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(out.vt, c.to);
        EXPECT_EQ(AsDouble(out), c.value);
    } else {
        EXPECT_EQ(out.vt, VT_I4); // left as it was
        EXPECT_EQ(out.lVal, 777);
    }
}

// Rounding is half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and 2.6f gives 3. Any nonzero
// value becomes VARIANT_TRUE (-1). 16777217 has no exact float, so it lands on 16777216. VARIANT{}
// is VT_EMPTY, which gives 0. 2147483647.5 rounds to 2147483648, past LONG, and NaN also
// overflows. A null BSTR and a null reference are type mismatches.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantChange,
    testing::Values(ChangeCase{R8(2.5), VT_I4, S_OK, 2}, ChangeCase{R8(3.5), VT_I4, S_OK, 4},
                    ChangeCase{R8(-2.5), VT_I2, S_OK, -2}, ChangeCase{R4(2.6f), VT_UI1, S_OK, 3},
                    ChangeCase{R8(-0.4), VT_I4, S_OK, 0}, ChangeCase{Bool(true), VT_I4, S_OK, -1},
                    ChangeCase{I4(5), VT_BOOL, S_OK, -1}, ChangeCase{R8(0.0), VT_BOOL, S_OK, 0},
                    ChangeCase{I2(-7), VT_R8, S_OK, -7},
                    ChangeCase{I4(16777217), VT_R4, S_OK, 16777216},
                    ChangeCase{Ref(VT_I2, &g_short), VT_R8, S_OK, -4},
                    ChangeCase{VARIANT{}, VT_I4, S_OK, 0},
                    ChangeCase{I4(32768), VT_I2, DISP_E_OVERFLOW, 0},
                    ChangeCase{I4(-1), VT_UI1, DISP_E_OVERFLOW, 0},
                    ChangeCase{R8(1e40), VT_R4, DISP_E_OVERFLOW, 0},
                    ChangeCase{R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
                    ChangeCase{R8(0.0 / 0.0), VT_I4, DISP_E_OVERFLOW, 0},
                    ChangeCase{Str(nullptr), VT_I4, DISP_E_TYPEMISMATCH, 0},
                    ChangeCase{Ref(VT_I4, nullptr), VT_I4, DISP_E_TYPEMISMATCH, 0}));

// Counts references, to see what VARIANT operations do to interfaces.
class Counted final : public IUnknown {
public:
    // refs starts at 1 for the stack object, so the counts checked below are absolute.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

// VariantCopy releases the destination's old contents and adds a reference, and VariantClear
// releases it and leaves VT_EMPTY. A copied BSTR is a new allocation that keeps embedded nulls by
// length. A VT_ARRAY type is refused by both clear and copy.
TEST(Variant, CopyAndClearOwnStringsAndInterfaces) {
    Counted obj;
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_UNKNOWN;
    a.punkVal = &obj;
    VARIANT b;
    VariantInit(&b);
    b.vt = VT_BSTR;
    b.bstrVal = SysAllocString(u"x");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK); // frees b's string, adds a reference
    EXPECT_EQ(obj.refs, 2u);
    EXPECT_EQ(VariantClear(&b), S_OK);
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(b.vt, VT_EMPTY);

    VARIANT ref = Ref(VT_UNKNOWN, &a.punkVal);
    EXPECT_EQ(VariantClear(&ref), S_OK); // a reference owns nothing
    EXPECT_EQ(obj.refs, 1u);

    VARIANT s = Str(SysAllocStringLen(u"a\0b", 3));
    VARIANT t;
    VariantInit(&t);
    ASSERT_EQ(VariantCopy(&t, &s), S_OK);
    EXPECT_NE(t.bstrVal, s.bstrVal);
    EXPECT_EQ(kx::BstrToU16(t.bstrVal), std::u16string(u"a\0b", 3));
    VariantClear(&s);
    VariantClear(&t);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_ARRAY | VT_I4;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&t, &bad), DISP_E_BADVARTYPE);
}

// Source and destination may be the same VARIANT. Bool true becomes -1.0, and a BSTR converted to
// BSTR keeps its text.
TEST(Variant, ChangeTypeInPlace) {
    VARIANT v = Bool(true);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, -1.0);
    VARIANT s = Str(SysAllocString(u"keep"));
    ASSERT_EQ(VariantChangeType(&s, &s, 0, VT_BSTR), S_OK);
    EXPECT_EQ(kx::BstrToU16(s.bstrVal), u"keep");
    VariantClear(&s);
}

// --- The interfaces ---------------------------------------------------------------------------

TEST(SceneGraphDescription, MethodsInDispatchIdOrder) {
    // Names are listed in dispatch id order, with id = index + 1.
    const char* expected[] = {"CreateAssembly",
                              "CreatePart",
                              "CreatePartInstance",
                              "SetPart",
                              "SetParent",
                              "Remove",
                              "GetIdRoot",
                              "GetParent",
                              "GetFirstChild",
                              "GetNextChild",
                              "BeginTriMesh",
                              "AddTriangle3P",
                              "EndTriMesh",
                              "Draw",
                              "AddTriangle3P3N",
                              "AddTriangle3P4N",
                              "BeginPolyLine",
                              "AddPolyLinePoint",
                              "EndPolyLine",
                              "SetExternalColor",
                              "SetInternalColor",
                              "SetBackgroundColor",
                              "SetBorderColor",
                              "SetEdgeColor",
                              "SetPointTolerance",
                              "SetThresholdAngle",
                              "SetShadeMode",
                              "SetOptionsShadeMode",
                              "SetViewingType",
                              "SetCamera",
                              "GetVolume",
                              "GetSurfaceArea",
                              "RotateX",
                              "RotateY",
                              "RotateZ",
                              "Scale",
                              "Translate",
                              "DrawExplode",
                              "Save",
                              "Load",
                              "IsEmpty",
                              "GetBoundBox",
                              "SetCrossSectionPlane",
                              "EnableCrossSection",
                              "EnableDrawBoundBox",
                              "SetNodeName",
                              "GetNodeName",
                              "Import",
                              "GetNodeType",
                              "PickPoint",
                              "DrawSimple",
                              "SetSimpleShadeMode",
                              "GetShadeMode",
                              "SetLineStipple",
                              "SetTransparency",
                              "GetExternalColor",
                              "GetInternalColor",
                              "GetBackgroundColor",
                              "GetBorderColor",
                              "GetEdgeColor",
                              "GetPointTolerance",
                              "GetThresholdAngle",
                              "GetTransparency",
                              "PickEdge",
                              "PickPartInstance",
                              "EnableDrawing",
                              "IsDrawingEnable",
                              "SetVolumePrecision",
                              "GetVolumePrecision",
                              "PickCrossSectionPoint",
                              "PickCrossSectionEdge",
                              "WritePoVRay",
                              "SetTriMeshExternalColor",
                              "SetTriMeshInternalColor",
                              "SetTriMeshEdgeColor",
                              "SetTriMeshBorderColor",
                              "SetSelected",
                              "IsSelected",
                              "MirrorXY",
                              "MirrorXZ",
                              "MirrorYZ",
                              "SetZoomFactor",
                              "SetPickTolerance",
                              "SetUserName",
                              "GetNodeUserName",
                              "SetDateAsNow",
                              "GetLastModifiedDate",
                              "GetNodeIDFromName",
                              "GetFirstUsername",
                              "GetNextUsername",
                              "GetNumberOfPartInstance",
                              "PickSegment",
                              "PickArc",
                              "DrawClipPlane",
                              "SwitchCrossSectionPlane",
                              "AddNote",
                              "GetNoteData",
                              "SetNoteVisibility",
                              "GetFirstNoteID",
                              "GetNextNoteID",
                              "DeleteNote",
                              "PickNote",
                              "SwitchWireFrameVisibility",
                              "SetNoteMessage",
                              "SetNoteText",
                              "SetNoteURL",
                              "SetNoteArrowPosition",
                              "SetNoteTextPosition",
                              "SetNoteTextColor",
                              "SetNoteFont",
                              "SwitchTriMeshVisibility",
                              "ResetSceneGraph",
                              "WriteVRML",
                              "GetVersion",
                              "SetNoteUsername",
                              "SetNoteLastModifiedToNow",
                              "SetNoteDimXDimY",
                              "EnableNoteCrossSection",
                              "GetNodeCrossSectionStatus",
                              "GetNodeWireFrameVisibility",
                              "GetNodeSurfaceVisibility",
                              "EnableTransparentXSection",
                              "SetPolyLineColor",
                              "GetOptionsShadeMode",
                              "SetVertexVisible",
                              "GetVertexVisibility",
                              "SetPropertyString",
                              "GetPropertyString",
                              "BeginPointSet",
                              "AddPointSetPoint",
                              "EndPointSet"};
    // Reads the description built by KX_DESCRIBE_INTERFACE for ISceneGraph.
    const auto& methods = kx::InterfaceDescription<ISceneGraph>::methods;
    ASSERT_EQ(std::size(methods), std::size(expected));
    for (size_t i = 0; i < std::size(methods); ++i) {
        EXPECT_EQ(methods[i].id, DISPID(i + 1));
        EXPECT_STREQ(methods[i].name, expected[i]) << "dispatch id " << i + 1;
        // errCode is always the caller's int32, written by the method.
        for (UINT p = 0; p < methods[i].paramCount; ++p)
            if (std::string(methods[i].params[p].name) == "errCode") {
                EXPECT_EQ(methods[i].params[p].vt, VT_BYREF | VT_I4) << methods[i].name;
                EXPECT_NE(methods[i].params[p].dir, kx::ParamDir::In) << methods[i].name;
            }
    }
}

// Only the order of names is checked here, not the ids or parameters.
TEST(KalvexImportDescription, EightMethodsInOrder) {
    const char* expected[] = {"Import", "SetPointTolerance", "SetPrecisionFactor", "GetVersion",
                              "Setup",  "GetDescription",    "SetQuietMode",       "SetLogDir"};
    const auto& methods = kx::InterfaceDescription<IKalvexImport>::methods;
    ASSERT_EQ(std::size(methods), std::size(expected));
    for (size_t i = 0; i < std::size(methods); ++i)
        EXPECT_STREQ(methods[i].name, expected[i]);
}

// The shape the server grows in: every method answers E_NOTIMPL until a derived class
// implements it.
class SceneGraphStub : public kx::DispatchImpl<ISceneGraph> {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Expands the ISceneGraph method list into overrides, so subclasses replace only what they
    // implement.
    KX_DECLARE_NOTIMPL_METHODS(KX_ISCENEGRAPH_METHODS)
};

class SceneGraphRootOnly final : public SceneGraphStub {
public:
    // GetIdRoot is the seventh name, so its id is 7. Its only parameter comes back as a VT_I4
    // result, so the list declares it as a RETVAL.
    HRESULT GetIdRoot(LONG* idroot) override {
        *idroot = 77;
        return S_OK;
    }
};

TEST(SceneGraphDescription, InvokeReachesTheImplementation) {
    SceneGraphRootOnly sg;
    ISceneGraph* i = &sg;
    LPOLESTR name = const_cast<LPOLESTR>(u"getidroot");
    DISPID id = 0;
    ASSERT_EQ(i->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 7);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(i->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 77);

    LONG newID = 0;
    // Called directly, the stub returns E_NOTIMPL. Through Invoke, the same HRESULT becomes
    // DISP_E_EXCEPTION with scode E_NOTIMPL.
    EXPECT_EQ(i->CreateAssembly(&newID), E_NOTIMPL);
    VARIANT arg = Ref(VT_I4, &newID);
    DISPPARAMS one{&arg, nullptr, 1, 0};
    EXCEPINFO ei{};
    EXPECT_EQ(i->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, &ei, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_NOTIMPL);

    // The font record cannot travel in a VARIANT.
    LONG errCode = 0;
    // Id 110 is SetNoteFont. The arguments are in rgvarg order, so argErr 1 names the slot where
    // the record would go.
    VARIANT font[3] = {Ref(VT_I4, &errCode), I4(0), I4(1)};
    DISPPARAMS three{font, nullptr, 3, 0};
    UINT argErr = ~0u;
    EXPECT_EQ(i->Invoke(110, IID_NULL, 0, DISPATCH_METHOD, &three, nullptr, nullptr, &argErr),
              DISP_E_BADVARTYPE);
    EXPECT_EQ(argErr, 1u);
}

} // namespace
