// GUIDs and the well-known interface and class identifiers.
#pragma once

#include <cstring>

#include "base_types.h"

// Declares the 128-bit identifier that names interfaces and classes, its equality tests, and the
// well-known values. IID and CLSID are aliases of one struct, so the compiler accepts either in
// place of the other and one pair of operators serves both.
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;

typedef GUID IID;
typedef GUID CLSID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// 4 + 2 + 2 + 8 bytes leave no padding, which the memcmp below relies on: padding bytes could make
// equal identifiers differ.
static_assert(sizeof(GUID) == 16, "GUID layout");

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// Defined once in the stand-in library, with the platform's values.
extern "C" {
// Only declared here; comparisons go by value, so a caller's own copy of an identifier matches as
// well.
extern const IID GUID_NULL;
extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;
extern const IID IID_ITypeComp;
extern const IID IID_IEnumVARIANT;
extern const IID IID_IErrorInfo;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IPersist;
extern const IID IID_IPersistStreamInit;
extern const IID IID_IXMLDocument;
extern const IID IID_IXMLElement;
extern const IID IID_IXMLElementCollection;
extern const IID IID_IXMLError;
extern const CLSID CLSID_XMLDocument;
}
