// Automation types: VARIANT, SAFEARRAY, DISPPARAMS, EXCEPINFO, type
// descriptions, IDispatch, ITypeInfo and ITypeLib, with 64-bit Windows layouts.
#pragma once

#include "unknown.h"

// Declares the data that automation calls exchange and the interfaces that carry them. A caller
// packs VARIANTs into DISPPARAMS, passes them to IDispatch::Invoke with a member's DISPID, and
// gets back a VARIANT or an EXCEPINFO. ITypeLib hands out ITypeInfo objects, whose TYPEATTR,
// FUNCDESC and VARDESC records describe those members and their types. Many records are unions
// read through a separate tag, so the tag has to be checked first. Field order, sizes and the
// order of virtual methods are a binary contract: a change to one breaks callers compiled against
// the 64-bit Windows layout.
struct IDispatch;
struct ITypeInfo;
struct ITypeLib;
struct ITypeComp;
struct IRecordInfo;

// The low twelve bits name a base type and the high bits modify it. An array of strings is
// VT_ARRAY | VT_BSTR, 0x2000 + 8 = 0x2008, and masking that with VT_TYPEMASK gives 8 again. Some
// values, such as VT_PTR and VT_USERDEFINED, serve type descriptions and are not types of a
// VARIANT's value.
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xffff,
    VT_ILLEGALMASKED = 0x0fff,
    VT_TYPEMASK = 0x0fff
};

// The last index of a dimension is lLbound + cElements - 1: four elements from 1 run from 1 to 4.
typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND, *LPSAFEARRAYBOUND;

typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // Counts outstanding locks; while it is not zero the data must neither move nor be freed.
    ULONG cLocks;
    PVOID pvData;
    // Declared with one entry but allocated with cDims of them, so sizeof covers one dimension:
    // three need 32 + 2 * 8 = 48 bytes. The entries stand in reverse, the leftmost dimension last.
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY, *LPSAFEARRAY;

// The first flags tell where the array lives and whether it may be resized; the later ones tell
// what its elements are, and so how they must be released when the array is destroyed.
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_RESERVED 0xF008

typedef struct tagVARIANT VARIANT;
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANT* LPVARIANTARG;

struct tagVARIANT {
    union {
        struct {
            // Selects the live member of the union below. Setting it converts nothing, and
            // VariantClear trusts it to decide what to free.
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            // All members share the same bytes. Writing a narrow one, such as bVal, leaves the
            // other bytes as they were, so a VARIANT compared or copied as raw memory should be
            // zeroed first.
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                // True is -1 (all sixteen bits set), not 1, so test against zero rather than
                // comparing with a C++ true.
                VARIANT_BOOL boolVal;
                SCODE scode;
                // A 64-bit integer scaled by 10,000: the amount 1.25 is held as 12500.
                CY cyVal;
                // Days since 30 December 1899, with the time of day as the fraction: 1.5 is noon
                // on 31 December 1899.
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                // The pointer members go with VT_BYREF. They refer to storage that someone else
                // owns, which VariantClear does not free and which must outlive this VARIANT.
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
                // Two pointers, the widest member: it brings the value to 16 bytes and the whole
                // VARIANT to 24.
                struct {
                    PVOID pvRecord;
                    IRecordInfo* pRecInfo;
                } brecVal;
            };
        };
        // Lies over the header as well as the value: the first two bytes of a DECIMAL are the same
        // bytes as vt. Store the decimal first and set vt to VT_DECIMAL afterwards, or the store
        // overwrites the type.
        DECIMAL decVal;
    };
};

static_assert(sizeof(VARIANT) == 24, "VARIANT is 24 bytes");
// Eight bytes of header, four 16-bit words, come before the value.
static_assert(offsetof(VARIANT, lVal) == 8, "VARIANT value at offset 8");
static_assert(sizeof(SAFEARRAY) == 32, "SAFEARRAY layout");

