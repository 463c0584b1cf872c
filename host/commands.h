// The subcommands of `qivxml`. Each answers the process exit code.
#pragma once

#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/exit_codes.h"

namespace qivhost {

int RegisterCommand(const Arguments& args, bool unregister);
int RunCommand(const Arguments& args);
int DemoCommand(const Arguments& args);
int ShowCommand(const Arguments& args);
int ListCommand(const Arguments& args);
int GetCommand(const Arguments& args);
int SetCommand(const Arguments& args);
int DeleteCommand(const Arguments& args);

// Reads the command's options (its own, and --help and --quiet). False when
// the command is done already: its help was printed (exit code 0), or the
// arguments were wrong and a message says how (exit code 2).
bool ParseCommand(const char* command, const Arguments& args, std::vector<OptionDefinition> options, CommandLine& line,
                  int& exitCode);

// A usage message, "qivxml COMMAND: message (see ...)"; answers kExitUsage.
int UsageError(const char* command, const std::string& message);

}  // namespace qivhost
