// Identifiers of the persistence and XML document interfaces. These come
// from two more platform headers than the rest of the toolkit, which both
// builds also have.
#pragma once

#include <ocidl.h>
#include <msxml.h>

#include "comkit/interface_id.h"

COMKIT_INTERFACE(IPersistStreamInit, IPersist, IID_IPersistStreamInit);
COMKIT_INTERFACE(IXMLDocument, IDispatch, IID_IXMLDocument);
COMKIT_INTERFACE(IXMLElement, IDispatch, IID_IXMLElement);
COMKIT_INTERFACE(IXMLElementCollection, IDispatch, IID_IXMLElementCollection);
COMKIT_INTERFACE(IXMLError, IUnknown, IID_IXMLError);
