// Owners of global memory, registry keys and files, from the toolkit.
#pragma once

#include <comkit/kernel_handles.h>

#include "platform/platform.h"

namespace qiv {

using comkit::FileHandle;
using comkit::GlobalMemory;
using comkit::RegistryKey;
#if !defined(_WIN32)
using comkit::FileDescriptor;
#endif

}  // namespace qiv
