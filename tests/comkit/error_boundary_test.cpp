/*
 * Checks the boundary that runs a callable and turns whatever it throws into a return value. A
 * table of throwing callables goes through CallNoThrow, which picks a status by exception, and
 * CallNoThrowAnswering, which gives one fixed status. Boundary is then run with explicit policies,
 * where the policy supplies the answer only after a throw and the body's own result otherwise
 * passes through. The last test covers ThrowIfFailed, which turns a failed status into an
 * exception.
 */
#include <gtest/gtest.h>

#include <comkit/error_boundary.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace comkit::test {
namespace {

using Raise = std::function<void()>;

struct Case {
    const char* name;
    Raise raise;
    HRESULT translated;  // by CallNoThrow with E_FAIL as its fallback
};

const Case kCases[] = {
    {"exhausted memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    {"a status", [] { ThrowHResult(DISP_E_BADINDEX); }, DISP_E_BADINDEX},
    {"a status thrown by ThrowIfFailed", [] { ThrowIfFailed(STG_E_READFAULT); }, STG_E_READFAULT},
    {"a standard exception", [] { throw std::runtime_error("no"); }, E_FAIL},
    {"anything else", [] { throw 7; }, E_FAIL},
};

TEST(ErrorBoundary, TranslatesEachKindOfException)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallNoThrow(
                      [&]() -> HRESULT {
                          // Each row throws here, so an answer of S_OK would mean that the
                          // exception had been lost.
                          c.raise();
                          return S_OK;
                      },
                      E_FAIL),
                  c.translated);
        // Every failure gives the one status of a method that answers one.
        EXPECT_EQ(CallNoThrowAnswering(E_INVALIDARG,
                                       [&]() -> HRESULT {
                                           c.raise();
                                           return S_OK;
                                       }),
                  E_INVALIDARG);
    }
    // Without a fallback of its own, the boundary answers E_UNEXPECTED.
    EXPECT_EQ(CallNoThrow([]() -> HRESULT { throw 7; }), E_UNEXPECTED);
}

TEST(ErrorBoundary, PassesTheBodysAnswerThrough)
{
    EXPECT_EQ(CallNoThrow([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(CallNoThrowAnswering(E_FAIL, [] { return DISP_E_MEMBERNOTFOUND; }), DISP_E_MEMBERNOTFOUND);
    // The noexcept operator only examines how the call is declared, so this body is compiled but
    // not run.
    const auto throws = []() -> HRESULT { throw 1; };
    static_assert(noexcept(CallNoThrow(throws)), "the boundary never throws");
    static_assert(noexcept(CallNoThrowAnswering(E_FAIL, throws)), "the boundary never throws");
}

TEST(ErrorBoundary, AnyResultTypeWithAPolicyOfItsOwn)
{
    // A string, or null when it could not be made.
    const BSTR none = Boundary(AnswerAlways<BSTR>{nullptr}, []() -> BSTR { throw std::bad_alloc(); });
    EXPECT_EQ(none, nullptr);
    // A Win32 error code, from a policy that looks at the exception.
    const auto win32 = [] {
        // The policy is called while the exception is still being handled, so the bare throw
        // raises it again and the catch clauses can sort it by type. With no exception in flight,
        // that throw would end the program through std::terminate.
        try {
            throw;
        } catch (const std::bad_alloc&) {
            return LONG(ERROR_OUTOFMEMORY);
        } catch (...) {
            return LONG(ERROR_CANTREAD);
        }
    };
    EXPECT_EQ(Boundary(win32, []() -> LONG { throw std::bad_alloc(); }), LONG(ERROR_OUTOFMEMORY));
    EXPECT_EQ(Boundary(win32, []() -> LONG { throw std::logic_error("no"); }), LONG(ERROR_CANTREAD));
    // The body returns normally, so the policy and its bare throw are not reached.
    EXPECT_EQ(Boundary(win32, [] { return LONG(ERROR_SUCCESS); }), LONG(ERROR_SUCCESS));
}

TEST(ErrorBoundary, Win32PoliciesTellExhaustedMemoryFromTheRest)
{
    // The first code answers std::bad_alloc, the second any other exception; swapping them would
    // swap the two answers checked below.
    const Win32Error<LONG> registry{ERROR_OUTOFMEMORY, ERROR_INVALID_PARAMETER};
    EXPECT_EQ(Boundary(registry, []() -> LONG { throw std::bad_alloc(); }), LONG(ERROR_OUTOFMEMORY));
    // std::length_error is a standard exception but not a std::bad_alloc, so it gets the second
    // code.
    EXPECT_EQ(Boundary(registry, []() -> LONG { throw std::length_error("no"); }), LONG(ERROR_INVALID_PARAMETER));
    // A code that the body returns is not translated, even when it is an error.
    EXPECT_EQ(Boundary(registry, [] { return LONG(ERROR_MORE_DATA); }), LONG(ERROR_MORE_DATA));

    // The last error is set only when the body throws, and then the
    // failure value is the answer.
    const LastErrorAnswering<BOOL> failing{FALSE, {ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER}};
    // A known starting value, so the check after the successful body shows that the last error was
    // left alone.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Boundary(failing, [] { return TRUE; }), TRUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Boundary(failing, []() -> BOOL { throw std::bad_alloc(); }), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(Boundary(failing, []() -> BOOL { throw 7; }), FALSE);
    // The previous throw left ERROR_NOT_ENOUGH_MEMORY behind, so this value proves that the second
    // throw set the last error anew.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // The failure value has the body's result type, so a function answering handles can report
    // INVALID_HANDLE_VALUE where one answering BOOL reports FALSE.
    const LastErrorAnswering<HANDLE> noHandle{INVALID_HANDLE_VALUE, {ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER}};
    EXPECT_EQ(Boundary(noHandle, []() -> HANDLE { throw std::bad_alloc(); }), INVALID_HANDLE_VALUE);
    const auto throws = []() -> BOOL { throw 1; };
    static_assert(noexcept(Boundary(failing, throws)), "the boundary never throws");
}

TEST(ErrorBoundary, ThrowIfFailedLetsSuccessesPass)
{
    for (HRESULT success : {S_OK, S_FALSE}) EXPECT_NO_THROW(ThrowIfFailed(success));
    try {
        ThrowIfFailed(E_ACCESSDENIED);
        // ThrowIfFailed should have left the block before this line. ADD_FAILURE records the
        // failure without throwing, so it cannot be mistaken for the expected exception.
        ADD_FAILURE() << "no exception";
    } catch (const HResultError& error) {
        EXPECT_EQ(error.Status(), E_ACCESSDENIED);
    }
}

}  // namespace
}  // namespace comkit::test
