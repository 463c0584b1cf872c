// The identifier of each interface, and the interface it derives from, as
// traits declared beside the interface: there is no __uuidof on Linux
// compilers. The macros are used at global scope.
#pragma once

#include <type_traits>

#include "comkit/com_headers.h"

namespace comkit {

// No generic definitions: using an interface that has none does not compile.
template <class Interface>
struct InterfaceId;  // static const IID& Get() noexcept
template <class Interface>
struct InterfaceBase;  // using Type: the interface it derives from

template <class Interface>
const IID& IidOf() noexcept
{
    return InterfaceId<Interface>::Get();
}

}  // namespace comkit

// An identifier that is only ever asked for, never implemented as an
// interface (a class's private identity, see comkit::SelfIdentity).
#define COMKIT_INTERFACE_ID(Interface, iid)              \
    template <>                                          \
    struct comkit::InterfaceId<Interface> {              \
        static const IID& Get() noexcept { return iid; } \
    }

// An interface that objects implement: its identifier, and the interface it
// derives from, so that an object listing it answers its ancestors too.
#define COMKIT_INTERFACE(Interface, Base, iid)                                                \
    COMKIT_INTERFACE_ID(Interface, iid);                                                      \
    template <>                                                                               \
    struct comkit::InterfaceBase<Interface> {                                                 \
        static_assert(std::is_base_of_v<Base, Interface>, #Interface " derives from " #Base); \
        using Type = Base;                                                                    \
    }

COMKIT_INTERFACE_ID(IUnknown, IID_IUnknown);
template <>
struct comkit::InterfaceBase<IUnknown> {
    using Type = void;
};
COMKIT_INTERFACE(IDispatch, IUnknown, IID_IDispatch);
COMKIT_INTERFACE(IClassFactory, IUnknown, IID_IClassFactory);
COMKIT_INTERFACE(ITypeInfo, IUnknown, IID_ITypeInfo);
COMKIT_INTERFACE(ITypeLib, IUnknown, IID_ITypeLib);
COMKIT_INTERFACE(ISequentialStream, IUnknown, IID_ISequentialStream);
COMKIT_INTERFACE(IStream, ISequentialStream, IID_IStream);
COMKIT_INTERFACE(IPersist, IUnknown, IID_IPersist);
