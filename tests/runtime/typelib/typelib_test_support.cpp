/*
 * Loads type libraries and turns what they describe into values a test can compare: strings,
 * statuses and owned descriptions. A test goes from a path to a library with LoadOrFail, from
 * there to a type with TypeInfoOfGuid, and for a dual interface on to its method table with
 * VtableView. The two owners keep the type info alongside the description, since the description
 * has to be handed back to the object that gave it. Failures here are recorded without ending the
 * test, so a null pointer can come back and callers must expect it.
 */
#include "typelib_test_support.h"

#include <gtest/gtest.h>

namespace qiv::test {

// Each char becomes one UTF-16 unit, so the result is right for ASCII text; UTF-8 sequences are
// not decoded.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow(const OLECHAR* text)
{
    std::string out;
    // A null pointer gives an empty string. A unit of 0x80 or more becomes '?', so a surrogate
    // pair shows as two of them.
    for (; text && *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

HRESULT LoadTypeLibFile(const std::string& path, ComPtr<ITypeLib>& library)
{
    return LoadTypeLib(Wide(path).c_str(), library.Put());
}

ComPtr<ITypeLib> LoadOrFail(const std::string& path)
{
    ComPtr<ITypeLib> library;
    const HRESULT hr = LoadTypeLibFile(path, library);
    EXPECT_EQ(hr, S_OK) << path;
    return library;
}

ComPtr<ITypeInfo> TypeInfoOfGuid(ITypeLib* library, REFGUID guid)
{
    ComPtr<ITypeInfo> info;
    if (!library) {
        ADD_FAILURE() << "no library";
        return info;
    }
    EXPECT_EQ(library->GetTypeInfoOfGuid(guid, info.Put()), S_OK);
    return info;
}

ComPtr<ITypeInfo> VtableView(ITypeInfo* dispatchView)
{
    ComPtr<ITypeInfo> view;
    HREFTYPE href = 0;
    // Index -1 is answered for dual interfaces; any status but S_OK is a test failure and leaves
    // the view null.
    if (!dispatchView || dispatchView->GetRefTypeOfImplType(UINT(-1), &href) != S_OK) {
        ADD_FAILURE() << "no method-table view";
        return view;
    }
    EXPECT_EQ(dispatchView->GetRefTypeInfo(href, view.Put()), S_OK);
    return view;
}

std::string DescribeType(const TYPEDESC& type)
{
    switch (type.vt) {
    // Nested types unfold from the outside in: a pointer to a safe array of strings reads
    // PTR(SAFEARRAY(BSTR)).
    case VT_PTR: return "PTR(" + DescribeType(*type.lptdesc) + ")";
    case VT_SAFEARRAY: return "SAFEARRAY(" + DescribeType(*type.lptdesc) + ")";
    case VT_USERDEFINED: return "USERDEFINED";
    case VT_EMPTY: return "EMPTY";
    case VT_I1: return "I1";
    case VT_UI1: return "UI1";
    case VT_I2: return "I2";
    case VT_UI2: return "UI2";
    case VT_I4: return "I4";
    case VT_UI4: return "UI4";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    case VT_R4: return "R4";
    case VT_R8: return "R8";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "DISPATCH";
    case VT_UNKNOWN: return "UNKNOWN";
    case VT_VARIANT: return "VARIANT";
    case VT_BOOL: return "BOOL";
    case VT_HRESULT: return "HRESULT";
    case VT_VOID: return "VOID";
    // A type without a name here keeps its number, so VT_DATE, which is 7, reads VT7.
    default: return "VT" + std::to_string(type.vt);
    }
}

FuncDescOwner::FuncDescOwner(ITypeInfo* info, UINT index) : m_info(info)
{
    // On failure m_desc stays null and the destructor has nothing to release, so check Status()
    // before using -> or *.
    m_status = info ? info->GetFuncDesc(index, &m_desc) : E_POINTER;
}

FuncDescOwner::~FuncDescOwner()
{
    if (m_desc) m_info->ReleaseFuncDesc(m_desc);
}

TypeAttrOwner::TypeAttrOwner(ITypeInfo* info) : m_info(info)
{
    m_status = info ? info->GetTypeAttr(&m_attr) : E_POINTER;
}

TypeAttrOwner::~TypeAttrOwner()
{
    if (m_attr) m_info->ReleaseTypeAttr(m_attr);
}

std::vector<std::string> NamesOf(ITypeInfo* info, MEMBERID memid)
{
    BSTR names[16] = {};
    UINT count = 0;
    std::vector<std::string> out;
    if (info->GetNames(memid, names, 16, &count) != S_OK) return out;
    for (UINT i = 0; i < count; ++i) {
        out.push_back(Narrow(names[i]));
        // GetNames hands over ownership of each string, so each is freed once its text is copied.
        SysFreeString(names[i]);
    }
    return out;
}

HRESULT IdsOfNames(ITypeInfo* info, const std::vector<std::string>& names, std::vector<MEMBERID>& ids)
{
    std::vector<std::u16string> wide;
    for (const auto& name : names) wide.push_back(Wide(name));
    std::vector<LPOLESTR> pointers;
    // The pointers are taken only when wide is complete: a growing vector moves its strings, and
    // short ones keep their characters inside the string object.
    for (auto& name : wide) pointers.push_back(name.data());
    // Every slot starts with the same value, so an id the call did not write can be recognised.
    ids.assign(names.size(), 12345);
    return DispGetIDsOfNames(info, pointers.data(), UINT(pointers.size()), ids.data());
}

}  // namespace qiv::test
