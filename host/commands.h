// The subcommands of `qivxml`. Each answers the process exit code.
#pragma once

#include <string>
#include <vector>

namespace qivhost {

using Arguments = std::vector<std::string>;

int RegisterCommand(const Arguments& args, bool unregister);
int RunCommand(const Arguments& args);
int DemoCommand(const Arguments& args);
int ShowCommand(const Arguments& args);
int GetCommand(const Arguments& args);
int SetCommand(const Arguments& args);

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

bool WantsHelp(const Arguments& args);

}  // namespace qivhost
