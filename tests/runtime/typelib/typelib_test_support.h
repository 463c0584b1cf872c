// Shared helpers of the type-library tests: the two libraries widl made,
// owners for descriptions, and readable renderings of types.
#pragma once

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace qiv::test {

inline std::string QivXmlTypeLibPath() { return QIV_BUILD_DIR "/QivXml.tlb"; }
inline std::string ReaderCasesTypeLibPath() { return QIV_READER_CASES_TLB; }

std::u16string Wide(const std::string& text);
std::string Narrow(const OLECHAR* text);

HRESULT LoadTypeLibFile(const std::string& path, ComPtr<ITypeLib>& library);

// The library at path, which must load; a test failure otherwise.
ComPtr<ITypeLib> LoadOrFail(const std::string& path);
ComPtr<ITypeInfo> TypeInfoOfGuid(ITypeLib* library, REFGUID guid);
// The method-table view of a dual (GetRefTypeOfImplType(-1)).
ComPtr<ITypeInfo> VtableView(ITypeInfo* dispatchView);

// "BSTR", "PTR(I4)", "SAFEARRAY(VARIANT)", "USERDEFINED"...
std::string DescribeType(const TYPEDESC& type);

class FuncDescOwner {
public:
    FuncDescOwner(ITypeInfo* info, UINT index);
    FuncDescOwner(const FuncDescOwner&) = delete;
    FuncDescOwner& operator=(const FuncDescOwner&) = delete;
    ~FuncDescOwner();
    HRESULT Status() const noexcept { return m_status; }
    const FUNCDESC* operator->() const noexcept { return m_desc; }
    const FUNCDESC& operator*() const noexcept { return *m_desc; }

private:
    ComPtr<ITypeInfo> m_info;
    FUNCDESC* m_desc = nullptr;
    HRESULT m_status;
};

class TypeAttrOwner {
public:
    explicit TypeAttrOwner(ITypeInfo* info);
    TypeAttrOwner(const TypeAttrOwner&) = delete;
    TypeAttrOwner& operator=(const TypeAttrOwner&) = delete;
    ~TypeAttrOwner();
    HRESULT Status() const noexcept { return m_status; }
    const TYPEATTR* operator->() const noexcept { return m_attr; }

private:
    ComPtr<ITypeInfo> m_info;
    TYPEATTR* m_attr = nullptr;
    HRESULT m_status;
};

// The names GetNames answers for a member (member first, then parameters).
std::vector<std::string> NamesOf(ITypeInfo* info, MEMBERID memid);

// The member ids GetIDsOfNames answers, and its status.
HRESULT IdsOfNames(ITypeInfo* info, const std::vector<std::string>& names, std::vector<MEMBERID>& ids);

}  // namespace qiv::test
