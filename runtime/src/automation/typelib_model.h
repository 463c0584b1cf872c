// The in-memory form of a loaded type library. The reader validates the
// whole file and builds this once; afterwards it is immutable (apart from
// the per-function call plans, which fill themselves in under a once-flag)
// and shared by the ITypeLib object and every ITypeInfo handed out from it.
//
// Names and doc strings are views into the model's own copy of the file
// (or static text, for the built-in types): a crafted file that points many
// records at one long string costs a view each, not a copy each.
#pragma once

#include <standin/automation_types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin::typelib {

// One level of a type description; the first level is the outermost. VT_PTR
// and VT_SAFEARRAY levels are followed by the pointee or element level.
struct TypeLevel {
    VARTYPE vt = VT_EMPTY;
    HREFTYPE href = 0;  // VT_USERDEFINED only
};
using TypeChain = std::vector<TypeLevel>;

// A default value as stored: the VARTYPE, the raw little-endian bytes of a
// value of up to 8 bytes, or the text of a string.
struct DefaultValue {
    VARTYPE vt = VT_EMPTY;
    uint64_t bits = 0;
    std::string_view text;
};

struct ParamModel {
    TypeChain type;
    // The type as a call passes it: enums are VT_I4 and aliases their
    // targets; other user-defined types stay VT_USERDEFINED.
    TypeChain callType;
    std::string_view name;
    bool hasName = false;  // [propput] values have none
    USHORT flags = 0;      // PARAMFLAG_*
    bool hasDefault = false;
    DefaultValue defaultValue;
};

struct CallPlanCache;  // dispatch_call.h

struct FuncModel {
    MEMBERID memid = MEMBERID_NIL;
    std::string_view name;
    FUNCKIND funcKind = FUNC_PUREVIRTUAL;
    INVOKEKIND invokeKind = INVOKE_FUNC;
    CALLCONV callConv = CC_STDCALL;
    int slot = -1;  // method-table slot; -1 where the file's offset means nothing
    SHORT optionalCount = 0;
    WORD flags = 0;  // FUNCFLAG_*
    TypeChain returnType;
    std::vector<ParamModel> params;
    std::string_view docString;
    DWORD helpContext = 0;
    std::shared_ptr<CallPlanCache> callPlan;  // set for method-table functions
};

struct ImplTypeModel {
    HREFTYPE href = 0;
    INT flags = 0;  // IMPLTYPEFLAG_*
};

struct TypeInfoModel {
    TYPEKIND kind = TKIND_INTERFACE;
    WORD typeFlags = 0;
    GUID guid{};
    std::string_view name;
    std::string_view docString;
    DWORD helpContext = 0;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    WORD alignment = 0;
    ULONG instanceSize = 0;
    WORD vtableSlots = 0;  // cbSizeVft / pointer size, inherited slots included
    WORD varCount = 0;     // variables are counted, not described
    TypeChain aliasType;   // TKIND_ALIAS only
    std::vector<FuncModel> funcs;
    std::vector<ImplTypeModel> implTypes;  // as stored: the base, or a coclass's list
    int baseIndex = -1;                    // model index of the base interface; -1 none or unknown
    std::vector<int> chain;                // interfaces root first, ending with this one
    bool builtin = false;                  // IUnknown or IDispatch, not from the file

    bool IsDual() const noexcept { return kind == TKIND_DISPATCH && (typeFlags & TYPEFLAG_FDUAL) != 0; }
};

struct TypeLibModel {
    std::vector<uint8_t> file;  // what the views below point into
    GUID libid{};
    LCID lcid = 0;
    SYSKIND sysKind = SYS_WIN64;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    WORD libFlags = 0;
    std::string_view name;
    std::string_view docString;
    std::string_view helpFile;
    DWORD helpContext = 0;

    // types[0, fileTypeCount) are the file's, in file order; then the
    // built-in IUnknown and IDispatch.
    std::vector<TypeInfoModel> types;
    size_t fileTypeCount = 0;
    int unknownIndex = -1;
    int dispatchIndex = -1;
    HREFTYPE dispatchHref = 0;  // how this library names IDispatch

    std::vector<uint32_t> typeInfoOffsets;                // local hreftype of each file type
    std::vector<std::pair<uint32_t, size_t>> localHrefs;  // (hreftype, index), sorted
    struct Import {
        GUID guid;
        bool guidKnown;  // false: the entry names a typeinfo index in another library
    };
    std::vector<Import> imports;  // entry i sits at ImpInfo offset 12 * i
};

// Hreftypes the library answers for the built-in types when the file does
// not name them itself. Low bits 01 mark them imported; the offsets lie past
// any real ImpInfo segment.
constexpr HREFTYPE kBuiltinUnknownHref = 0x7FFF0001;
constexpr HREFTYPE kBuiltinDispatchHref = 0x7FFF0005;
// The hreftype that names the method-table view of a dual interface.
constexpr HREFTYPE kDualVtableHref = 0xFFFFFFFE;

// Model index of a type named by a hreftype; -1 when it names nothing this
// library can describe (an unknown import, a bad value).
int ResolveHref(const TypeLibModel& lib, HREFTYPE href) noexcept;

// File index of a local hreftype; -1 when no typeinfo of the file has it.
int LocalIndex(const TypeLibModel& lib, HREFTYPE href) noexcept;

// The ImpInfo entry an imported hreftype names; null when there is none.
const TypeLibModel::Import* FindImport(const TypeLibModel& lib, HREFTYPE href) noexcept;

// True when the text matches without regard to ASCII case.
bool NamesEqual(std::string_view stored, const OLECHAR* text) noexcept;

}  // namespace standin::typelib
