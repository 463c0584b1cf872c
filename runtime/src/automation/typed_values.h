// One value of a VARTYPE at an address: its size, a deep copy and its
// release. Shared by VARIANT copies and SAFEARRAY elements, which own their
// strings, interfaces and nested VARIANTs the same way.
#pragma once

#include <standin/automation_types.h>

namespace standin {

// Bytes one element of the base type takes in a SAFEARRAY; 0 when the type
// cannot be an element type.
ULONG ElementSize(VARTYPE vt);

// Copies the value at from into the uninitialised storage at to: strings
// are duplicated, interfaces AddRef'd, VARIANTs copied with VariantCopy.
// E_OUTOFMEMORY leaves nothing at to that needs releasing.
HRESULT CopyTypedValue(VARTYPE vt, const void* from, void* to);

// Releases what the value at p owns and zeroes it.
void ClearTypedValue(VARTYPE vt, void* p);

// True for the types whose values own something.
bool OwnsResources(VARTYPE vt);

}  // namespace standin
