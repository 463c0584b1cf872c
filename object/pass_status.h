// The status of a loop over array items. Every pass runs; the loop answers
// the last pass's status, unless a pass failed, in which case the first
// failure is answered so that it cannot be hidden by later passes. Exhausted
// memory is the exception: every later pass would fail alike (a count of
// two billion would make two billion failing passes), so the loop stops
// there and answers E_OUTOFMEMORY.
#pragma once

#include "platform/platform.h"

namespace qiv {

class PassStatus {
public:
    // The status answered when no pass runs.
    explicit PassStatus(HRESULT beforeLoop) noexcept : m_last(beforeLoop) {}

    // False when the loop must stop.
    [[nodiscard]] bool Record(HRESULT status) noexcept
    {
        m_last = status;
        if (FAILED(status) && SUCCEEDED(m_firstFailure)) m_firstFailure = status;
        if (status == E_OUTOFMEMORY) m_outOfMemory = true;
        return !m_outOfMemory;
    }

    HRESULT Result() const noexcept
    {
        if (m_outOfMemory) return E_OUTOFMEMORY;
        return FAILED(m_firstFailure) ? m_firstFailure : m_last;
    }

private:
    HRESULT m_last;
    HRESULT m_firstFailure = S_OK;
    bool m_outOfMemory = false;
};

}  // namespace qiv
