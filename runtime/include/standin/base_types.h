// Basic scalar types of the 64-bit Windows ABI, as seen from Linux.
// IDL "long" is 32 bits: never use the C "long" (64 bits on Linux) for it.
#pragma once

#include <cstddef>
#include <cstdint>

#define STDMETHODCALLTYPE
#define WINAPI
#define CALLBACK
#define STDAPICALLTYPE
// The calling-convention macros above expand to nothing, so STDAPI f() becomes plain extern "C"
// HRESULT f(). HRESULT may be declared further down because a macro body is only looked up where
// it is used.
#define EXTERN_C extern "C"
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE
#define WINOLEAPI STDAPI
#define WINOLEAUTAPI STDAPI
// Takes just the name, so the parameter list and PURE follow it: STDMETHOD(Next)(int n) PURE;
// becomes virtual HRESULT Next(int n) = 0;
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define PURE = 0

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef unsigned char BYTE;
typedef BYTE* LPBYTE;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t BOOL;
typedef float FLOAT;
typedef double DOUBLE;
typedef size_t SIZE_T;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;

// wchar_t is 32 bits on Linux, so wide text here needs u"..." literals, not L"...".
typedef char16_t WCHAR;
typedef char16_t OLECHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The same type as LPOLESTR to the compiler, yet a BSTR has a tag and byte length in front of its
// text. SysFreeString aborts when that tag is missing.
typedef OLECHAR* BSTR;

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef DWORD HREFTYPE;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef double DATE;

typedef void* HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HINSTANCE;
typedef HINSTANCE HMODULE;

#define TRUE 1
#define FALSE 0
// All 16 bits set, so a true VARIANT_BOOL does not compare equal to TRUE, which is 1.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define MAX_PATH 260

typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef union tagCY {
    struct {
        ULONG Lo;
        LONG Hi;
    } s;
    LONGLONG int64;
} CY, CURRENCY;

// Hi32 and Lo64 form a 96-bit integer that is divided by ten to the power of scale: 1.25 is Lo64 =
// 125 with scale = 2.
typedef struct tagDEC {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
} DECIMAL;

static_assert(sizeof(LONG) == 4, "LONG must be 32 bits");
static_assert(sizeof(OLECHAR) == 2, "OLECHAR must be 16 bits");
static_assert(sizeof(DECIMAL) == 16, "DECIMAL layout");
