// The one error boundary of every interface method: exceptions raised
// inside a method body become statuses here and never cross the interface.
#pragma once

#include <exception>
#include <new>

#include "platform/platform.h"

namespace qiv {

// A status raised as an exception by throwing helpers.
class HResultError : public std::exception {
public:
    explicit HResultError(HRESULT status) noexcept : m_status(status) {}
    HRESULT Status() const noexcept { return m_status; }
    const char* what() const noexcept override { return "HRESULT failure"; }

private:
    HRESULT m_status;
};

// Maps the exception in flight: std::bad_alloc is E_OUTOFMEMORY, an
// HResultError its own status, anything else the given fallback.
HRESULT TranslateCurrentException(HRESULT fallback = E_UNEXPECTED) noexcept;

// Runs body() and answers its status; an exception becomes a status.
template <class Body>
HRESULT CallNoThrow(Body&& body, HRESULT fallback = E_UNEXPECTED) noexcept
{
    try {
        return body();
    } catch (...) {
        return TranslateCurrentException(fallback);
    }
}

// Runs body() and answers its status; any exception, exhausted memory
// included, becomes `status`. For methods that answer one status for every
// failure that their own work raises.
template <class Body>
HRESULT CallNoThrowAnswering(HRESULT status, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return status;
    }
}

inline void ThrowIfFailed(HRESULT status)
{
    if (FAILED(status)) throw HResultError(status);
}

}  // namespace qiv
