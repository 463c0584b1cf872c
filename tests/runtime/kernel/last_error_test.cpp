/*
 * Checks that an error code set on one thread is not seen by another.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

TEST(LastError, IsPerThread)
{
    SetLastError(42);
    DWORD seen = 0;
    std::thread([&] { seen = GetLastError(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 42u);
}

}  // namespace
