// Turns the bytes of an MSFT type library into a validated TypeLibModel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "automation/typelib_model.h"

namespace standin::typelib {

// Every offset, count and reference in the file is checked before use.
// Answers TYPE_E_CANTLOADLIBRARY when the bytes are not an MSFT library at
// all, TYPE_E_INVDATAREAD when they are one but do not hold together,
// TYPE_E_UNSUPFORMAT for valid parts the reader does not describe (C arrays
// in signatures), E_OUTOFMEMORY when memory runs out.
// The model keeps the bytes.
HRESULT ReadTypeLib(std::vector<uint8_t> bytes, std::shared_ptr<const TypeLibModel>& model) noexcept;

// Appends the built-in IUnknown and IDispatch to a model and records their
// indices. Throws std::bad_alloc.
void AddBuiltinTypes(TypeLibModel& model);

}  // namespace standin::typelib
