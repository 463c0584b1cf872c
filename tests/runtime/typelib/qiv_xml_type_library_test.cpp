// The reader against the component's own library as widl wrote it: every
// method of IQivXml and IQivXml2 through both views of the duals.
#include <gtest/gtest.h>

#include "object/qiv_xml_interface.h"
#include "support/live_objects.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

// These are compared as whole flag words, so a parameter that carries one further flag, such as an
// optional mark, fails the test instead of passing unnoticed.
constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// The type is text in the spelling of DescribeType. The dispatch view test also cuts the
// "PTR(...)" wrapper off by position, so a change of that spelling has to be made there too.
struct ExpectedParam {
    const char* name;
    const char* type;
    USHORT flags;
};

// DISPIDs equal the slot numbers in this library.
struct ExpectedMethod {
    const char* name;
    // One number serves three checks: the DISPID, the place in the method table and, times 8, the
    // byte offset in oVft. SetLong with 14 is expected at offset 112.
    int slot;
    // Parameters stand in declaration order, and a [retval] is listed last, as the method-table
    // view reports it. The dispatch form is derived from this list by the test that needs it.
    std::vector<ExpectedParam> params;
};

// The table is ordered by slot without gaps, entry i being slot 7 + i. The tests turn positions
// into function indexes, so a new method has to go in at its slot's place. The vector is built on
// the first call and lives until the program ends, which keeps the returned reference valid.
const std::vector<ExpectedMethod>& QivXmlMethods()
{
    static const std::vector<ExpectedMethod> methods = [] {
        const ExpectedParam path{"path", "BSTR", kIn};
        const ExpectedParam firstItem{"firstItem", "I4", kIn};
        const ExpectedParam count{"count", "I4", kIn};
        // The order of these five matters beyond the count: name lookup answers with a parameter's
        // position, so "firstItem" is 2 and "values" is 4 for the setters.
        auto setArray = [&](const char* name, int slot) {
            return ExpectedMethod{
                name, slot, {path, {"sourceOffset", "I4", kIn}, firstItem, count, {"values", "VARIANT", kIn}}};
        };
        // The getters have no sourceOffset, and their array is the [retval]. They therefore show
        // four parameters in the method-table view and three in the dispatch view.
        auto getArray = [&](const char* name, int slot) {
            return ExpectedMethod{name, slot, {path, firstItem, count, {"values", "PTR(VARIANT)", kRetval}}};
        };
        return std::vector<ExpectedMethod>{
            {"CreateItem", 7, {path}},
            {"ReservedMethod", 8, {{"reserved", "I4", kIn}}},
            {"GetDocument", 9, {{"document", "PTR(UNKNOWN)", kRetval}}},
            {"SetString", 10, {path, {"value", "BSTR", kIn}}},
            {"GetString", 11, {path, {"value", "PTR(BSTR)", kRetval}}},
            {"SetShort", 12, {path, {"value", "I2", kIn}}},
            {"GetShort", 13, {path, {"value", "PTR(I2)", kRetval}}},
            {"SetLong", 14, {path, {"value", "I4", kIn}}},
            {"GetLong", 15, {path, {"value", "PTR(I4)", kRetval}}},
            {"SetFloat", 16, {path, {"value", "R4", kIn}}},
            {"GetFloat", 17, {path, {"value", "PTR(R4)", kRetval}}},
            {"SetDouble", 18, {path, {"value", "R8", kIn}}},
            {"GetDouble", 19, {path, {"value", "PTR(R8)", kRetval}}},
            {"SetCount", 20, {path, count}},
            {"GetCount", 21, {path, {"count", "PTR(I4)", kRetval}}},
            setArray("SetStringArray", 22),
            getArray("GetStringArray", 23),
            setArray("SetShortArray", 24),
            getArray("GetShortArray", 25),
            setArray("SetLongArray", 26),
            getArray("GetLongArray", 27),
            setArray("SetFloatArray", 28),
            getArray("GetFloatArray", 29),
            setArray("SetDoubleArray", 30),
            getArray("GetDoubleArray", 31),
            {"SaveToFile", 32, {{"fileName", "BSTR", kIn}}},
            {"LoadFromFile", 33, {{"fileName", "BSTR", kIn}}},
            {"LoadXml", 34, {{"xml", "BSTR", kIn}}},
            {"GetXml", 35, {{"xml", "PTR(BSTR)", kRetval}}},
            {"Reset", 36, {}},
            {"AddElement",
             37,
             {{"parent", "DISPATCH", kIn},
              {"name", "BSTR", kIn},
              {"text", "BSTR", kIn},
              {"element", "PTR(DISPATCH)", kRetval}}},
            {"AppendElement", 38, {{"parent", "DISPATCH", kIn}, {"name", "BSTR", kIn}, {"text", "BSTR", kIn}}},
            {"GetElementText", 39, {{"element", "DISPATCH", kIn}, {"text", "PTR(BSTR)", kRetval}}},
            {"FindElement",
             40,
             {{"parent", "DISPATCH", kIn}, {"name", "BSTR", kIn}, {"element", "PTR(DISPATCH)", kRetval}}},
        };
    }();
    return methods;
}

