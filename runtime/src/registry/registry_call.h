// The boundary of every registry function: no exception leaves it.
#pragma once

#include <standin/hresults.h>

#include <new>

namespace standin::registry {

template <class Body>
LONG RegistryCall(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace standin::registry
