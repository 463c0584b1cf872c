// The reader against the shapes the component's library does not have:
// enums, aliases, properties, default values, [lcid], hidden members, an
// IUnknown-based interface, a pure dispinterface and a coclass with
// several interfaces (tests/data/typelib/reader_cases.idl).
#include <gtest/gtest.h>

#include "reader_cases.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

// Loads the library anew for each test. m_cases is the dispatch view of ICases, in which [lcid]
// and return value parameters are gone; tests that need the stored signatures go through
// VtableView.
class ReaderCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = LoadOrFail(ReaderCasesTypeLibPath());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them again.
        ASSERT_TRUE(m_library);
        m_cases = TypeInfoOfGuid(m_library.Get(), IID_ICases);
        ASSERT_TRUE(m_cases);
    }

    // The function of a view with this member id and invoke kind.
    UINT IndexOf(ITypeInfo* info, MEMBERID memid, INVOKEKIND kind = INVOKE_FUNC)
    {
        // The kind is compared as well as the id, because the get and the put of a property share
        // one member id. When nothing matches, the failure is not fatal and index 0 is returned,
        // so the test goes on with the first function and may report further mismatches.
        TypeAttrOwner attr(info);
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FuncDescOwner desc(info, i);
            if (desc->memid == memid && desc->invkind == kind) return i;
        }
        ADD_FAILURE() << "no member " << memid;
        return 0;
    }

    ComPtr<ITypeLib> m_library;
    ComPtr<ITypeInfo> m_cases;
};

TEST_F(ReaderCases, LibraryListsEveryKindInOrder)
{
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(m_library->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 3);
    // Pairs with GetLibAttr. The version checks above are EXPECTs, so a mismatch there cannot
    // leave the test before this release.
    m_library->ReleaseTLibAttr(attr);

    // The position in this array is the type info index. The next test relies on the same order
    // when it takes the enum from index 0 and the alias from index 1.
    const TYPEKIND kinds[] = {TKIND_ENUM, TKIND_ALIAS, TKIND_DISPATCH, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS};
    ASSERT_EQ(m_library->GetTypeInfoCount(), 6u);
    for (UINT i = 0; i < 6; ++i) {
        // Starts at a value that no entry expects, so a call that leaves kind untouched fails the
        // comparison.
        TYPEKIND kind = TKIND_MAX;
        EXPECT_EQ(m_library->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kinds[i]) << i;
    }
}

TEST_F(ReaderCases, EnumsCountTheirValuesAndAliasesNameTheirType)
{
    ComPtr<ITypeInfo> colour;
    ASSERT_EQ(m_library->GetTypeInfo(0, colour.Put()), S_OK);
    TypeAttrOwner colourAttr(colour.Get());
    EXPECT_EQ(colourAttr->cVars, 3);
    VARDESC* var = nullptr;
    // An index in range answers E_NOTIMPL, while 3, one past the last of the three values, is
    // reported as not found. The two codes show that the index is checked.
    EXPECT_EQ(colour->GetVarDesc(0, &var), E_NOTIMPL);
    EXPECT_EQ(colour->GetVarDesc(3, &var), TYPE_E_ELEMENTNOTFOUND);

    ComPtr<ITypeInfo> handle;
    ASSERT_EQ(m_library->GetTypeInfo(1, handle.Put()), S_OK);
    TypeAttrOwner handleAttr(handle.Get());
    EXPECT_EQ(DescribeType(handleAttr->tdescAlias), "I4");
    Bstr name;
    // MEMBERID_NIL asks for the documentation of the type itself rather than of a member.
    EXPECT_EQ(handle->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Narrow(name.Get()), "Handle");
}

