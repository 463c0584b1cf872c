// Runs one test of this binary again from a copy of the binary in a
// temporary folder. The runtime looks for a type library given by its bare
// name beside the running program too, and the build folder holds one; only
// a program that lives elsewhere can see a process where it is missing.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

extern char** environ;

namespace qiv::test {

inline constexpr const char kRelocatedRunVariable[] = "QIV_RELOCATED_RUN";

// True inside the relocated copy.
inline bool InRelocatedRun() { return std::getenv(kRelocatedRunVariable) != nullptr; }

// Runs the current test in a relocated copy of this binary; answers the
// copy's exit status (0: the test passed there) and keeps what the copy
// printed in output.
inline int RunCurrentTestRelocated(std::string& output)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    TempFolder folder;
    std::string copy = folder.File("relocated_test");
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), copy);

    std::string log = folder.File("relocated_test.log");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    setenv(kRelocatedRunVariable, "1", 1);
    char* arguments[] = {&copy[0], &filter[0], nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, copy.c_str(), &actions, nullptr, arguments, environ);
    unsetenv(kRelocatedRunVariable);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    pid_t waited = waitpid(child, &status, 0);
    output = ReadWholeFile(log);
    if (waited != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qiv::test
