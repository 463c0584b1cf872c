// The C++ declaration of IQivXml and IQivXml2 and the type library agree
// slot by slot. The C++ side is read mechanically: a pointer to a virtual
// member under the Itanium ABI holds 1 + the byte offset of its slot, and
// the parameter types come from template deduction on the member-function
// pointer's type. Early-bound clients call by the first, late-bound ones
// by the second, so the two must never drift apart.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "object/qiv_xml_interface.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

// The automation types of the interface, as DescribeType spells them.
template <class T>
struct TypeName;
template <>
struct TypeName<BSTR> {
    static std::string Get() { return "BSTR"; }
};
template <>
struct TypeName<SHORT> {
    static std::string Get() { return "I2"; }
};
template <>
struct TypeName<LONG> {
    static std::string Get() { return "I4"; }
};
template <>
struct TypeName<FLOAT> {
    static std::string Get() { return "R4"; }
};
template <>
struct TypeName<DOUBLE> {
    static std::string Get() { return "R8"; }
};
template <>
struct TypeName<VARIANT> {
    static std::string Get() { return "VARIANT"; }
};
template <>
struct TypeName<IDispatch*> {
    static std::string Get() { return "DISPATCH"; }
};
template <>
struct TypeName<IUnknown*> {
    static std::string Get() { return "UNKNOWN"; }
};
// Any other pointer is an [out] parameter to a value of the pointee type.
template <class T>
struct TypeName<T*> {
    static std::string Get() { return "PTR(" + TypeName<T>::Get() + ")"; }
};

struct CppParam {
    std::string type;
    bool out;
};

struct CppMethod {
    std::string name;
    int slot;
    std::vector<CppParam> params;
};

template <class Member>
int SlotOf(Member member)
{
    // { ptrdiff_t ptr; ptrdiff_t adj; } with ptr = 1 + vtable offset for a
    // virtual function.
    struct ItaniumMemberPointer {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(Member) == sizeof(ItaniumMemberPointer), "Itanium member-function pointer");
    ItaniumMemberPointer raw;
    std::memcpy(&raw, &member, sizeof(raw));
    EXPECT_EQ(raw.ptr & 1, 1) << "not a virtual function";
    EXPECT_EQ(raw.adj, 0);
    return int((raw.ptr - 1) / std::ptrdiff_t(sizeof(void*)));
}

template <class Class, class... Args>
CppMethod Describe(const char* name, HRESULT (STDMETHODCALLTYPE Class::*member)(Args...))
{
    return CppMethod{
        name, SlotOf(member), {CppParam{TypeName<Args>::Get(), TypeName<Args>::Get().rfind("PTR(", 0) == 0}...}};
}

#define QIV_METHOD(Interface, Name) Describe(#Name, &Interface::Name)

std::vector<CppMethod> CppMethods()
{
    return {
        QIV_METHOD(IQivXml, CreateItem),     QIV_METHOD(IQivXml, ReservedMethod), QIV_METHOD(IQivXml, GetDocument),
        QIV_METHOD(IQivXml, SetString),      QIV_METHOD(IQivXml, GetString),      QIV_METHOD(IQivXml, SetShort),
        QIV_METHOD(IQivXml, GetShort),       QIV_METHOD(IQivXml, SetLong),        QIV_METHOD(IQivXml, GetLong),
        QIV_METHOD(IQivXml, SetFloat),       QIV_METHOD(IQivXml, GetFloat),       QIV_METHOD(IQivXml, SetDouble),
        QIV_METHOD(IQivXml, GetDouble),      QIV_METHOD(IQivXml, SetCount),       QIV_METHOD(IQivXml, GetCount),
        QIV_METHOD(IQivXml, SetStringArray), QIV_METHOD(IQivXml, GetStringArray), QIV_METHOD(IQivXml, SetShortArray),
        QIV_METHOD(IQivXml, GetShortArray),  QIV_METHOD(IQivXml, SetLongArray),   QIV_METHOD(IQivXml, GetLongArray),
        QIV_METHOD(IQivXml, SetFloatArray),  QIV_METHOD(IQivXml, GetFloatArray),  QIV_METHOD(IQivXml, SetDoubleArray),
        QIV_METHOD(IQivXml, GetDoubleArray), QIV_METHOD(IQivXml, SaveToFile),     QIV_METHOD(IQivXml, LoadFromFile),
        QIV_METHOD(IQivXml, LoadXml),        QIV_METHOD(IQivXml, GetXml),         QIV_METHOD(IQivXml, Reset),
        QIV_METHOD(IQivXml2, AddElement),    QIV_METHOD(IQivXml2, AppendElement), QIV_METHOD(IQivXml2, GetElementText),
        QIV_METHOD(IQivXml2, FindElement),
    };
}

