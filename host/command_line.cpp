/*
 * Sorts a command's words into flags, option values and operands in one pass from left to right.
 * Each word is first tested for being an operand, then looked up by its long or short name in the
 * definitions the caller passes, and the definition decides whether a value must follow. Parsing
 * stops at the first wrong word with a message, keeping what was stored before it.
 */
#include "host/command_line.h"

#include <cctype>

namespace qivhost {

const OptionDefinition kHelpOption = {"help", 'h', nullptr};
const OptionDefinition kQuietOption = {"quiet", 'q', nullptr};
const OptionDefinition kProgIdOption = {"progid", '\0', "PROGID"};
const OptionDefinition kModuleOption = {"module", '\0', "MODULE"};

namespace {

const OptionDefinition* FindLong(const std::vector<OptionDefinition>& definitions, const std::string& name)
{
    for (const OptionDefinition& definition : definitions)
        if (name == definition.name) return &definition;
    return nullptr;
}

const OptionDefinition* FindShort(const std::vector<OptionDefinition>& definitions, char name)
{
    // The '\0' test keeps options without a short name out of the search.
    for (const OptionDefinition& definition : definitions)
        if (definition.shortName != '\0' && definition.shortName == name) return &definition;
    return nullptr;
}

// "-5" and "-.5" are values such as a negative number to store.
bool LooksLikeNumber(const std::string& arg)
{
    // Looks only at the character after the dash, so the caller checks the dash itself. The cast
    // matters because isdigit is undefined for negative char values.
    return arg.size() > 1 && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

}  // namespace

bool CommandLine::Parse(const Arguments& args, const std::vector<OptionDefinition>& definitions, std::string& error)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || LooksLikeNumber(arg)) {
            m_operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionDefinition* definition = nullptr;
        std::string shown;
        std::string value;
        bool valueAttached = false;
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            // For "--progid=Qiv.Xml" the equals sign is at 8, so the name is the 6 characters from
            // 2 and the value starts at 9.
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            shown = "--" + name;
            definition = FindLong(definitions, name);
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                valueAttached = true;
            }
        } else {
            shown = arg.substr(0, 2);
            definition = FindShort(definitions, arg[1]);
            // Whatever follows the letter is its value, so "-hq" is refused as -h with a value,
            // not read as two flags.
            if (arg.size() > 2) {
                value = arg.substr(2);
                valueAttached = true;
            }
        }
        if (!definition) {
            error = "unknown option '" + shown + "'";
            return false;
        }
        if (!definition->valueName) {
            // Tested by the marker and not by the text, so "--quiet=" with nothing after it is
            // refused too.
            if (valueAttached) {
                error = "option '" + shown + "' takes no value";
                return false;
            }
            m_flags.insert(definition->name);
            continue;
        }
        if (!valueAttached) {
            if (i + 1 >= args.size()) {
                error = "option '" + shown + "' needs a value (" + definition->valueName + ")";
                return false;
            }
            // The next word is taken as it stands, even if it starts with a dash, and the index
            // moves past it.
            value = args[++i];
        }
        m_values[definition->name] = value;
    }
    return true;
}

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const
{
    const auto found = m_values.find(name);
    return found == m_values.end() ? fallback : found->second;
}

}  // namespace qivhost
