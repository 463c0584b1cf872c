// The help of `qivxml`: one text, host/help/qivxml.txt, built into the
// program and made into the manual page, so that the two never differ.
#pragma once

#include <string>

namespace qivhost {

// The whole text, as `qivxml --help` prints it.
const std::string& HelpText();

// The entry of one command (its synopsis, what it does, its own options),
// followed by the options every command takes and the exit codes; empty
// for a command the text does not describe.
std::string CommandHelp(const std::string& command);

}  // namespace qivhost