#define V_VT(X) ((X)->vt)
// These tests give the flag's bit, not 1: a by-reference VARIANT yields 0x4000. Compare with zero.
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_ISVECTOR(X) (V_VT(X) & VT_VECTOR)
#define V_NONE(X) V_I2(X)
// The accessors from here on take a pointer and do not look at vt; the caller must have checked
// the type. They are lvalues, so they serve for writing too.
#define V_UI1(X) ((X)->bVal)
#define V_I2(X) ((X)->iVal)
#define V_I2REF(X) ((X)->piVal)
#define V_I4(X) ((X)->lVal)
#define V_I4REF(X) ((X)->plVal)
#define V_I8(X) ((X)->llVal)
#define V_R4(X) ((X)->fltVal)
#define V_R4REF(X) ((X)->pfltVal)
#define V_R8(X) ((X)->dblVal)
#define V_R8REF(X) ((X)->pdblVal)
#define V_BOOL(X) ((X)->boolVal)
#define V_ERROR(X) ((X)->scode)
#define V_BSTR(X) ((X)->bstrVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_UNKNOWNREF(X) ((X)->ppunkVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_DISPATCHREF(X) ((X)->ppdispVal)
#define V_ARRAY(X) ((X)->parray)
#define V_ARRAYREF(X) ((X)->pparray)
#define V_BYREF(X) ((X)->byref)
#define V_VARIANTREF(X) ((X)->pvarVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_UI4(X) ((X)->ulVal)

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01
// Makes a Boolean convert to the text "True" or "False" instead of "-1" or "0".
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_CALENDAR_HIJRI 0x08
#define VARIANT_LOCALBOOL 0x10

typedef struct tagDISPPARAMS {
    // Arguments stand in reverse: for f(a, b, c) rgvarg[0] is c and rgvarg[2] is a. Named
    // arguments come first, matched index for index with rgdispidNamedArgs.
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    // Counted within cArgs, not on top of it. A property put has one named argument,
    // DISPID_PROPERTYPUT, which marks the new value.
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    // An error is given either here or in scode; the one not used is zero.
    WORD wCode;
    WORD wReserved;
    // The three strings pass to the caller of Invoke, who frees them.
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When not null, the strings have not been filled in yet: the caller calls this with the
    // structure before reading them.
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO, *LPEXCEPINFO;

static_assert(sizeof(DISPPARAMS) == 24, "DISPPARAMS layout");
// 64 bytes with padding: four after wReserved, four after dwHelpContext and four at the end keep
// the pointers and the whole on 8-byte boundaries.
static_assert(sizeof(EXCEPINFO) == 64, "EXCEPINFO layout");

// Bits that may be combined: a caller that cannot tell a method from a property read passes
// DISPATCH_METHOD | DISPATCH_PROPERTYGET, 3.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define DISPID_UNKNOWN (-1)
// The default member, used when an object is invoked without naming one. Negative identifiers are
// reserved for the meanings below.
#define DISPID_VALUE (0)
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
// Passed to ITypeInfo::GetDocumentation, asks about the type itself rather than one of its
// members.
#define MEMBERID_NIL DISPID_UNKNOWN

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 } SYSKIND;

typedef enum tagTYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
    TKIND_MAX = 8
} TYPEKIND;

typedef enum tagFUNCKIND {
    FUNC_VIRTUAL = 0,
    FUNC_PUREVIRTUAL = 1,
    FUNC_NONVIRTUAL = 2,
    FUNC_STATIC = 3,
    FUNC_DISPATCH = 4
} FUNCKIND;

// The values equal the DISPATCH_ flags bit for bit, so a FUNCDESC's invkind can be tested directly
// against the wFlags of a call.
typedef enum tagINVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;

typedef enum tagCALLCONV {
    CC_FASTCALL = 0,
    CC_CDECL = 1,
    CC_MSCPASCAL = 2,
    // The same value as CC_MSCPASCAL, so a switch cannot have a case for both.
    CC_PASCAL = 2,
    CC_MACPASCAL = 3,
    CC_STDCALL = 4,
    CC_FPFASTCALL = 5,
    CC_SYSCALL = 6,
    CC_MPWCDECL = 7,
    CC_MPWPASCAL = 8,
    CC_MAX = 9
} CALLCONV;

