// The error boundary of every interface method, from the toolkit: exceptions
// raised inside a method body become statuses there and never cross the
// interface. Each method has exactly one boundary, at its top; the code
// below it may throw and never catches.
#pragma once

#include <comkit/early_return.h>
#include <comkit/error_boundary.h>

#include <exception>

#include "platform/platform.h"

namespace qiv {

using comkit::Boundary;
using comkit::CallNoThrow;
using comkit::CallNoThrowAnswering;
using comkit::HResultError;
using comkit::ThrowIfFailed;
using comkit::TranslateCurrentException;

// What a boundary answers for an exception when a stage of its body answers
// exceptions its own way: outside every stage, what TranslateCurrentException
// makes of it; inside one, the stage's status.
class StagedAnswer {
public:
    // A stage lasts while this object lives. An exception that leaves the
    // stage leaves it marked, so that the boundary still sees where the
    // exception came from: the body catches nothing, so such an exception
    // ends at the boundary.
    class Stage {
    public:
        Stage(StagedAnswer& answer, HRESULT status) noexcept
            : m_answer(answer), m_outer(answer.m_status), m_exceptions(std::uncaught_exceptions())
        {
            answer.m_status = status;
        }
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;
        ~Stage()
        {
            if (std::uncaught_exceptions() == m_exceptions) m_answer.m_status = m_outer;
        }

    private:
        StagedAnswer& m_answer;
        HRESULT m_outer;
        int m_exceptions;
    };

    // Called while the exception is in flight.
    HRESULT operator()() const noexcept { return FAILED(m_status) ? m_status : TranslateCurrentException(); }

private:
    HRESULT m_status = S_OK;
};

// The boundary of a method whose body has stages (see StagedAnswer): the
// body is called with the answer, to mark its stages on.
template <class Body>
HRESULT CallNoThrowInStages(Body&& body) noexcept
{
    StagedAnswer answer;
    return Boundary([&answer]() noexcept { return answer(); }, [&]() { return body(answer); });
}

}  // namespace qiv
