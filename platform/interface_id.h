// The identifier of each interface type, as a trait: there is no __uuidof
// on Linux compilers. Other folders add specialisations for their own
// interfaces beside the declaration.
#pragma once

#include "platform/platform.h"

namespace qiv {

template <class Interface>
struct InterfaceId;  // no generic definition: an interface without one does not compile

#define QIV_DECLARE_INTERFACE_ID(Interface, iid)              \
    template <>                                               \
    struct InterfaceId<Interface> {                           \
        static const IID& Get() noexcept { return iid; }      \
    }

QIV_DECLARE_INTERFACE_ID(IUnknown, IID_IUnknown);
QIV_DECLARE_INTERFACE_ID(IDispatch, IID_IDispatch);
QIV_DECLARE_INTERFACE_ID(IClassFactory, IID_IClassFactory);
QIV_DECLARE_INTERFACE_ID(ITypeInfo, IID_ITypeInfo);
QIV_DECLARE_INTERFACE_ID(ITypeLib, IID_ITypeLib);
QIV_DECLARE_INTERFACE_ID(IStream, IID_IStream);
QIV_DECLARE_INTERFACE_ID(IPersistStreamInit, IID_IPersistStreamInit);
QIV_DECLARE_INTERFACE_ID(IXMLDocument, IID_IXMLDocument);
QIV_DECLARE_INTERFACE_ID(IXMLElement, IID_IXMLElement);
QIV_DECLARE_INTERFACE_ID(IXMLElementCollection, IID_IXMLElementCollection);
QIV_DECLARE_INTERFACE_ID(IXMLError, IID_IXMLError);

template <class Interface>
const IID& IidOf() noexcept
{
    return InterfaceId<Interface>::Get();
}

}  // namespace qiv