typedef enum tagVARKIND { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 } VARKIND;

typedef enum tagDESCKIND {
    DESCKIND_NONE = 0,
    DESCKIND_FUNCDESC = 1,
    DESCKIND_VARDESC = 2,
    DESCKIND_TYPECOMP = 3,
    DESCKIND_IMPLICITAPPOBJ = 4,
    DESCKIND_MAX = 5
} DESCKIND;

#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FLCID 0x04
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
#define PARAMFLAG_FHASCUSTDATA 0x40

// The same bits as the PARAMFLAG_ values, so the flags in an ELEMDESC read alike through either
// member of its union.
#define IDLFLAG_NONE PARAMFLAG_NONE
#define IDLFLAG_FIN PARAMFLAG_FIN
#define IDLFLAG_FOUT PARAMFLAG_FOUT
#define IDLFLAG_FLCID PARAMFLAG_FLCID
#define IDLFLAG_FRETVAL PARAMFLAG_FRETVAL

#define TYPEFLAG_FAPPOBJECT 0x0001
#define TYPEFLAG_FCANCREATE 0x0002
#define TYPEFLAG_FLICENSED 0x0004
#define TYPEFLAG_FPREDECLID 0x0008
#define TYPEFLAG_FHIDDEN 0x0010
#define TYPEFLAG_FCONTROL 0x0020
#define TYPEFLAG_FDUAL 0x0040
#define TYPEFLAG_FNONEXTENSIBLE 0x0080
#define TYPEFLAG_FOLEAUTOMATION 0x0100
#define TYPEFLAG_FRESTRICTED 0x0200
#define TYPEFLAG_FAGGREGATABLE 0x0400
#define TYPEFLAG_FREPLACEABLE 0x0800
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define TYPEFLAG_FREVERSEBIND 0x2000
#define TYPEFLAG_FPROXY 0x4000

#define FUNCFLAG_FRESTRICTED 0x0001
#define FUNCFLAG_FSOURCE 0x0002
#define FUNCFLAG_FBINDABLE 0x0004
#define FUNCFLAG_FREQUESTEDIT 0x0008
#define FUNCFLAG_FDISPLAYBIND 0x0010
#define FUNCFLAG_FDEFAULTBIND 0x0020
#define FUNCFLAG_FHIDDEN 0x0040
#define FUNCFLAG_FUSESGETLASTERROR 0x0080
#define FUNCFLAG_FDEFAULTCOLLELEM 0x0100
#define FUNCFLAG_FUIDEFAULT 0x0200
#define FUNCFLAG_FNONBROWSABLE 0x0400
#define FUNCFLAG_FREPLACEABLE 0x0800
#define FUNCFLAG_FIMMEDIATEBIND 0x1000

#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4
#define IMPLTYPEFLAG_FDEFAULTVTABLE 0x8

typedef struct tagARRAYDESC ARRAYDESC;

// vt chooses the member: lptdesc for VT_PTR and VT_SAFEARRAY, lpadesc for VT_CARRAY, hreftype for
// VT_USERDEFINED; simple types use none. A BSTR* is VT_PTR whose lptdesc has vt VT_BSTR, so
// reading a type may take several steps.
typedef struct tagTYPEDESC {
    union {
        struct tagTYPEDESC* lptdesc;
        ARRAYDESC* lpadesc;
        // A handle that has meaning just for the ITypeInfo that gave it; that object's
        // GetRefTypeInfo turns it into a type.
        HREFTYPE hreftype;
    };
    VARTYPE vt;
} TYPEDESC;

struct tagARRAYDESC {
    TYPEDESC tdescElem;
    USHORT cDims;
    // As in SAFEARRAY, one declared entry stands for cDims of them.
    SAFEARRAYBOUND rgbounds[1];
};

typedef struct tagPARAMDESCEX {
    ULONG cBytes;
    VARIANTARG varDefaultValue;
} PARAMDESCEX, *LPPARAMDESCEX;

