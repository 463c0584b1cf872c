// Two processes changing one registry file at once lose nothing.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qiv::test;

namespace {

const int kKeysPerWriter = 60;

std::string KeyName(int writer, int index)
{
    // Each writer has its own parent key, as in Writer1\Key7, so the two never touch the same key,
    // and a missing one means that one writer's file replaced the other's change.
    return "Writer" + std::to_string(writer) + "\\Key" + std::to_string(index);
}

// Writes the writer's keys, each with a value naming it; answers how many
// calls failed.
int WriteKeys(int writer)
{
    int failures = 0;
    for (int index = 0; index < kKeysPerWriter; ++index) {
        std::string name = KeyName(writer, index);
        OwnedKey key;
        // A failed create skips the value, so one key adds at most one failure.
        if (CreateClassesRootKey(name.c_str(), key) != ERROR_SUCCESS ||
            SetString(key.Get(), nullptr, name) != ERROR_SUCCESS)
            ++failures;
    }
    return failures;
}

void ExpectEveryKey(int writers)
{
    for (int writer = 0; writer < writers; ++writer) {
        for (int index = 0; index < kKeysPerWriter; ++index) {
            std::string name = KeyName(writer, index);
            OwnedKey key;
            ASSERT_EQ(OpenClassesRootKey(name.c_str(), key), ERROR_SUCCESS) << name;
            EXPECT_EQ(QueryString(key.Get(), nullptr), name);
        }
    }
}

TEST(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing)
{
    TemporaryRegistry registry;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // _exit ends the child without unwinding, so its copies of the registry object and the
        // test framework never clean up under the parent. The count is reduced to 0 or 1, as an
        // exit status keeps just eight bits.
        if (child == 0) _exit(WriteKeys(writer) == 0 ? 0 : 1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ExpectEveryKey(2);
}

TEST(RegistryConcurrency, ThreadsOfOneProcessWritingAtOnceLoseNothing)
{
    TemporaryRegistry registry;
    // Each thread fills its own slot, and both joins come before the sum, so no lock is needed.
    int failures[2] = {};
    std::thread first([&] { failures[0] = WriteKeys(0); });
    std::thread second([&] { failures[1] = WriteKeys(1); });
    first.join();
    second.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    ExpectEveryKey(2);
}

}  // namespace
