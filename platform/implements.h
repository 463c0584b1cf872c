// QueryInterface, AddRef and Release generated from a list of interfaces,
// from the toolkit.
#pragma once

#include <comkit/implements.h>

#include "platform/interface_id.h"

namespace qiv {

using comkit::CountedFrom;
using comkit::CreatorOwns;
using comkit::ImplementationOf;
using comkit::Implements;
using comkit::InterfaceTable;
using comkit::NotCounted;
using comkit::SelfIdentity;

}  // namespace qiv
