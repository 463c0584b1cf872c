// Where the helper object's type library comes from.
#pragma once

#include "platform/com_ptr.h"
#include "platform/platform.h"

namespace qiv {

// The registered library; failing that, the library inside this module,
// then the file beside it (both by the module's own full path), then the
// file "QivXml.tlb" by its bare name, which the runtime searches for. None
// of these loads registers anything. The answer is the first success, or
// the bare name's status. Throws std::bad_alloc.
HRESULT LoadOwnTypeLibrary(ComPtr<ITypeLib>& library);

}  // namespace qiv
