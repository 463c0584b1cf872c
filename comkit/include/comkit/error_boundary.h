// The one error boundary of interface methods and exported functions: the
// body runs inside it, and an exception raised there becomes an answer and
// never crosses the interface. What the answer is, is the boundary's
// policy: a callable that runs while the exception is in flight.
#pragma once

#include <exception>
#include <new>

#include "comkit/com_headers.h"

namespace comkit {

// A status raised as an exception by throwing helpers.
class HResultError : public std::exception {
public:
    explicit HResultError(HRESULT status) noexcept : m_status(status) {}
    HRESULT Status() const noexcept { return m_status; }
    const char* what() const noexcept override { return "HRESULT failure"; }

private:
    HRESULT m_status;
};

[[noreturn]] inline void ThrowHResult(HRESULT status) { throw HResultError(status); }

inline void ThrowIfFailed(HRESULT status)
{
    if (FAILED(status)) ThrowHResult(status);
}

// Maps the exception in flight: std::bad_alloc is E_OUTOFMEMORY, an
// HResultError its own status, anything else the given fallback.
inline HRESULT TranslateCurrentException(HRESULT fallback = E_UNEXPECTED) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const HResultError& error) {
        return error.Status();
    } catch (...) {
        return fallback;
    }
}

// Policy: the exception's own status (TranslateCurrentException).
struct TranslateException {
    HRESULT fallback = E_UNEXPECTED;
    HRESULT operator()() const noexcept { return TranslateCurrentException(fallback); }
};

// Policy: one answer for every failure, exhausted memory included.
template <class Result>
struct AnswerAlways {
    Result answer;
    Result operator()() const noexcept { return answer; }
};

// Policy: a Win32 error code, outOfMemory for std::bad_alloc and otherwise
// for anything else.
template <class Code>
struct Win32Error {
    Code outOfMemory;
    Code otherwise;
    Code operator()() const noexcept
    {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            return outOfMemory;
        } catch (...) {
            return otherwise;
        }
    }
};

// Policy of a function that tells its failure through the thread's last
// error: sets the code that Win32Error gives and answers failed.
template <class Result>
struct LastErrorAnswering {
    Result failed;
    Win32Error<DWORD> code;
    Result operator()() const noexcept
    {
        SetLastError(code());
        return failed;
    }
};

// Runs body() and answers its result; an exception becomes onException().
template <class Policy, class Body>
auto Boundary(Policy onException, Body&& body) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return onException();
    }
}

// The boundary of a method that answers what its exception says.
template <class Body>
HRESULT CallNoThrow(Body&& body, HRESULT fallback = E_UNEXPECTED) noexcept
{
    return Boundary(TranslateException{fallback}, body);
}

// The boundary of a method that answers `status` for every failure that
// its own work raises.
template <class Body>
HRESULT CallNoThrowAnswering(HRESULT status, Body&& body) noexcept
{
    return Boundary(AnswerAlways<HRESULT>{status}, body);
}

}  // namespace comkit
