// The status of a loop over array items. Every pass runs; the loop answers
// the last pass's status, unless a pass failed, in which case the first
// failure is answered so that it cannot be hidden by later passes.
#pragma once

#include "platform/platform.h"

namespace qiv {

class PassStatus {
public:
    // The status answered when no pass runs.
    explicit PassStatus(HRESULT beforeLoop) noexcept : m_last(beforeLoop) {}

    void Record(HRESULT status) noexcept
    {
        m_last = status;
        if (FAILED(status) && SUCCEEDED(m_firstFailure)) m_firstFailure = status;
    }

    HRESULT Result() const noexcept { return FAILED(m_firstFailure) ? m_firstFailure : m_last; }

private:
    HRESULT m_last;
    HRESULT m_firstFailure = S_OK;
};

}  // namespace qiv
