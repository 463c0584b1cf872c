// The type-library reader on any file: LoadTypeLib answers a status, and a
// library that loads can be walked through every description it hands out
// (types, members, parameters, referenced types, names, documentation)
// without a crash, and frees everything it handed out.
#include <standin/diagnostics.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"

namespace {

// Referenced types may refer on, also in a cycle; the walk stops this deep.
constexpr int kMaxReferenceDepth = 4;
constexpr UINT kMaxNames = 64;

// Declared ahead because FollowTypeDesc and WalkTypeInfo call each other; the depth they pass
// along is what ends that recursion.
void WalkTypeInfo(ITypeInfo* info, int depth);

// Peels pointer, safe array and C array layers off a type until it reaches a plain type or a
// reference to another description, which it walks one level deeper. A pointer to a safe array of
// a referenced type takes three rounds: two to step inwards, one to resolve the reference.
void FollowTypeDesc(ITypeInfo* info, const TYPEDESC& desc, int depth)
{
    const TYPEDESC* current = &desc;
    // Pointer chains are as long as the file makes them; each link was
    // checked by the reader, so following them is the test.
    for (int link = 0; link < 64 && current; ++link) {
        if (current->vt == VT_PTR || current->vt == VT_SAFEARRAY) {
            current = current->lptdesc;
            continue;
        }
        if (current->vt == VT_CARRAY) {
            // A C array keeps its element type inside its own descriptor, so the walk goes on at
            // that member's address; without a descriptor the break ends the whole loop.
            if (current->lpadesc) current = &current->lpadesc->tdescElem;
            else break;
            continue;
        }
        // With types A and B referring to each other, the walk visits A, B, A, B, A at depths 0 to
        // 4 and then resolves no more.
        if (current->vt == VT_USERDEFINED && depth < kMaxReferenceDepth) {
            qiv::ComPtr<ITypeInfo> referenced;
            if (SUCCEEDED(info->GetRefTypeInfo(current->hreftype, referenced.Put())) && referenced) {
                WalkTypeInfo(referenced.Get(), depth + 1);
            }
        }
        break;
    }
}

// Reads a member's names, looks the same names up again, and asks for its documentation. The
// caller passes MEMBERID_NIL to get the description of the type itself.
void WalkMemberNames(ITypeInfo* info, MEMBERID member)
{
    BSTR names[kMaxNames] = {};
    UINT count = 0;
    if (SUCCEEDED(info->GetNames(member, names, kMaxNames, &count))) {
        // The count bounds the loops below, so it is checked against the array before any name is
        // read.
        qivfuzz::Check(count <= kMaxNames, "GetNames answered more names than room");
        std::vector<LPOLESTR> lookup;
        // These are borrowed pointers; the strings stay owned by the names array until the lookup
        // is over.
        for (UINT i = 0; i < count; ++i) lookup.push_back(names[i]);
        if (count > 0 && names[0]) {
            std::vector<MEMBERID> ids(count);
            info->GetIDsOfNames(lookup.data(), count, ids.data());
        }
        // GetNames hands its strings over to the caller, so each one is freed here, after the last
        // use through lookup.
        for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    }
    qiv::Bstr name, doc, helpFile;
    DWORD helpContext = 0;
    info->GetDocumentation(member, name.Put(), doc.Put(), &helpContext, helpFile.Put());
}

void WalkTypeInfo(ITypeInfo* info, int depth)
{
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || !attr) return;
    // The counts and kind are copied out because the attribute block goes back to its owner before
    // the members are walked.
    const WORD functions = attr->cFuncs;
    const WORD variables = attr->cVars;
    const WORD implemented = attr->cImplTypes;
    const TYPEKIND kind = attr->typekind;
    TYPEDESC alias = attr->tdescAlias;
    // The copied alias is shallow: its nested descriptors still belong to the attribute block, so
    // it has to be followed before ReleaseTypeAttr.
    if (kind == TKIND_ALIAS) FollowTypeDesc(info, alias, depth);
    info->ReleaseTypeAttr(attr);

