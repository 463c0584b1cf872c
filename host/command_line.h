// The options and operands of one command, read the conventional way:
// --name=value or --name value, -n value, flags, "--" ending the options,
// "-" as an operand (standard input or output), and a word that starts
// with "-" and a digit read as a number, not an option.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qivhost {

using Arguments = std::vector<std::string>;

struct OptionDefinition {
    const char* name;       // without the leading "--"
    char shortName;         // '\0' when there is none
    const char* valueName;  // null for a flag
};

class CommandLine {
public:
    // False with a message naming the option that is unknown, lacks its
    // value or has one it does not take.
    bool Parse(const Arguments& args, const std::vector<OptionDefinition>& definitions, std::string& error);

    bool Has(const std::string& name) const { return m_flags.count(name) > 0 || m_values.count(name) > 0; }
    // The option's last value, or fallback when it was not given.
    std::string Value(const std::string& name, const std::string& fallback = std::string()) const;
    const Arguments& Operands() const { return m_operands; }

private:
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_values;
    Arguments m_operands;
};

// Options that every command takes: --help (-h) and --quiet (-q).
extern const OptionDefinition kHelpOption;
extern const OptionDefinition kQuietOption;
// --progid and --module, for the commands that create the helper object.
extern const OptionDefinition kProgIdOption;
extern const OptionDefinition kModuleOption;

}  // namespace qivhost