typedef struct tagPARAMDESC {
    // Holds the default value when wParamFlags has PARAMFLAG_FHASDEFAULT; without that flag it is
    // not to be followed.
    LPPARAMDESCEX pparamdescex;
    USHORT wParamFlags;
} PARAMDESC;

typedef struct tagIDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
} IDLDESC;

typedef struct tagELEMDESC {
    TYPEDESC tdesc;
    // Both members put eight bytes before a 16-bit flags word, so the flags lie at the same offset
    // in each.
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
} ELEMDESC, *LPELEMDESC;

typedef struct tagTYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    // The counts bound the indexes of GetFuncDesc, GetVarDesc and GetRefTypeOfImplType, which run
    // from 0 to the count less one.
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    // Meaningful when typekind is TKIND_ALIAS: the type that the alias stands for.
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
} TYPEATTR, *LPTYPEATTR;

typedef struct tagFUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    // An array of cParams entries, in declaration order, unlike the reversed rgvarg of a call.
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    // A byte offset into the virtual table, not a slot number. With 8-byte slots, the first method
    // after IDispatch's seven is at 56.
    SHORT oVft;
    SHORT cScodes;
    // The return value's type; the parameters are in lprgelemdescParam.
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
} FUNCDESC, *LPFUNCDESC;

typedef struct tagVARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    // varkind decides: lpvarValue for VAR_CONST, the constant's value; oInst for VAR_PERINSTANCE,
    // the field's offset in the instance.
    union {
        ULONG oInst;
        VARIANT* lpvarValue;
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
} VARDESC, *LPVARDESC;

typedef struct tagTLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
} TLIBATTR, *LPTLIBATTR;

// Carries no tag of its own: the DESCKIND that ITypeComp::Bind answers beside it tells which
// pointer is set.
typedef union tagBINDPTR {
    FUNCDESC* lpfuncdesc;
    VARDESC* lpvardesc;
    ITypeComp* lptcomp;
} BINDPTR;

struct IDispatch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    // The first name is the member and the others are its parameters. Names not found get
    // DISPID_UNKNOWN, and the call as a whole then fails.
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                    DISPID* rgDispId) = 0;
    // riid is reserved and must be IID_NULL. On a bad argument puArgErr receives its index in
    // rgvarg, which counts from the last argument. DISP_E_EXCEPTION tells the caller to read
    // pExcepInfo.
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                             DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) = 0;
};
typedef IDispatch* LPDISPATCH;

struct ITypeComp : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Bind(LPOLESTR szName, ULONG lHashVal, WORD wFlags, ITypeInfo** ppTInfo,
                                           DESCKIND* pDescKind, BINDPTR* pBindPtr) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindType(LPOLESTR szName, ULONG lHashVal, ITypeInfo** ppTInfo,
                                               ITypeComp** ppTComp) = 0;
};

// Attributes and descriptions are lent by the object that gave them: each successful GetTypeAttr,
// GetFuncDesc or GetVarDesc needs the matching Release call on the same ITypeInfo, and the
// pointers inside are not to be used after it.
struct ITypeInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    // The first of two steps to a base or implemented interface: the handle it gives goes to
    // GetRefTypeInfo, which gives the ITypeInfo.
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                       DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName,
                                                  BSTR* pBstrName, WORD* pwOrdinal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) = 0;
};
typedef ITypeInfo* LPTYPEINFO;

struct ITypeLib : public IUnknown {
    // Answers the count itself, not an HRESULT, unlike the IDispatch method of the same name.
    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) = 0;
    // An index of -1 asks about the library itself instead of one of its types.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                       DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) = 0;
    // pcFound goes both ways: on entry the room in the two arrays, on return the number of matches
    // written.
    virtual HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo,
                                               MEMBERID* rgMemId, USHORT* pcFound) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
};
typedef ITypeLib* LPTYPELIB;

struct IEnumVARIANT : public IUnknown {
    // S_FALSE means that fewer than celt were left; pCeltFetched then tells how many entries of
    // rgVar are filled. The caller clears those.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) = 0;
};

// Details of the last error beyond its HRESULT. The strings it gives belong to the caller, who
// frees them.
struct IErrorInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) = 0;
};