struct LibraryMethod {
    std::string name;
    std::vector<CppParam> params;
};

// Every method of a method-table view and its bases in the library, by slot.
void CollectLibraryMethods(ITypeInfo* view, std::map<int, LibraryMethod>& out)
{
    TypeAttrOwner attr(view);
    ASSERT_EQ(attr.Status(), S_OK);
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FuncDescOwner desc(view, i);
        ASSERT_EQ(desc.Status(), S_OK);
        ASSERT_EQ(desc->oVft % 8, 0);
        ASSERT_EQ(DescribeType(desc->elemdescFunc.tdesc), "HRESULT");
        LibraryMethod method;
        method.name = NamesOf(view, desc->memid).at(0);
        for (SHORT p = 0; p < desc->cParams; ++p) {
            const ELEMDESC& param = desc->lprgelemdescParam[p];
            const USHORT flags = param.paramdesc.wParamFlags;
            EXPECT_NE((flags & PARAMFLAG_FIN) != 0, (flags & PARAMFLAG_FOUT) != 0) << method.name << " " << p;
            method.params.push_back(CppParam{DescribeType(param.tdesc), (flags & PARAMFLAG_FOUT) != 0});
        }
        EXPECT_TRUE(out.emplace(desc->oVft / 8, method).second) << "slot used twice: " << desc->oVft / 8;
    }
}

TEST(InterfaceDeclaration, CppAndTypeLibraryAgreeSlotBySlot)
{
    ComPtr<ITypeLib> library = LoadOrFail(QivXmlTypeLibPath());
    ASSERT_TRUE(library);
    std::map<int, LibraryMethod> fromLibrary;
    CollectLibraryMethods(VtableView(TypeInfoOfGuid(library.Get(), IID_IQivXml).Get()).Get(), fromLibrary);
    CollectLibraryMethods(VtableView(TypeInfoOfGuid(library.Get(), IID_IQivXml2).Get()).Get(), fromLibrary);

    const std::vector<CppMethod> fromCpp = CppMethods();
    ASSERT_EQ(fromCpp.size(), fromLibrary.size());
    for (const CppMethod& method : fromCpp) {
        SCOPED_TRACE(method.name);
        auto found = fromLibrary.find(method.slot);
        ASSERT_NE(found, fromLibrary.end()) << "slot " << method.slot << " is not in the library";
        EXPECT_EQ(found->second.name, method.name);
        ASSERT_EQ(found->second.params.size(), method.params.size());
        for (size_t p = 0; p < method.params.size(); ++p) {
            EXPECT_EQ(found->second.params[p].type, method.params[p].type) << "parameter " << p;
            EXPECT_EQ(found->second.params[p].out, method.params[p].out) << "parameter " << p;
        }
    }
}

TEST(InterfaceDeclaration, RootSlotsAreThoseOfIDispatch)
{
    // The library's own slots begin where IDispatch's seven end, as the C++
    // bases put them.
    EXPECT_EQ(SlotOf(&IUnknown::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&IDispatch::Invoke), 6);
    EXPECT_EQ(SlotOf(&IQivXml::CreateItem), 7);
    EXPECT_EQ(SlotOf(&IQivXml2::FindElement), 40);

    ComPtr<ITypeLib> library = LoadOrFail(QivXmlTypeLibPath());
    ASSERT_TRUE(library);
    ComPtr<ITypeInfo> dispatch2 = TypeInfoOfGuid(library.Get(), IID_IQivXml2);
    FuncDescOwner invoke(dispatch2.Get(), 6);
    ASSERT_EQ(invoke.Status(), S_OK);
    EXPECT_EQ(invoke->oVft, SlotOf(&IDispatch::Invoke) * 8);
}

}  // namespace
}  // namespace qiv::test
