// Limits of the type-library reader. A type library is untrusted input: a
// crafted file can chain type descriptions or base interfaces into loops,
// and these caps end such walks with TYPE_E_INVDATAREAD instead of spinning
// or exhausting the stack.
#pragma once

#include <cstddef>

namespace standin::typelib {

// Levels in one type description (PTR -> PTR -> SAFEARRAY -> ...). Real
// signatures use at most four or five; a longer chain is taken as a loop.
#ifndef STANDIN_TYPELIB_MAX_TYPE_DEPTH
#define STANDIN_TYPELIB_MAX_TYPE_DEPTH 32
#endif
constexpr size_t kMaxTypeDepth = STANDIN_TYPELIB_MAX_TYPE_DEPTH;

// Interfaces from a type up to its root, the type itself and the built-in
// IUnknown and IDispatch included. Large libraries nest well under ten.
#ifndef STANDIN_TYPELIB_MAX_BASE_DEPTH
#define STANDIN_TYPELIB_MAX_BASE_DEPTH 64
#endif
constexpr size_t kMaxBaseDepth = STANDIN_TYPELIB_MAX_BASE_DEPTH;

}  // namespace standin::typelib