    WalkMemberNames(info, MEMBERID_NIL);
    for (UINT i = 0; i < functions; ++i) {
        FUNCDESC* func = nullptr;
        if (FAILED(info->GetFuncDesc(i, &func)) || !func) continue;
        // Parameter and return types point into the FUNCDESC, so both are followed before it is
        // released; only the member id is kept for the name walk afterwards.
        for (SHORT p = 0; p < func->cParams; ++p) FollowTypeDesc(info, func->lprgelemdescParam[p].tdesc, depth);
        FollowTypeDesc(info, func->elemdescFunc.tdesc, depth);
        const MEMBERID member = func->memid;
        info->ReleaseFuncDesc(func);
        WalkMemberNames(info, member);
    }
    for (UINT i = 0; i < variables; ++i) {
        VARDESC* var = nullptr;
        if (FAILED(info->GetVarDesc(i, &var)) || !var) continue;
        FollowTypeDesc(info, var->elemdescVar.tdesc, depth);
        const MEMBERID member = var->memid;
        info->ReleaseVarDesc(var);
        WalkMemberNames(info, member);
    }
    for (UINT i = 0; i < implemented; ++i) {
        HREFTYPE reference = 0;
        INT flags = 0;
        info->GetImplTypeFlags(i, &flags);
        if (FAILED(info->GetRefTypeOfImplType(i, &reference))) continue;
        qiv::ComPtr<ITypeInfo> base;
        // The depth is tested first, so at the limit the base type is not even resolved.
        if (depth < kMaxReferenceDepth && SUCCEEDED(info->GetRefTypeInfo(reference, base.Put())) && base) {
            WalkTypeInfo(base.Get(), depth + 1);
        }
    }
    qiv::ComPtr<ITypeLib> container;
    UINT index = 0;
    info->GetContainingTypeLib(container.Put(), &index);
}

void WalkLibrary(ITypeLib* library)
{
    TLIBATTR* libraryAttr = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&libraryAttr)) && libraryAttr) library->ReleaseTLibAttr(libraryAttr);
    {
        qiv::Bstr name, doc, helpFile;
        DWORD helpContext = 0;
        library->GetDocumentation(-1, name.Put(), doc.Put(), &helpContext, helpFile.Put());
    }
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i <= count; ++i) {  // one past the end must be refused
        TYPEKIND kind;
        library->GetTypeInfoType(i, &kind);
        qiv::Bstr name, doc, helpFile;
        DWORD helpContext = 0;
        library->GetDocumentation(static_cast<INT>(i), name.Put(), doc.Put(), &helpContext, helpFile.Put());

        qiv::ComPtr<ITypeInfo> info;
        HRESULT status = library->GetTypeInfo(i, info.Put());
        // An empty library still gets this check: with a count of 0 the loop runs once, with index
        // 0.
        if (i == count) {
            qivfuzz::Check(FAILED(status), "GetTypeInfo accepted an index past the end");
            continue;
        }
        if (FAILED(status) || !info) continue;
        WalkTypeInfo(info.Get(), 0);

        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
            // The GUID is copied by value so that the lookup can run after the attributes are
            // released.
            const GUID guid = attr->guid;
            info->ReleaseTypeAttr(attr);
            qiv::ComPtr<ITypeInfo> byGuid;
            library->GetTypeInfoOfGuid(guid, byGuid.Put());
        }
    }
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qivfuzz::PrepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first and so destroyed last, after the library pointer below has let go of its
    // reference.
    qivfuzz::LeakGuard guard;
    static const std::string path = qivfuzz::ScratchFolder() + "/input.tlb";
    qivfuzz::WriteFileBytes(path, data, size);

    // Widens each byte to one UTF-16 unit, which is exact for an ASCII path.
    std::u16string name(path.begin(), path.end());
    qiv::ComPtr<ITypeLib> library;
    const HRESULT status = LoadTypeLib(name.c_str(), library.Put());
    qivfuzz::Check(SUCCEEDED(status) == static_cast<bool>(library), "LoadTypeLib's status and library disagree");
    if (library) WalkLibrary(library.Get());
    return 0;
}
