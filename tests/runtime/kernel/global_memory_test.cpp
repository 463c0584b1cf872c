/*
 * Checks the global memory functions: what a handle is, how locks are counted, and what resizing
 * keeps. A fixed block's handle is its address, while a moveable block has to be locked to reach
 * its data. The last test compares the count of live blocks with its starting value and makes
 * allocations fail on purpose, so it must disarm the fault before it goes on.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <standin/diagnostics.h>

#include <cstring>
#include "support/live_objects.h"

namespace {

TEST(GlobalMemory, FixedHandleIsThePointer)
{
    HGLOBAL block = GlobalAlloc(GPTR, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalSize(block), 10u);
    const char zeros[10] = {};
    EXPECT_EQ(std::memcmp(block, zeros, sizeof zeros), 0);
    // A fixed block has no lock count, so there is nothing left to unlock.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, MoveableHandleLocksToItsData)
{
    HGLOBAL block = GlobalAlloc(GHND, 3);
    ASSERT_NE(block, nullptr);
    auto* data = static_cast<char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(static_cast<void*>(data), block);
    // The bitwise or is 0 only if all three bytes are.
    EXPECT_EQ(data[0] | data[1] | data[2], 0);
    std::memcpy(data, "abc", 3);
    // A second lock gives the same address and raises the count to 2.
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_TRUE(GlobalUnlock(block));   // still locked once
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
    // FALSE has two meanings, told apart by the last error: success when the count has just
    // reached 0, an error when the block was not locked.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(block));  // was not locked
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // Growing keeps the handle and the bytes; the size is what was asked.
    ASSERT_EQ(GlobalReAlloc(block, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), 5000u);
    // Resizing may move the data, so the earlier pointer is no longer valid.
    data = static_cast<char*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
    EXPECT_EQ(data[4999], 0);
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, 2, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 2u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlockMayMoveWhenGrown)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    std::memcpy(block, "wxyz", 4);
    // GMEM_MOVEABLE here allows a fixed block to change its address. From now on only the new
    // handle may be used and freed.
    HGLOBAL grown = GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 1u << 20);
    EXPECT_EQ(std::memcmp(grown, "wxyz", 4), 0);
    GlobalFree(grown);
}

TEST(GlobalMemory, EmptyBlockAndBadHandles)
{
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    // Even a block of size 0 can be locked and has an address.
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    GlobalFree(empty);

    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, BlocksAreCountedAndCanFail)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // Only the difference counts, so blocks still alive from elsewhere do not matter.
    LONG before = StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY), before + 1);

    // Stays armed for both calls below, until it is disarmed.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, TRUE);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalReAlloc(block, 16, GMEM_MOVEABLE), nullptr);
    StandinDisarmAllFaults();
    EXPECT_EQ(GlobalSize(block), 8u);  // a failed resize keeps the block

    GlobalFree(block);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY), before);
}

}  // namespace
