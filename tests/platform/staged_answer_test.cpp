// A boundary whose body marks stages: an exception raised inside a stage
// answers the stage's status, one raised outside every stage what the
// translation makes of it, and a stage that ended gives way to the one
// around it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/error_boundary.h"

namespace qiv {
namespace {

// The two stage statuses differ from each other and from what std::bad_alloc and
// std::runtime_error translate to, so an answer from the wrong source shows.
constexpr HRESULT kStageStatus = E_FAIL;
constexpr HRESULT kInnerStageStatus = E_ACCESSDENIED;

// The body is a plain function pointer, so the lambdas below can capture nothing and take their
// statuses from the constants above.
struct StageCase {
    const char* name;
    HRESULT (*body)(StagedAnswer&);
    HRESULT expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.name; }

class StagedBoundary : public ::testing::TestWithParam<StageCase> {};

TEST_P(StagedBoundary, AnswersByTheStageThatRaised)
{
    EXPECT_EQ(CallNoThrowInStages(GetParam().body), GetParam().expected);
}

// S_FALSE in the first case shows that a returned status passes through as it is, not as a plain
// S_OK. The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, StagedBoundary,
    ::testing::Values(StageCase{"no_exception", [](StagedAnswer&) -> HRESULT { return S_FALSE; }, S_FALSE},
                      StageCase{"out_of_memory_outside_every_stage",
                                [](StagedAnswer&) -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
                      StageCase{"status_error_outside_every_stage",
                                [](StagedAnswer&) -> HRESULT { throw HResultError(E_ACCESSDENIED); }, E_ACCESSDENIED},
                      StageCase{"other_exception_outside_every_stage",
                                [](StagedAnswer&) -> HRESULT { throw std::runtime_error("x"); }, E_UNEXPECTED},
                      StageCase{"out_of_memory_inside_a_stage",
                                [](StagedAnswer& answer) -> HRESULT {
                                    // The stage needs a name, since an unnamed temporary would end
                                    // at the semicolon. Unwinding destroys it before a handler
                                    // outside the body runs, so its status has to outlast it.
                                    const StagedAnswer::Stage stage(answer, kStageStatus);
                                    throw std::bad_alloc();
                                },
                                kStageStatus},
                      StageCase{"any_exception_inside_a_stage",
                                [](StagedAnswer& answer) -> HRESULT {
                                    // The same exception outside a stage answers E_UNEXPECTED; the
                                    // stage's status takes precedence over the translation.
                                    const StagedAnswer::Stage stage(answer, kStageStatus);
                                    throw std::runtime_error("x");
                                },
                                kStageStatus},
                      StageCase{"after_a_stage_that_ended",
                                [](StagedAnswer& answer) -> HRESULT {
                                    {
                                        // This stage ends at its brace with no exception in
                                        // flight, so its status must lapse and the later exception
                                        // is translated as usual.
                                        const StagedAnswer::Stage stage(answer, kStageStatus);
                                    }
                                    throw std::bad_alloc();
                                },
                                E_OUTOFMEMORY},
                      StageCase{"inside_a_stage_within_a_stage",
                                [](StagedAnswer& answer) -> HRESULT {
                                    const StagedAnswer::Stage outer(answer, kStageStatus);
                                    // One exception unwinds both stages, the inner first. The
                                    // outer one must not replace the status the inner has already
                                    // given.
                                    const StagedAnswer::Stage inner(answer, kInnerStageStatus);
                                    throw std::bad_alloc();
                                },
                                kInnerStageStatus},
                      StageCase{"after_an_inner_stage_that_ended",
                                [](StagedAnswer& answer) -> HRESULT {
                                    const StagedAnswer::Stage outer(answer, kStageStatus);
                                    {
                                        // Once the inner stage ends normally, the outer one counts
                                        // again: the answer is neither the inner status nor
                                        // E_OUTOFMEMORY.
                                        const StagedAnswer::Stage inner(answer, kInnerStageStatus);
                                    }
                                    throw std::bad_alloc();
                                },
                                kStageStatus}),
    [](const ::testing::TestParamInfo<StageCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv
