// DispInvoke with the shapes of reader_cases.idl: plain [out] and [in, out]
// parameters, default and omitted optional arguments, properties, [lcid]
// and enum or alias parameters.
#include <gtest/gtest.h>

#include <functional>

#include "dispatch_test_support.h"
#include "reader_cases.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

// Calls the members of ICases through DispInvoke and checks both directions: what the native
// method received, from the text CasesObject logs, and what came back through references, results
// and status. The constants are the DISPIDs handed to Call; the member NoId has none here and is
// looked up by name. SetUp loads the library and its type info before each test, and TearDown
// checks that the object's element is back to one reference, so a test must release what it was
// given before it ends.
constexpr DISPID kWidth = 1;
constexpr DISPID kDefaults = 2;
constexpr DISPID kOuts = 3;
constexpr DISPID kWithLcid = 4;
constexpr DISPID kHidden = 5;
constexpr DISPID kPaint = 6;
constexpr DISPID kBigDefaults = 7;

class DispatchCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = LoadOrFail(ReaderCasesTypeLibPath());
        ASSERT_TRUE(m_library);
        m_info = TypeInfoOfGuid(m_library.Get(), IID_ICases);
        ASSERT_TRUE(m_info);
    }

    void TearDown() override { EXPECT_EQ(m_object.element.Refs(), 1u); }

    HRESULT Call(DISPID id, Args& args, VARIANT* result = nullptr, WORD flags = DISPATCH_METHOD)
    {
        // Preset to a value no test expects, so that an index is accepted only if this call wrote
        // it.
        m_argErr = 0xBAD;
        // No EXCEPINFO is passed, so a method that fails would show its own status here and not
        // DISP_E_EXCEPTION.
        return DispInvoke(static_cast<ICases*>(&m_object), m_info.Get(), id, flags, args.Params(), result, nullptr,
                          &m_argErr);
    }

    ComPtr<ITypeLib> m_library;
    ComPtr<ITypeInfo> m_info;
    CasesObject m_object;
    UINT m_argErr = 0;
};

TEST_F(DispatchCases, OutParametersWriteThroughReferencesOfTheirType)
{
    BSTR text = nullptr;
    SHORT tiny = 0;
    LONG number = 0;
    FLOAT ratio = 0;
    DOUBLE real = 0;
    VARIANT any;
    VariantInit(&any);
    // This parameter is [in, out]. The short 4 must reach the method, as the log shows, before the
    // long 99 replaces it.
    any.vt = VT_I2;
    any.iVal = 4;
    IDispatch* element = nullptr;
    IUnknown* object = nullptr;
    Args args;
    // Each reference has exactly the type its parameter points to, so the method's values land in
    // these variables.
    args.ByRef(VT_BSTR, &text)
        .ByRef(VT_I2, &tiny)
        .ByRef(VT_I4, &number)
        .ByRef(VT_R4, &ratio)
        .ByRef(VT_R8, &real)
        .ByRef(VT_VARIANT, &any)
        .ByRef(VT_DISPATCH, &element)
        .ByRef(VT_UNKNOWN, &object);
    ASSERT_EQ(Call(kOuts, args), S_OK);
    EXPECT_EQ(m_object.LastCall(), "Outs(any=I2:4)");
    EXPECT_EQ(Narrow(text), "written");
    EXPECT_EQ(tiny, -3);
    EXPECT_EQ(number, 123456);
    EXPECT_EQ(ratio, 0.25f);
    EXPECT_EQ(real, 6.5);
    EXPECT_EQ(DescribeValue(any), "I4:99");
    EXPECT_EQ(element, static_cast<IDispatch*>(&m_object.element));
    EXPECT_EQ(object, static_cast<IUnknown*>(&m_object.element));
    SysFreeString(text);
    // The two pointers arrive with a reference each, which the caller owns. TearDown would count 3
    // without these releases.
    element->Release();
    object->Release();
}

TEST_F(DispatchCases, VariantReferencesReceiveTypedValues)
{
    // Each variable starts with a string of its own, which must be freed
    // when the value arrives.
    VARIANT vars[8];
    for (VARIANT& v : vars) v = Args::MakeBstr(u"old");
    Args args;
    // Every parameter gets a reference to a VARIANT here, whatever its own type. The value must
    // come back with the parameter's type set in vt, so vars[1] turns from a string into a short.
    for (VARIANT& v : vars) args.ByRef(VT_VARIANT, &v);
    ASSERT_EQ(Call(kOuts, args), S_OK);
    EXPECT_EQ(m_object.LastCall(), "Outs(any=BSTR:old)");  // the [in, out] one is read first
    EXPECT_EQ(DescribeValue(vars[0]), "BSTR:written");
    EXPECT_EQ(DescribeValue(vars[1]), "I2:-3");
    EXPECT_EQ(DescribeValue(vars[2]), "I4:123456");
    EXPECT_EQ(DescribeValue(vars[3]), "R4:0.25");
    EXPECT_EQ(DescribeValue(vars[4]), "R8:6.5");
    EXPECT_EQ(DescribeValue(vars[5]), "I4:99");
    EXPECT_EQ(DescribeValue(vars[6]), PointerText("DISPATCH", static_cast<IDispatch*>(&m_object.element)));
    EXPECT_EQ(DescribeValue(vars[7]), PointerText("UNKNOWN", static_cast<IUnknown*>(&m_object.element)));
    // Frees the returned string and releases the two references to the element.
    for (VARIANT& v : vars) VariantClear(&v);
}

