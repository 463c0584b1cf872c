/*
 * Gives the subcommands one way to read options and report misuse: help goes to standard output,
 * errors to standard error, and the exit code travels back through ParseCommand's reference.
 */
#include <iostream>

#include "host/commands.h"
#include "host/help_text.h"

namespace qivhost {

bool ParseCommand(const char* command, const Arguments& args, std::vector<OptionDefinition> options, CommandLine& line,
                  int& exitCode)
{
    options.push_back(kHelpOption);
    options.push_back(kQuietOption);
    std::string error;
    if (!line.Parse(args, options, error)) {
        exitCode = UsageError(command, error);
        return false;
    }
    // Help is looked for only after a clean parse, so a wrong option beside --help is still an
    // error.
    if (line.Has(kHelpOption.name)) {
        std::cout << CommandHelp(command);
        exitCode = kExitOk;
        return false;
    }
    return true;
}

int UsageError(const char* command, const std::string& message)
{
    std::cerr << "qivxml " << command << ": " << message << " (see qivxml " << command << " --help)\n";
    return kExitUsage;
}

}  // namespace qivhost
