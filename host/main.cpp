// qivxml: the command-line host of the XML helper object.
#include <iostream>
#include <map>

#include "host/commands.h"
#include "host/help_text.h"

namespace {

using namespace qivhost;

using Command = int (*)(const Arguments&);

// The table below holds functions that take the arguments alone, so these two fix the flag that
// tells the shared command apart.
int Register(const Arguments& args) { return RegisterCommand(args, false); }
int Unregister(const Arguments& args) { return RegisterCommand(args, true); }

const std::map<std::string, Command> kCommands = {
    {"register", Register}, {"unregister", Unregister}, {"run", RunCommand},
    {"demo", DemoCommand},  {"show", ShowCommand},      {"list", ListCommand},
    {"get", GetCommand},    {"set", SetCommand},        {"delete", DeleteCommand},
};

const char kShortUsage[] = "usage: qivxml COMMAND [OPTIONS] [ARGUMENTS] (qivxml --help lists the commands)\n";

}  // namespace

int main(int argc, char** argv)
{
    // Usage that nobody asked for goes to stderr with the usage exit code; help that was asked for
    // goes to stdout with kExitOk.
    if (argc < 2) {
        std::cerr << kShortUsage;
        return kExitUsage;
    }
    const std::string first = argv[1];
    // Starts after the command's name. With argc at 2 both ends are equal and the list is empty; a
    // smaller argc has already returned.
    Arguments args(argv + 2, argv + argc);
    if (first == "--help" || first == "-h" || first == "help") {
        // Only the word "help" looks at what follows it; --help and -h print the whole text
        // whatever comes after.
        if (first == "help" && !args.empty()) {
            const std::string help = CommandHelp(args[0]);
            if (help.empty()) {
                std::cerr << "qivxml help: unknown command '" << args[0] << "'\n";
                return kExitUsage;
            }
            std::cout << help;
            return kExitOk;
        }
        std::cout << HelpText();
        return kExitOk;
    }
    if (first == "--version") {
        std::cout << "qivxml " << QIV_HOST_VERSION << "\n";
        return kExitOk;
    }
    const auto command = kCommands.find(first);
    if (command != kCommands.end()) return command->second(args);
    // The length test makes a lone "-" an unknown command, not an unknown option.
    if (first.size() > 1 && first[0] == '-') std::cerr << "qivxml: unknown option '" << first << "'\n" << kShortUsage;
    else std::cerr << "qivxml: unknown command '" << first << "'\n" << kShortUsage;
    return kExitUsage;
}
