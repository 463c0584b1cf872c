// IUnknown and IDispatch as every library sees them. On the platform they
// come from stdole2.tlb; the stand-in does not ship that file, so each
// loaded library carries its own description of the two roots, enough for
// base-chain walks, the dispatch view of duals and name lookup. The GUID,
// DISPPARAMS and EXCEPINFO records of the signatures are described as
// pointers to VT_VOID.
#include <initializer_list>

#include "automation/typelib_reader.h"

namespace standin::typelib {
namespace {

// Each method's memid is its interface's base plus its position there, so Release gets 0x60000002
// and Invoke 0x60010003. The separate bases keep the members of the two roots apart when a chain
// is searched as a whole.
constexpr MEMBERID kUnknownMemidBase = 0x60000000;
constexpr MEMBERID kDispatchMemidBase = 0x60010000;

TypeChain Simple(VARTYPE vt) { return TypeChain{TypeLevel{vt, 0}}; }
// The levels run outermost first: PointerTo(VT_VOID, 2) gives VT_PTR, VT_PTR, VT_VOID. levels must
// not be negative, because it is converted to size_t for the vector's length.
TypeChain PointerTo(VARTYPE vt, int levels = 1)
{
    TypeChain chain(size_t(levels), TypeLevel{VT_PTR, 0});
    chain.push_back(TypeLevel{vt, 0});
    return chain;
}

ParamModel Param(const char* name, TypeChain type, USHORT flags)
{
    ParamModel param;
    param.type = std::move(type);
    param.name = name;
    param.hasName = true;
    param.flags = flags;
    return param;
}

// The model keeps name as a view, so it must be static text such as the literals used below. slot
// counts from the root's first method, inherited ones included. callPlan stays null, unlike for
// the method-table functions read from a file.
FuncModel Method(MEMBERID memid, const char* name, int slot, VARTYPE returnType,
                 std::initializer_list<ParamModel> params)
{
    FuncModel func;
    func.memid = memid;
    func.name = name;
    func.funcKind = FUNC_PUREVIRTUAL;
    func.invokeKind = INVOKE_FUNC;
    func.callConv = CC_STDCALL;
    func.slot = slot;
    func.flags = FUNCFLAG_FRESTRICTED;
    func.returnType = Simple(returnType);
    func.params = params;
    return func;
}

// slots is the whole method table, inherited entries included. Size and alignment follow the
// pointer size of this build, not the SYSKIND of the library.
TypeInfoModel Interface(const GUID& guid, const char* name, WORD slots)
{
    TypeInfoModel type;
    type.kind = TKIND_INTERFACE;
    type.guid = guid;
    type.name = name;
    type.alignment = sizeof(void*);
    type.instanceSize = sizeof(void*);
    type.vtableSlots = slots;
    type.builtin = true;
    return type;
}

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOut = PARAMFLAG_FOUT;

}  // namespace

// Call it once, when lib.types already holds the file's types and before any base is linked, since
// the two roots must follow the file's entries and base links resolve to them.
void AddBuiltinTypes(TypeLibModel& lib)
{
    TypeInfoModel unknown = Interface(IID_IUnknown, "IUnknown", 3);
    unknown.funcs = {
        Method(kUnknownMemidBase + 0, "QueryInterface", 0, VT_HRESULT,
               {Param("riid", PointerTo(VT_VOID), kIn), Param("ppvObj", PointerTo(VT_VOID, 2), kOut)}),
        Method(kUnknownMemidBase + 1, "AddRef", 1, VT_UI4, {}),
        Method(kUnknownMemidBase + 2, "Release", 2, VT_UI4, {}),
    };

    // Seven slots are three inherited and four own. Only the own methods are listed, at slots 3 to
    // 6; the others are reached through the base.
    TypeInfoModel dispatch = Interface(IID_IDispatch, "IDispatch", 7);
    dispatch.funcs = {
        Method(kDispatchMemidBase + 0, "GetTypeInfoCount", 3, VT_HRESULT, {Param("pctinfo", PointerTo(VT_UINT), kOut)}),
        Method(kDispatchMemidBase + 1, "GetTypeInfo", 4, VT_HRESULT,
               {Param("itinfo", Simple(VT_UINT), kIn), Param("lcid", Simple(VT_UI4), kIn),
                Param("pptinfo", PointerTo(VT_VOID, 2), kOut)}),
        Method(kDispatchMemidBase + 2, "GetIDsOfNames", 5, VT_HRESULT,
               {Param("riid", PointerTo(VT_VOID), kIn), Param("rgszNames", PointerTo(VT_I1, 2), kIn),
                Param("cNames", Simple(VT_UINT), kIn), Param("lcid", Simple(VT_UI4), kIn),
                Param("rgdispid", PointerTo(VT_I4), kOut)}),
        Method(kDispatchMemidBase + 3, "Invoke", 6, VT_HRESULT,
               {Param("dispidMember", Simple(VT_I4), kIn), Param("riid", PointerTo(VT_VOID), kIn),
                Param("lcid", Simple(VT_UI4), kIn), Param("wFlags", Simple(VT_UI2), kIn),
                Param("pdispparams", PointerTo(VT_VOID), kIn), Param("pvarResult", PointerTo(VT_VARIANT), kOut),
                Param("pexcepinfo", PointerTo(VT_VOID), kOut), Param("puArgErr", PointerTo(VT_UINT), kOut)}),
    };
    dispatch.implTypes.push_back(ImplTypeModel{kBuiltinUnknownHref, 0});

    // The indices are taken before the push_backs, which must therefore keep this order: with five
    // file types IUnknown becomes 5 and IDispatch 6, with chains {5} and {5, 6}. Base and chain
    // are set by hand because the reader links only the file's own types.
    lib.unknownIndex = int(lib.types.size());
    lib.dispatchIndex = lib.unknownIndex + 1;
    unknown.chain = {lib.unknownIndex};
    dispatch.baseIndex = lib.unknownIndex;
    dispatch.chain = {lib.unknownIndex, lib.dispatchIndex};
    lib.types.push_back(std::move(unknown));
    lib.types.push_back(std::move(dispatch));
}

}  // namespace standin::typelib
