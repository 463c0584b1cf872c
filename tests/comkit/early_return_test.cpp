/*
 * Runs each returning macro inside a small function that counts how far it got, so the answer and
 * the counters together show whether the macro left the function. The throwing forms are called
 * directly, because they leave by an exception.
 */
#include <gtest/gtest.h>

#include <comkit/early_return.h>

#include <new>

namespace comkit::test {
namespace {

// One body per early return, each counting how far it got.
struct Progress {
    int reached = 0;
    int evaluated = 0;
};

HRESULT ReturnIfFailed(Progress& run, HRESULT status)
{
    // The comma expression counts evaluations, so a macro that evaluated its argument once to test
    // and again to return it would give 2. The inner parentheses keep the comma from splitting the
    // macro's argument.
    RETURN_IF_FAILED((++run.evaluated, status));
    ++run.reached;
    return S_OK;
}

HRESULT ReturnIfNullAlloc(Progress& run, const void* pointer)
{
    RETURN_IF_NULL_ALLOC(pointer);
    ++run.reached;
    return S_OK;
}

HRESULT ReturnHrIf(Progress& run, bool condition)
{
    RETURN_HR_IF(E_INVALIDARG, condition);
    RETURN_HR_IF_NULL(E_POINTER, condition ? nullptr : &run);
    ++run.reached;
    return S_OK;
}

TEST(EarlyReturn, ReturnsOnlyOnFailureAndEvaluatesOnce)
{
    struct StatusCase {
        HRESULT status;
        HRESULT answer;
        int reached;
    };
    // S_FALSE is a success code, so the function runs on and answers its own S_OK.
    for (const StatusCase& c :
         {StatusCase{S_OK, S_OK, 1}, StatusCase{S_FALSE, S_OK, 1}, StatusCase{E_OUTOFMEMORY, E_OUTOFMEMORY, 0},
          StatusCase{DISP_E_BADINDEX, DISP_E_BADINDEX, 0}}) {
        Progress run;
        EXPECT_EQ(ReturnIfFailed(run, c.status), c.answer);
        EXPECT_EQ(run.reached, c.reached);
        EXPECT_EQ(run.evaluated, 1);
    }
    Progress run;
    int cell = 0;
    EXPECT_EQ(ReturnIfNullAlloc(run, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(ReturnIfNullAlloc(run, &cell), S_OK);
    EXPECT_EQ(ReturnHrIf(run, true), E_INVALIDARG);
    EXPECT_EQ(ReturnHrIf(run, false), S_OK);
    // All four calls share run: the two that succeed add one each, the two that return early add
    // nothing.
    EXPECT_EQ(run.reached, 2);
}

TEST(EarlyReturn, TheThrowingFormsThrow)
{
    EXPECT_NO_THROW(THROW_IF_FAILED(S_FALSE));
    EXPECT_THROW(THROW_IF_FAILED(E_FAIL), HResultError);
    int cell = 0;
    EXPECT_NO_THROW(THROW_IF_NULL_ALLOC(&cell));
    EXPECT_THROW(THROW_IF_NULL_ALLOC(static_cast<int*>(nullptr)), std::bad_alloc);
}

}  // namespace
}  // namespace comkit::test
