// `qivxml run [SCRIPT]`: a late-bound script host.
#include <fstream>
#include <iostream>

#include "host/commands.h"
#include "host/object_source.h"
#include "host/script_runner.h"

namespace qivhost {

int RunCommand(const Arguments& input)
{
    if (WantsHelp(input)) {
        std::cout << "usage: qivxml run [--progid PROGID | --module PATH] [SCRIPT]\n"
                     "Creates the helper object (by ProgID, default Qiv.Xml, or from a module file through its\n"
                     "DllGetClassObject) and runs one call per line of SCRIPT (standard input without it):\n"
                     "  [$name =] Method arg ...     # a comment\n"
                     "Arguments: \"text\" (\\\\ \\\" \\t \\n \\r \\xHH \\uHHHH), 12 (long), 1.5 (double), nothing,\n"
                     "$name (an element kept from an earlier result), i2[..] i4[..] r4[..] r8[..] bstr[..]\n"
                     "variant[..] (lower bound 0, or i4@1[..]). Each call prints `Method: STATUS = VALUE`.\n"
                     "Exit code 2 at a line that cannot be read, else 0.\n";
        return kExitOk;
    }
    Arguments args = input;
    ObjectSource source;
    std::string error;
    if (!TakeObjectOptions(args, source, error) || args.size() > 1) {
        std::cerr << "qivxml run: " << (error.empty() ? "too many arguments" : error) << " (see --help)\n";
        return kExitUsage;
    }
    std::ifstream file;
    if (!args.empty()) {
        file.open(args[0], std::ios::binary);
        if (!file) {
            std::cerr << "qivxml run: cannot open the script " << args[0] << "\n";
            return kExitFailure;
        }
    }
    ComRuntimeScope runtime;
    CreatedObject created;
    if (!CreateObject(source, "run", created)) return kExitFailure;
    ScriptRunner runner(created.object.Get(), std::cout, std::cerr);
    return runner.Run(args.empty() ? std::cin : file);
}

}  // namespace qivhost
