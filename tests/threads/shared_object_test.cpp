// Many threads counting references on one object at once: every AddRef and
// Release is atomic and answers the count its own change made, so no count
// is lost, exactly one Release sees zero, and the object and the module's
// lock go exactly when the last reference does.
#include <gtest/gtest.h>

#include <atomic>

#include "thread_team.h"

namespace qiv::test {
namespace {

constexpr int kRoundsPerThread = 20000;

TEST(SharedObject, ManyThreadsAddRefQueryAndRelease)
{
    ComPtr<IQivXml2> object = CreateThroughFactory();
    ASSERT_TRUE(object);
    ASSERT_EQ(g_lockCount, 1);
    IQivXml2* shared = object.Get();

    std::atomic<int> failures{0};
    RunTeam(kTeamSize, [&](int thread) {
        const IID& wanted = thread % 2 ? IID_IDispatch : IidOf<IQivXml>();
        for (int round = 0; round < kRoundsPerThread; ++round) {
            // The main thread's reference keeps the count at 1 or more.
            failures += shared->AddRef() < 2;
            void* other = nullptr;
            failures += shared->QueryInterface(wanted, &other) != S_OK || other != shared;
            if (other) failures += static_cast<IUnknown*>(other)->Release() < 2;
            failures += shared->Release() < 1;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_lockCount, 1);
    // Only the main thread's reference is left.
    EXPECT_EQ(shared->AddRef(), 2u);
    EXPECT_EQ(shared->Release(), 1u);
    object.Reset();
    EXPECT_EQ(g_lockCount, 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(SharedObject, ExactlyOneOfManyLastReleasesDestroys)
{
    constexpr int kObjects = 64;
    std::atomic<int> zeros{0};
    std::atomic<int> failures{0};
    for (int round = 0; round < kObjects; ++round) {
        ComPtr<IQivXml2> object = CreateThroughFactory();
        ASSERT_TRUE(object);
        IQivXml2* shared = object.Detach();
        // One reference for each thread; the creator's is handed to thread 0.
        for (int extra = 1; extra < kTeamSize; ++extra) shared->AddRef();
        RunTeam(kTeamSize, [&](int) {
            const ULONG left = shared->Release();
            if (left == 0) ++zeros;
            failures += left >= static_cast<ULONG>(kTeamSize);
        });
        ASSERT_EQ(zeros.load(), round + 1) << "round " << round;
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_lockCount, 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace qiv::test
