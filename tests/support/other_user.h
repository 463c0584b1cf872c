// Acting as another user: a child process that gives up root for the
// unprivileged account "nobody" (with one extra group when asked) and runs
// a body there. Only root can do this; tests skip with a message otherwise.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace qiv::test {

// The account the child becomes.
uid_t NobodyUid();
gid_t NobodyGid();

// Why another user cannot be played here; empty when it can.
std::string CannotActAsAnotherUser();

// Runs body in a child process and answers what it returned; a child that
// dies answers a text saying so. What the child changes of its own process
// (its user, its mounts) goes with it.
std::string RunInChild(const std::function<std::string()>& body);

// RunInChild as nobody; a child that cannot become nobody answers a text
// saying so.
std::string RunAsNobody(const std::function<std::string()>& body);

}  // namespace qiv::test