// It is also the position in QivXmlMethods() where the second interface starts: entry 30 is
// AddElement, slot 37.
constexpr size_t kIQivXmlMethods = 30;  // slots 7 to 36; IQivXml2 adds 37 to 40

class QivXmlTypeLibrary : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use all three
    // pointers without checking them again.
    void SetUp() override
    {
        m_library = LoadOrFail(QivXmlTypeLibPath());
        ASSERT_TRUE(m_library);
        // A lookup by GUID yields the dispatch view of a dual interface. Tests that want the
        // method-table form go through VtableView.
        m_dispatch2 = TypeInfoOfGuid(m_library.Get(), IID_IQivXml2);
        m_dispatch1 = TypeInfoOfGuid(m_library.Get(), IID_IQivXml);
        ASSERT_TRUE(m_dispatch2 && m_dispatch1);
    }

    // The lifetime test counts on these being the fixture's references to the library and its two
    // infos; another member holding one would shift its expected numbers.
    ComPtr<ITypeLib> m_library;
    ComPtr<ITypeInfo> m_dispatch1;
    ComPtr<ITypeInfo> m_dispatch2;
};

// The index counts within this one view, while expected.slot counts from the start of the whole
// method table. AddElement is index 0 of IQivXml2's view and slot 37. A failed ASSERT leaves only
// this helper, so the caller's loop goes on to the next method.
void ExpectMethodTableFunction(ITypeInfo* info, UINT index, const ExpectedMethod& expected)
{
    SCOPED_TRACE(expected.name);
    FuncDescOwner desc(info, index);
    ASSERT_EQ(desc.Status(), S_OK);
    EXPECT_EQ(desc->memid, expected.slot);
    EXPECT_EQ(desc->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(desc->invkind, INVOKE_FUNC);
    EXPECT_EQ(desc->callconv, CC_STDCALL);
    // Offsets are in bytes with 8 to a slot, so FindElement in slot 40 is expected at 320.
    EXPECT_EQ(desc->oVft, expected.slot * 8);
    EXPECT_EQ(desc->cParamsOpt, 0);
    EXPECT_EQ(desc->wFuncFlags, 0);
    EXPECT_EQ(DescribeType(desc->elemdescFunc.tdesc), "HRESULT");
    // This has to be fatal, since the loop below indexes the descriptor's parameter array by the
    // expected count.
    ASSERT_EQ(desc->cParams, SHORT(expected.params.size()));
    // GetNames reports the member first and its parameters after it, so the list is seeded with
    // the method's name and grows in parameter order.
    std::vector<std::string> names{expected.name};
    for (size_t p = 0; p < expected.params.size(); ++p) {
        const ELEMDESC& param = desc->lprgelemdescParam[p];
        EXPECT_EQ(DescribeType(param.tdesc), expected.params[p].type) << "parameter " << p;
        EXPECT_EQ(param.paramdesc.wParamFlags, expected.params[p].flags) << "parameter " << p;
        // A null pointer here means that the parameter carries no default value.
        EXPECT_EQ(param.paramdesc.pparamdescex, nullptr);
        names.push_back(expected.params[p].name);
    }
    EXPECT_EQ(NamesOf(info, desc->memid), names);
}

TEST_F(QivXmlTypeLibrary, LibraryDescribesItselfAndItsThreeTypes)
{
    EXPECT_EQ(m_library->GetTypeInfoCount(), 3u);
    // Both dual interfaces are listed under their dispatch kind, and their method-table views are
    // not counted as types of their own. The order is that of the library's indexes, which puts
    // IQivXml2 at 1.
    const TYPEKIND kinds[] = {TKIND_DISPATCH, TKIND_DISPATCH, TKIND_COCLASS};
    const char* names[] = {"IQivXml", "IQivXml2", "CQivXml"};
    const char* docs[] = {"Q!IV XML helper: values, arrays and the document", "Q!IV XML helper with element operations",
                          "Q!IV XML Helper Object"};
    for (UINT i = 0; i < 3; ++i) {
        // Starts at a value that is no real kind, so a call that succeeds without writing its
        // result is noticed.
        TYPEKIND kind = TKIND_MAX;
        EXPECT_EQ(m_library->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kinds[i]);
        Bstr name, doc;
        EXPECT_EQ(m_library->GetDocumentation(INT(i), name.Put(), doc.Put(), nullptr, nullptr), S_OK);
        EXPECT_EQ(Narrow(name.Get()), names[i]);
        EXPECT_EQ(Narrow(doc.Get()), docs[i]);
    }

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(m_library->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_QivXmlLib));
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0u);
    EXPECT_EQ(attr->syskind, SYS_WIN64);
    m_library->ReleaseTLibAttr(attr);

    Bstr name, doc, helpFile;
    // Starts at 1 so that the expected 0 must have been written by the call; index -1 asks for the
    // library itself, not for one of its types.
    DWORD helpContext = 1;
    EXPECT_EQ(m_library->GetDocumentation(-1, name.Put(), doc.Put(), &helpContext, helpFile.Put()), S_OK);
    EXPECT_EQ(Narrow(name.Get()), "QivXmlLib");
    EXPECT_EQ(Narrow(doc.Get()), "Q!IV XML Components");
    EXPECT_EQ(helpContext, 0u);
    EXPECT_TRUE(helpFile.IsNull());
}

