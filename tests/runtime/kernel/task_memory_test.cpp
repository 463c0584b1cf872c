/*
 * Checks the COM task allocator from first block to free, then uses injected allocation faults to
 * show that a failed resize leaves the caller's block intact.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <standin/diagnostics.h>

#include <cstring>
#include "support/live_objects.h"

namespace {

TEST(TaskMemory, AllocateGrowAndFree)
{
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);

    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(CoTaskMemRealloc(empty, 0), nullptr);  // frees it
}

TEST(TaskMemory, AllocationFaultKeepsTheOldBlock)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, TRUE);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    // The fault armed with TRUE stays on, so it must go before the next block is made.
    StandinDisarmAllFaults();

    auto* block = static_cast<char*>(CoTaskMemAlloc(2));
    block[0] = 'k';
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(CoTaskMemRealloc(block, 100), nullptr);
    EXPECT_EQ(block[0], 'k');
    // The refused resize freed nothing, so the old block is still owned here.
    CoTaskMemFree(block);
}

}  // namespace