TEST_F(DispatchCases, OutParameterNeedsAReference)
{
    SHORT tiny = 0;
    LONG number = 0;
    VARIANT any;
    VariantInit(&any);
    struct {
        const char* what;
        std::function<void(Args&)> second;  // for the short* parameter
    } cases[] = {
        {"a value", [](Args& a) { a.I2(1); }},
        {"a reference of another type", [&](Args& a) { a.ByRef(VT_I4, &number); }},
        {"a null reference", [](Args& a) { a.ByRef(VT_I2, nullptr); }},
    };
    for (const auto& c : cases) {
        BSTR text = nullptr;
        IDispatch* element = nullptr;
        IUnknown* object = nullptr;
        Args args;
        args.ByRef(VT_BSTR, &text);
        c.second(args);
        // The fourth and fifth parameters, a float and a double, also get references to a long.
        // The expected index 6 therefore shows that the first parameter that does not fit is the
        // one reported: with eight arguments stored last-first, the second has index 6.
        args.ByRef(VT_I4, &number)
            .ByRef(VT_I4, &number)
            .ByRef(VT_I4, &number)
            .ByRef(VT_VARIANT, &any)
            .ByRef(VT_DISPATCH, &element)
            .ByRef(VT_UNKNOWN, &object);
        EXPECT_EQ(Call(kOuts, args), DISP_E_TYPEMISMATCH) << c.what;
        EXPECT_EQ(m_argErr, 6u) << c.what;  // the second of eight
    }
    EXPECT_TRUE(m_object.calls.empty());
    EXPECT_EQ(tiny, 0);
}

TEST_F(DispatchCases, OmittedArgumentsTakeTheirDefaults)
{
    // 80020004 is DISP_E_PARAMNOTFOUND, the value that marks an omitted optional VARIANT without a
    // default. Naming parameter 2 alone leaves 0 and 1 to their defaults 5 and "abc". Supplied
    // values are still coerced, so the text "8" arrives as 8.
    const struct {
        DISPID id;
        std::function<void(Args&)> args;
        const char* expected;
    } cases[] = {
        {kDefaults, [](Args&) {}, "Defaults(5,abc,ERROR:80020004)"},
        {kDefaults, [](Args& a) { a.I4(7); }, "Defaults(7,abc,ERROR:80020004)"},
        {kDefaults, [](Args& a) { a.Named(2).R8(1.5); }, "Defaults(5,abc,R8:1.5)"},
        {kDefaults, [](Args& a) { a.Str(u"8").Named(1).Str(u"given"); }, "Defaults(8,given,ERROR:80020004)"},
        {kBigDefaults, [](Args&) {}, "BigDefaults(100000000,-1)"},
    };
    for (const auto& c : cases) {
        Args args;
        c.args(args);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(c.id, args, &result), S_OK) << c.expected;
        EXPECT_EQ(m_object.LastCall(), c.expected);
        VariantClear(&result);
    }
    std::vector<MEMBERID> ids;
    EXPECT_EQ(IdsOfNames(m_info.Get(), {"Defaults", "EXTRA", "text"}, ids), S_OK);
    // Parameter names give positions, in the order asked: EXTRA is 2 and text is 1. These are the
    // numbers used with Named above.
    EXPECT_EQ(ids, (std::vector<MEMBERID>{kDefaults, 2, 1}));
}

TEST_F(DispatchCases, PropertiesAreReadAndWritten)
{
    Args put;
    // A property put passes its new value as an argument with this special name. The short is
    // widened to the property's long.
    put.Named(DISPID_PROPERTYPUT).I2(12);
    EXPECT_EQ(Call(kWidth, put, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    EXPECT_EQ(m_object.LastCall(), "put_Width(12)");

    // The casts give both list elements the same type, which the loop over a braced list needs.
    // Each pass must read back the 12 stored above.
    for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET)}) {
        Args get;
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(kWidth, get, &result, flags), S_OK);
        EXPECT_EQ(DescribeValue(result), "I4:12");
    }
    Args method;
    EXPECT_EQ(Call(kWidth, method, nullptr, DISPATCH_METHOD), DISP_E_MEMBERNOTFOUND);
    Args missingValue;
    // The new value is a required parameter of the put, so leaving it out is a wrong count.
    EXPECT_EQ(Call(kWidth, missingValue, nullptr, DISPATCH_PROPERTYPUT), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchCases, LcidEnumAndAliasParametersArePassedAsTheirValues)
{
    Args lcid;
    // The caller gives one argument although the method receives two values. The locale is filled
    // in by the call and is not counted as an argument.
    lcid.I4(21);
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call(kWithLcid, lcid, &result), S_OK);
    EXPECT_EQ(m_object.LastCall(), "WithLcid(21,0)");  // the library's locale
    EXPECT_EQ(DescribeValue(result), "I4:42");

    Args paint;
    // Both values need coercion to the types behind the enum and the alias: a short becomes 5 and
    // the text becomes 7.
    paint.I2(5).Str(u"7");
    EXPECT_EQ(Call(kPaint, paint), S_OK);
    EXPECT_EQ(m_object.LastCall(), "Paint(5,7)");
}

TEST_F(DispatchCases, HiddenRestrictedMemberIsNotInvoked)
{
    Args none;
    EXPECT_EQ(Call(kHidden, none), DISP_E_MEMBERNOTFOUND);
    std::vector<MEMBERID> ids;
    ASSERT_EQ(IdsOfNames(m_info.Get(), {"NoId"}, ids), S_OK);
    // The same object and the same empty arguments succeed here, so the failure above comes from
    // the hidden member itself.
    EXPECT_EQ(Call(ids[0], none), S_OK);
    EXPECT_EQ(m_object.LastCall(), "NoId()");
}

}  // namespace
}  // namespace qiv::test
