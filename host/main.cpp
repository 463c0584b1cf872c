// qivxml: the command-line host of the XML helper object.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "host/commands.h"

namespace {

const char kUsage[] =
    "usage: qivxml COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  register [MODULE]      register the component (default: the module beside qivxml)\n"
    "  unregister [MODULE]    remove the component's registration\n"
    "  run [SCRIPT]           run a script of late-bound calls (standard input without SCRIPT)\n"
    "  demo                   a short guided tour in a temporary registry\n"
    "  show FILE              print a document file\n"
    "  get FILE PATH          print the value at PATH\n"
    "  set FILE PATH VALUE    store VALUE at PATH and save the file\n"
    "\n"
    "`qivxml COMMAND --help` explains each command.\n";

}  // namespace

namespace qivhost {

bool WantsHelp(const Arguments& args)
{
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

}  // namespace qivhost

int main(int argc, char** argv)
{
    using namespace qivhost;
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : kExitOk;
    }
    std::string command = argv[1];
    Arguments args(argv + 2, argv + argc);
    if (command == "register") return RegisterCommand(args, false);
    if (command == "unregister") return RegisterCommand(args, true);
    if (command == "run") return RunCommand(args);
    if (command == "demo") return DemoCommand(args);
    if (command == "show") return ShowCommand(args);
    if (command == "get") return GetCommand(args);
    if (command == "set") return SetCommand(args);
    std::cerr << "qivxml: unknown command '" << command << "'\n" << kUsage;
    return kExitUsage;
}
