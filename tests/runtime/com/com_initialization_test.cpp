// Per-thread initialisation counts and the concurrency mode check.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ComInitialization, CountsPerThreadAndRefusesAModeChange)
{
    // A new thread starts with a count of zero, whatever the test runner's thread has done.
    std::thread worker([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // A refused call does not count, so two CoUninitialize calls balance the three attempts.
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        // Fully uninitialised: any mode may start again.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    });
    worker.join();
}

TEST(ComInitialization, EachThreadHasItsOwnState)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::thread other([] {
        // S_OK, not S_FALSE or RPC_E_CHANGED_MODE, although the outer thread holds an apartment
        // initialisation meanwhile.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    });
    other.join();
    CoUninitialize();
}

}  // namespace
