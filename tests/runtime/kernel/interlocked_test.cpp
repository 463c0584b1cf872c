/*
 * Checks what the interlocked functions return and that no update is lost when several threads
 * change one value.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

namespace {

TEST(Interlocked, ReturnsTheNewOrOldValue)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, the exchanges the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);  // no match: unchanged
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

TEST(Interlocked, CountsFromManyThreads)
{
    LONG volatile value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&value);
                InterlockedIncrement(&value);
                InterlockedDecrement(&value);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Each pass adds 2 and takes away 1, so 4 threads with 10000 passes leave 40000.
    EXPECT_EQ(value, 40000);
}

}  // namespace