TEST_F(QivXmlTypeLibrary, LookupsOutsideTheLibraryFailWithElementNotFound)
{
    ComPtr<ITypeInfo> info;
    TYPEKIND kind;
    // With three types the valid indexes are 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(m_library->GetTypeInfo(3, info.Put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(m_library->GetTypeInfoType(3, &kind), TYPE_E_ELEMENTNOTFOUND);
    // IDispatch is the base of the library's interfaces but not one of its types, so its GUID is
    // not found here even though it can be reached through a reference.
    EXPECT_EQ(m_library->GetTypeInfoOfGuid(IID_IDispatch, info.Put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(m_library->GetTypeInfoOfGuid(GUID_NULL, info.Put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(m_library->GetDocumentation(3, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_FALSE(info);

    // The dispatch view has 41 functions, the seven roots and 34 methods, so 40 is the last valid
    // index.
    FuncDescOwner beyond(m_dispatch2.Get(), 41);
    EXPECT_EQ(beyond.Status(), TYPE_E_ELEMENTNOTFOUND);
    BSTR names[2];
    // The 7 must be overwritten: a failed GetNames still reports zero names, so a caller that
    // frees by count touches none of the array's entries.
    UINT count = 7;
    EXPECT_EQ(m_dispatch2->GetNames(999, names, 2, &count), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m_dispatch2->GetDocumentation(999, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    HREFTYPE href;
    EXPECT_EQ(m_dispatch2->GetRefTypeOfImplType(1, &href), TYPE_E_ELEMENTNOTFOUND);

    ITypeComp* comp = nullptr;
    EXPECT_EQ(m_library->GetTypeComp(&comp), E_NOTIMPL);
    EXPECT_EQ(m_dispatch2->GetTypeComp(&comp), E_NOTIMPL);
    EXPECT_EQ(comp, nullptr);
}

TEST_F(QivXmlTypeLibrary, GuidGivesTheDispatchViewOfTheDual)
{
    TypeAttrOwner attr(m_dispatch2.Get());
    ASSERT_EQ(attr.Status(), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, IID_IQivXml2));
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // The dispatch view is flat: seven root functions, thirty methods of IQivXml and four of
    // IQivXml2, where the method-table view counts only its own four.
    EXPECT_EQ(attr->cFuncs, 7 + 34);
    EXPECT_EQ(attr->cVars, 0);
    EXPECT_EQ(attr->cImplTypes, 1);
    // The size covers IDispatch's seven slots only, although the functions listed in this view
    // keep offsets up to 320.
    EXPECT_EQ(attr->cbSizeVft, 7 * 8);
    EXPECT_EQ(attr->cbSizeInstance, 8u);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
    EXPECT_EQ(attr->memidConstructor, MEMBERID_NIL);
    EXPECT_EQ(attr->wMajorVerNum, 0);

    // Its one base is IDispatch, described although stdole2 is not loaded.
    HREFTYPE href = 0;
    ASSERT_EQ(m_dispatch2->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(m_dispatch2->GetRefTypeInfo(href, dispatch.Put()), S_OK);
    TypeAttrOwner dispatchAttr(dispatch.Get());
    EXPECT_TRUE(IsEqualGUID(dispatchAttr->guid, IID_IDispatch));
    EXPECT_EQ(dispatchAttr->typekind, TKIND_INTERFACE);
    // Only the four methods IDispatch adds are counted, while the table size below includes the
    // three slots of IUnknown.
    EXPECT_EQ(dispatchAttr->cFuncs, 4);
    EXPECT_EQ(dispatchAttr->cbSizeVft, 7 * 8);
    ComPtr<ITypeLib> container;
    // This description of IDispatch belongs to no loaded library, so there is no container to hand
    // out.
    EXPECT_EQ(dispatch->GetContainingTypeLib(container.Put(), nullptr), E_NOTIMPL);
}

TEST_F(QivXmlTypeLibrary, MinusOneGivesTheMethodTableViewWalkingRealBases)
{
    HREFTYPE href = 0;
    // Index -1 is the documented way to ask a dual interface for its other view; it is not a base,
    // and cImplTypes does not count it.
    ASSERT_EQ(m_dispatch2->GetRefTypeOfImplType(UINT(-1), &href), S_OK);
    EXPECT_EQ(href, 0xFFFFFFFEu);
    ComPtr<ITypeInfo> vtable2 = VtableView(m_dispatch2.Get());
    ASSERT_TRUE(vtable2);
    {
        TypeAttrOwner attr(vtable2.Get());
        EXPECT_TRUE(IsEqualGUID(attr->guid, IID_IQivXml2));
        EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
        EXPECT_EQ(attr->cFuncs, 4);
        // The size includes inherited slots: 0 to 40 make 41 entries, or 328 bytes, although the
        // view itself lists four functions.
        EXPECT_EQ(attr->cbSizeVft, 41 * 8);
        EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FOLEAUTOMATION);
    }

    // IQivXml2 -> IQivXml -> IDispatch -> IUnknown, each a method-table view.
    const struct {
        const IID* iid;
        WORD funcs;
        // Counted from slot 0 with the bases included. IQivXml has 7 inherited slots and 30 of its
        // own, hence 37 * 8 = 296.
        WORD vtableBytes;
    } chain[] = {{&IID_IQivXml, 30, 37 * 8}, {&IID_IDispatch, 4, 7 * 8}, {&IID_IUnknown, 3, 3 * 8}};
    // Holds the current level by reference. Each pass asks it for base 0 and then moves on to that
    // base, so the order of the chain is part of what is tested.
    ComPtr<ITypeInfo> at = vtable2;
    for (const auto& level : chain) {
        ASSERT_EQ(at->GetRefTypeOfImplType(0, &href), S_OK);
        ComPtr<ITypeInfo> base;
        ASSERT_EQ(at->GetRefTypeInfo(href, base.Put()), S_OK);
        TypeAttrOwner attr(base.Get());
        EXPECT_TRUE(IsEqualGUID(attr->guid, *level.iid));
        EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
        EXPECT_EQ(attr->cFuncs, level.funcs);
        EXPECT_EQ(attr->cbSizeVft, level.vtableBytes);
        at = base;
    }
    TypeAttrOwner root(at.Get());
    EXPECT_EQ(root->cImplTypes, 0);
    EXPECT_EQ(at->GetRefTypeOfImplType(0, &href), TYPE_E_ELEMENTNOTFOUND);
    // IUnknown is not a dual, so -1 is refused here just like an ordinary index with no base
    // behind it.
    EXPECT_EQ(at->GetRefTypeOfImplType(UINT(-1), &href), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(QivXmlTypeLibrary, MethodTableViewsListEveryMethodAsDeclared)
{
    ComPtr<ITypeInfo> vtable1 = VtableView(m_dispatch1.Get());
    ComPtr<ITypeInfo> vtable2 = VtableView(m_dispatch2.Get());
    ASSERT_TRUE(vtable1 && vtable2);
    const auto& methods = QivXmlMethods();
    ASSERT_EQ(methods.size(), 34u);
    for (size_t i = 0; i < methods.size(); ++i) {
        // Each method is looked up in the view of the interface that declares it. Entry 29, Reset,
        // is index 29 of the first view; entry 30, AddElement, is index 0 of the second.
        if (i < kIQivXmlMethods) {
            ExpectMethodTableFunction(vtable1.Get(), UINT(i), methods[i]);
        } else {
            ExpectMethodTableFunction(vtable2.Get(), UINT(i - kIQivXmlMethods), methods[i]);
        }
    }
}

TEST_F(QivXmlTypeLibrary, DispatchViewListsRootsInheritedAndOwnMembersInDispatchForm)
{
    const char* roots[] = {"QueryInterface", "AddRef",        "Release", "GetTypeInfoCount",
                           "GetTypeInfo",    "GetIDsOfNames", "Invoke"};
    // The roots have no DISPIDs equal to their slots. IUnknown's three count up from 0x60000000,
    // and IDispatch's four start afresh at 0x60010000, which keeps them clear of the library's own
    // 7 to 40.
    const MEMBERID rootIds[] = {0x60000000, 0x60000001, 0x60000002, 0x60010000, 0x60010001, 0x60010002, 0x60010003};
    for (UINT i = 0; i < 7; ++i) {
        FuncDescOwner desc(m_dispatch2.Get(), i);
        ASSERT_EQ(desc.Status(), S_OK);
        EXPECT_EQ(desc->memid, rootIds[i]);
        EXPECT_EQ(desc->funckind, FUNC_DISPATCH);
        EXPECT_EQ(desc->wFuncFlags, FUNCFLAG_FRESTRICTED);
        EXPECT_EQ(desc->oVft, SHORT(i * 8));
        EXPECT_EQ(NamesOf(m_dispatch2.Get(), rootIds[i]).at(0), roots[i]);
    }

    const auto& methods = QivXmlMethods();
    for (size_t i = 0; i < methods.size(); ++i) {
        const ExpectedMethod& expected = methods[i];
        SCOPED_TRACE(expected.name);
        // The seven roots come first in this view, so entry i sits at index 7 + i, which is also
        // its slot.
        FuncDescOwner desc(m_dispatch2.Get(), UINT(7 + i));
        ASSERT_EQ(desc.Status(), S_OK);
        EXPECT_EQ(desc->memid, expected.slot);
        EXPECT_EQ(desc->funckind, FUNC_DISPATCH);
        EXPECT_EQ(desc->invkind, INVOKE_FUNC);
        EXPECT_EQ(desc->oVft, expected.slot * 8);  // kept from the method-table form

        // The [retval] becomes the return type, without its pointer level.
        std::vector<ExpectedParam> inputs;
        // Stays VOID for a method without a [retval], such as SetLong, since the dispatch form
        // does not show the HRESULT.
        std::string returnType = "VOID";
        for (const ExpectedParam& param : expected.params) {
            if (param.flags & PARAMFLAG_FRETVAL) {
                const std::string type = param.type;
                // Drops the four characters of "PTR(" and the closing parenthesis: "PTR(BSTR)" has
                // 9 characters, so 4 are taken from position 4, giving "BSTR".
                returnType = type.substr(4, type.size() - 5);
            } else {
                inputs.push_back(param);
            }
        }
        EXPECT_EQ(DescribeType(desc->elemdescFunc.tdesc), returnType);
        ASSERT_EQ(desc->cParams, SHORT(inputs.size()));
        for (size_t p = 0; p < inputs.size(); ++p) {
            EXPECT_EQ(DescribeType(desc->lprgelemdescParam[p].tdesc), inputs[p].type);
            EXPECT_EQ(desc->lprgelemdescParam[p].paramdesc.wParamFlags, inputs[p].flags);
        }
    }

    // IQivXml's dispatch view holds the roots and its own thirty.
    TypeAttrOwner attr(m_dispatch1.Get());
    EXPECT_EQ(attr->cFuncs, 7 + 30);
}

TEST_F(QivXmlTypeLibrary, NamesFindMembersWithoutRegardToCaseThroughEitherView)
{
    ComPtr<ITypeInfo> vtable2 = VtableView(m_dispatch2.Get());
    // Both views must give the same answers, although the method-table view lists only four
    // functions itself and has to reach LoadXml, SetStringArray and Invoke through its bases.
    for (ITypeInfo* view : {m_dispatch2.Get(), vtable2.Get()}) {
        std::vector<MEMBERID> ids;
        EXPECT_EQ(IdsOfNames(view, {"lOaDxMl"}, ids), S_OK);
        EXPECT_EQ(ids, std::vector<MEMBERID>{34});
        EXPECT_EQ(IdsOfNames(view, {"FINDELEMENT", "NAME", "parent"}, ids), S_OK);
        // The first name is answered with the member's DISPID and the later ones with zero-based
        // parameter positions, in the order asked: name is parameter 1 of FindElement and parent
        // is 0.
        EXPECT_EQ(ids, (std::vector<MEMBERID>{40, 1, 0}));
        EXPECT_EQ(IdsOfNames(view, {"setstringarray", "Values", "PATH", "firstitem"}, ids), S_OK);
        EXPECT_EQ(ids, (std::vector<MEMBERID>{22, 4, 0, 2}));
        EXPECT_EQ(IdsOfNames(view, {"invoke"}, ids), S_OK);
        EXPECT_EQ(ids, std::vector<MEMBERID>{0x60010003});
    }

    std::vector<MEMBERID> ids;
    EXPECT_EQ(IdsOfNames(m_dispatch2.Get(), {"NoSuchMethod", "path"}, ids), DISP_E_UNKNOWNNAME);
    // Without a known member there is nothing to look "path" up in, so it stays unknown although
    // many methods have such a parameter.
    EXPECT_EQ(ids, (std::vector<MEMBERID>{DISPID_UNKNOWN, DISPID_UNKNOWN}));
    EXPECT_EQ(IdsOfNames(m_dispatch2.Get(), {"SetLong", "nothing", "VALUE"}, ids), DISP_E_UNKNOWNNAME);
    // One unknown parameter fails the call as a whole but does not end the lookup: the member's id
    // and the position of "VALUE" after it are still filled in.
    EXPECT_EQ(ids, (std::vector<MEMBERID>{14, DISPID_UNKNOWN, 1}));
    // A [retval] is not a parameter callers name.
    EXPECT_EQ(IdsOfNames(m_dispatch2.Get(), {"GetLong", "value"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<MEMBERID>{15, DISPID_UNKNOWN}));
    // IQivXml's own view does not reach IQivXml2's members.
    EXPECT_EQ(IdsOfNames(m_dispatch1.Get(), {"AddElement"}, ids), DISP_E_UNKNOWNNAME);

    EXPECT_EQ(DispGetIDsOfNames(m_dispatch2.Get(), nullptr, 1, ids.data()), E_INVALIDARG);
    EXPECT_EQ(DispGetIDsOfNames(nullptr, nullptr, 1, ids.data()), E_INVALIDARG);
}

TEST_F(QivXmlTypeLibrary, GetNamesStopsAtTheCallersLimit)
{
    BSTR names[2] = {};
    UINT count = 0;
    // SetStringArray has six names, itself and five parameters. With room for two the call still
    // succeeds, and the count tells how many were written, not how many exist.
    ASSERT_EQ(m_dispatch2->GetNames(22, names, 2, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(Narrow(names[0]), "SetStringArray");
    EXPECT_EQ(Narrow(names[1]), "path");
    // The strings returned belong to the caller, so each one written has to be freed.
    SysFreeString(names[0]);
    SysFreeString(names[1]);
    // The dispatch view drops the [retval]; the method-table view keeps it.
    EXPECT_EQ(NamesOf(m_dispatch2.Get(), 11), (std::vector<std::string>{"GetString", "path"}));
    EXPECT_EQ(NamesOf(VtableView(m_dispatch1.Get()).Get(), 11),
              (std::vector<std::string>{"GetString", "path", "value"}));
}

TEST_F(QivXmlTypeLibrary, DocumentationNamesTypesAndMembers)
{
    Bstr name, doc;
    // MEMBERID_NIL asks about the type itself; a DISPID, as in the second call, asks about one
    // member.
    EXPECT_EQ(m_dispatch2->GetDocumentation(MEMBERID_NIL, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(Narrow(name.Get()), "IQivXml2");
    EXPECT_EQ(Narrow(doc.Get()), "Q!IV XML helper with element operations");
    DWORD context = 5;
    EXPECT_EQ(m_dispatch2->GetDocumentation(14, name.Put(), doc.Put(), &context, nullptr), S_OK);
    EXPECT_EQ(Narrow(name.Get()), "SetLong");
    // A member without a description yields a null string, while its name is still given.
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(context, 0u);
}

TEST_F(QivXmlTypeLibrary, CoclassNamesItsDefaultInterface)
{
    ComPtr<ITypeInfo> coclass = TypeInfoOfGuid(m_library.Get(), CLSID_CQivXml);
    TypeAttrOwner attr(coclass.Get());
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->cImplTypes, 1);
    EXPECT_EQ(attr->cFuncs, 0);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
    INT flags = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), TYPE_E_ELEMENTNOTFOUND);
    HREFTYPE href = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> implemented;
    ASSERT_EQ(coclass->GetRefTypeInfo(href, implemented.Put()), S_OK);
    TypeAttrOwner implementedAttr(implemented.Get());
    EXPECT_TRUE(IsEqualGUID(implementedAttr->guid, IID_IQivXml2));
    EXPECT_EQ(implementedAttr->typekind, TKIND_DISPATCH);
    // A coclass has no second view, so -1 fails here where it succeeds for a dual interface.
    EXPECT_EQ(coclass->GetRefTypeOfImplType(UINT(-1), &href), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(QivXmlTypeLibrary, TypeInfosKeepTheirLibraryAlive)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // Both baselines are taken while the fixture holds the library and two infos, so the final
    // counts fall below them: one library and two infos fewer.
    const LONG libraries = StandinLiveObjects(STANDIN_OBJECT_TYPELIB);
    const LONG infos = StandinLiveObjects(STANDIN_OBJECT_TYPEINFO);
    ComPtr<ITypeInfo> vtable = VtableView(m_dispatch2.Get());
    // The method-table view is an object of its own, not another face of the dispatch info.
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_TYPEINFO), infos + 1);
    m_library.Reset();
    m_dispatch1.Reset();
    m_dispatch2.Reset();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_TYPELIB), libraries);  // still held by the infos

    ComPtr<ITypeLib> container;
    UINT index = 9;
    ASSERT_EQ(vtable->GetContainingTypeLib(container.Put(), &index), S_OK);
    // The method-table view reports the position of the type it belongs to, IQivXml2 at index 1.
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(container->GetTypeInfoCount(), 3u);
    vtable.Reset();
    // Now that the fixture's pointers are gone, the view and this container are the last holders
    // the test knows of; both must be released before the library's count can drop.
    container.Reset();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_TYPELIB), libraries - 1);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_TYPEINFO), infos - 2);
}

TEST_F(QivXmlTypeLibrary, QueryInterfaceAnswersOnlyItsOwnInterfaces)
{
    void* out = nullptr;
    EXPECT_EQ(m_library->QueryInterface(IID_ITypeInfo, &out), E_NOINTERFACE);
    // A refused request must leave a null pointer behind, not whatever the caller's variable held.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_dispatch2->QueryInterface(IID_ITypeLib, &out), E_NOINTERFACE);
    ASSERT_EQ(m_dispatch2->QueryInterface(IID_IUnknown, &out), S_OK);
    // The IUnknown handed out has the same address as the ITypeInfo pointer. The request added a
    // reference, which the next line gives back.
    EXPECT_EQ(out, static_cast<void*>(m_dispatch2.Get()));
    static_cast<IUnknown*>(out)->Release();
    ASSERT_EQ(m_library->QueryInterface(IID_ITypeLib, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
}

}  // namespace
}  // namespace qiv::test