TEST_F(ReaderCases, PropertiesShareTheirMemberId)
{
    FuncDescOwner get(m_cases.Get(), IndexOf(m_cases.Get(), 1, INVOKE_PROPERTYGET));
    // get_Width takes a LONG* in the vtable. In the dispatch view that pointer becomes the I4
    // return type and no parameter is left.
    EXPECT_EQ(get->cParams, 0);
    EXPECT_EQ(DescribeType(get->elemdescFunc.tdesc), "I4");
    FuncDescOwner put(m_cases.Get(), IndexOf(m_cases.Get(), 1, INVOKE_PROPERTYPUT));
    ASSERT_EQ(put->cParams, 1);
    EXPECT_EQ(DescribeType(put->lprgelemdescParam[0].tdesc), "I4");
    // A put has no return value parameter, so its HRESULT turns into VOID in this view.
    EXPECT_EQ(DescribeType(put->elemdescFunc.tdesc), "VOID");

    // The get answers for the memid; its doc string is the property's.
    EXPECT_EQ(NamesOf(m_cases.Get(), 1), std::vector<std::string>{"Width"});
    Bstr doc;
    EXPECT_EQ(m_cases->GetDocumentation(1, nullptr, doc.Put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(Narrow(doc.Get()), "The width");
}

TEST_F(ReaderCases, DefaultValuesAreDescribed)
{
    FuncDescOwner defaults(m_cases.Get(), IndexOf(m_cases.Get(), 2));
    // Four parameters in C++ become three, since summary is now the BSTR return type checked
    // below.
    ASSERT_EQ(defaults->cParams, 3);
    // Only extra is counted here. The first parameter also carries PARAMFLAG_FOPT, but having a
    // default value keeps it out of cParamsOpt.
    EXPECT_EQ(defaults->cParamsOpt, 1);
    const ELEMDESC* params = defaults->lprgelemdescParam;
    EXPECT_EQ(params[0].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
    ASSERT_NE(params[0].paramdesc.pparamdescex, nullptr);
    EXPECT_EQ(params[0].paramdesc.pparamdescex->cBytes, sizeof(PARAMDESCEX));
    EXPECT_EQ(DescribeType(params[0].tdesc), "I4");
    // This reference points into the description held by defaults, so it must not be used after
    // that owner is gone.
    const VARIANT& count = params[0].paramdesc.pparamdescex->varDefaultValue;
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 5);
    ASSERT_NE(params[1].paramdesc.pparamdescex, nullptr);
    const VARIANT& text = params[1].paramdesc.pparamdescex->varDefaultValue;
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(Narrow(text.bstrVal), "abc");
    // Optional without a default: the FHASDEFAULT flag is absent and the pointer to the default
    // stays null, so callers must test one of them before reading.
    EXPECT_EQ(params[2].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT);
    EXPECT_EQ(params[2].paramdesc.pparamdescex, nullptr);
    EXPECT_EQ(DescribeType(defaults->elemdescFunc.tdesc), "BSTR");

    FuncDescOwner big(m_cases.Get(), IndexOf(m_cases.Get(), 7));
    ASSERT_EQ(big->cParams, 2);
    // 100000000 does not fit in 16 bits and -1 is negative, so a default that lost its width or
    // its sign would show.
    EXPECT_EQ(big->lprgelemdescParam[0].paramdesc.pparamdescex->varDefaultValue.lVal, 100000000);
    EXPECT_EQ(big->lprgelemdescParam[1].paramdesc.pparamdescex->varDefaultValue.lVal, -1);
}

TEST_F(ReaderCases, LcidAndRetvalLeaveTheDispatchFormOnly)
{
    FuncDescOwner dispatchForm(m_cases.Get(), IndexOf(m_cases.Get(), 4));
    // Of value, locale and result only value remains: locale is dropped as the [lcid] parameter
    // and result becomes the I4 return type.
    ASSERT_EQ(dispatchForm->cParams, 1);
    EXPECT_EQ(DescribeType(dispatchForm->elemdescFunc.tdesc), "I4");

    // The vtable view of the same member keeps all three parameters and the HRESULT.
    ComPtr<ITypeInfo> vtable = VtableView(m_cases.Get());
    FuncDescOwner stored(vtable.Get(), IndexOf(vtable.Get(), 4));
    ASSERT_EQ(stored->cParams, 3);
    EXPECT_EQ(stored->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FLCID);
    EXPECT_EQ(DescribeType(stored->elemdescFunc.tdesc), "HRESULT");
    // The function's own name comes first, then the parameters in order.
    EXPECT_EQ(NamesOf(vtable.Get(), 4), (std::vector<std::string>{"WithLcid", "value", "locale", "result"}));
}

TEST_F(ReaderCases, FlagsIdsAndUserDefinedTypesAreKept)
{
    FuncDescOwner hidden(m_cases.Get(), IndexOf(m_cases.Get(), 5));
    EXPECT_EQ(hidden->wFuncFlags, FUNCFLAG_FHIDDEN | FUNCFLAG_FRESTRICTED);

    std::vector<MEMBERID> ids;
    // The member is declared as NoId, so finding it as "noid" also shows that lookup ignores case.
    EXPECT_EQ(IdsOfNames(m_cases.Get(), {"noid"}, ids), S_OK);
    EXPECT_EQ(ids[0], 0x60020008);  // no [id]: depth 2 below IUnknown, ninth function

    FuncDescOwner paint(m_cases.Get(), IndexOf(m_cases.Get(), 6));
    ASSERT_EQ(paint->cParams, 2);
    for (SHORT p = 0; p < 2; ++p) {
        ASSERT_EQ(DescribeType(paint->lprgelemdescParam[p].tdesc), "USERDEFINED");
        ComPtr<ITypeInfo> named;
        // A reference handle has meaning only for the type info that issued it, hence the call on
        // m_cases.
        ASSERT_EQ(m_cases->GetRefTypeInfo(paint->lprgelemdescParam[p].tdesc.hreftype, named.Put()), S_OK);
        TypeAttrOwner attr(named.Get());
        // The handle parameter still refers to the alias and is not flattened to the I4 behind it.
        EXPECT_EQ(attr->typekind, p == 0 ? TKIND_ENUM : TKIND_ALIAS);
    }
}

TEST_F(ReaderCases, InterfaceOnIUnknownHasOneViewOnly)
{
    ComPtr<ITypeInfo> plain = TypeInfoOfGuid(m_library.Get(), IID_IPlain);
    TypeAttrOwner attr(plain.Get());
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attr->cFuncs, 1);
    // Three IUnknown slots plus the single own method, at 8 bytes per pointer.
    EXPECT_EQ(attr->cbSizeVft, 4 * 8);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FOLEAUTOMATION);
    HREFTYPE href = 0;
    // Index -1 asks a dual interface for its other view. This interface is not dual, so there is
    // none to return.
    EXPECT_EQ(plain->GetRefTypeOfImplType(UINT(-1), &href), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(plain->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(plain->GetRefTypeInfo(href, base.Put()), S_OK);
    TypeAttrOwner baseAttr(base.Get());
    EXPECT_TRUE(IsEqualGUID(baseAttr->guid, IID_IUnknown));
    std::vector<MEMBERID> ids;
    EXPECT_EQ(IdsOfNames(plain.Get(), {"PING"}, ids), S_OK);
    // Without an [id] the number is built as 0x60000000 + (depth << 16) + index: depth 1 and index
    // 0 here. QueryInterface, inherited from IUnknown at depth 0, gives 0x60000000 below.
    EXPECT_EQ(ids[0], 0x60010000);
    EXPECT_EQ(IdsOfNames(plain.Get(), {"queryinterface"}, ids), S_OK);
    EXPECT_EQ(ids[0], 0x60000000);
}

TEST_F(ReaderCases, PureDispinterfaceReportsIDispatchAndCannotBeCalledByTable)
{
    ComPtr<ITypeInfo> events = TypeInfoOfGuid(m_library.Get(), IID_DEvents);
    TypeAttrOwner attr(events.Get());
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attr->cImplTypes, 1);
    EXPECT_EQ(attr->cFuncs, 1);
    FuncDescOwner fired(events.Get(), 0);
    EXPECT_EQ(fired->funckind, FUNC_DISPATCH);
    // A pure dispinterface has no vtable slots of its own, so the offset is zero and the function
    // kind is FUNC_DISPATCH.
    EXPECT_EQ(fired->oVft, 0);
    EXPECT_EQ(DescribeType(fired->elemdescFunc.tdesc), "VOID");
    HREFTYPE href = 0;
    EXPECT_EQ(events->GetRefTypeOfImplType(UINT(-1), &href), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(events->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(events->GetRefTypeInfo(href, base.Put()), S_OK);
    TypeAttrOwner baseAttr(base.Get());
    EXPECT_TRUE(IsEqualGUID(baseAttr->guid, IID_IDispatch));

    CasesObject object;
    VARIANT code;
    VariantInit(&code);
    code.vt = VT_I4;
    // One positional argument and no named ones.
    DISPPARAMS params{&code, nullptr, 1, 0};
    // The type info offers no slot to call through, so E_NOTIMPL is expected even with a matching
    // member id and argument.
    EXPECT_EQ(DispInvoke(&object, events.Get(), 1, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST_F(ReaderCases, CoclassListsItsInterfacesWithTheirFlags)
{
    ComPtr<ITypeInfo> coclass = TypeInfoOfGuid(m_library.Get(), CLSID_Cases);
    TypeAttrOwner attr(coclass.Get());
    ASSERT_EQ(attr->cImplTypes, 3);
    // Listed in coclass order, as i indexes both sides. Two entries are defaults: one for the
    // interfaces the object implements, one for the event sources.
    const struct {
        const IID* iid;
        INT flags;
    } expected[] = {{&IID_ICases, IMPLTYPEFLAG_FDEFAULT},
                    {&IID_IPlain, 0},
                    {&IID_DEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    for (UINT i = 0; i < 3; ++i) {
        // IPlain expects 0, so a start value of 0 would hide a call that never wrote the flags.
        INT flags = -1;
        EXPECT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
        EXPECT_EQ(flags, expected[i].flags);
        HREFTYPE href = 0;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &href), S_OK);
        ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(coclass->GetRefTypeInfo(href, implemented.Put()), S_OK);
        TypeAttrOwner implementedAttr(implemented.Get());
        EXPECT_TRUE(IsEqualGUID(implementedAttr->guid, *expected[i].iid)) << i;
    }
}

}  // namespace
}  // namespace qiv::test
