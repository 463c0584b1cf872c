// Early returns for code that answers statuses, and their throwing
// counterparts, named apart so that noexcept code cannot throw by accident.
#pragma once

#include <new>

#include "comkit/com_headers.h"
#include "comkit/error_boundary.h"

// Answers the status of `expression` when it is a failure.
#define RETURN_IF_FAILED(expression)                       \
    do {                                                   \
        const HRESULT comkit_status_ = (expression);       \
        if (FAILED(comkit_status_)) return comkit_status_; \
    } while (false)

// Answers `status` when `condition` holds.
#define RETURN_HR_IF(status, condition) \
    do {                                \
        if (condition) return (status); \
    } while (false)

// Answers `status` when `pointer` is null.
#define RETURN_HR_IF_NULL(status, pointer) RETURN_HR_IF(status, (pointer) == nullptr)

// Answers E_OUTOFMEMORY when an allocation gave a null `pointer`.
#define RETURN_IF_NULL_ALLOC(pointer) RETURN_HR_IF(E_OUTOFMEMORY, (pointer) == nullptr)

// Throws comkit::HResultError when `expression` is a failure.
#define THROW_IF_FAILED(expression) ::comkit::ThrowIfFailed(expression)

// Throws std::bad_alloc when an allocation gave a null `pointer`.
#define THROW_IF_NULL_ALLOC(pointer)                      \
    do {                                                  \
        if ((pointer) == nullptr) throw std::bad_alloc(); \
    } while (false)
