/*
 * Serves the embedded help text whole, or cuts one command's entry out of it. The cutting goes by
 * layout alone: a line that does not start with a blank is a heading, a line exactly two blanks in
 * starts a term, and the other lines belong to the term above them. CommandHelp splits the text
 * anew on every call and joins the matching entry with the option and exit-status sections.
 */
#include "host/help_text.h"

#include <sstream>
#include <vector>

namespace qivhost {
namespace {

// A term of a section stands two blanks in; its description four more.
constexpr size_t kTermIndent = 2;
constexpr size_t kBodyIndent = 6;

const char kText[] =
#include "help_text.inc"
    ;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t Indent(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

bool IsHeading(const std::string& line) { return !line.empty() && line[0] != ' '; }

// The lines of a section, without its heading.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        if (IsHeading(line)) {
            // Decided anew at each heading, so the next heading ends the section.
            inside = line == heading;
            continue;
        }
        if (inside) section.push_back(line);
    }
    while (!section.empty() && section.back().empty()) section.pop_back();
    return section;
}

}  // namespace

const std::string& HelpText()
{
    static const std::string text = kText;
    return text;
}

std::string CommandHelp(const std::string& command)
{
    const std::vector<std::string> lines = Lines(HelpText());
    std::string out;
    bool inside = false;
    for (const std::string& line : Section(lines, "COMMANDS")) {
        if (Indent(line) == kTermIndent) {
            const std::string term = line.substr(kTermIndent);
            // The blank in the comparison keeps a mere prefix from matching: "get" finds "get
            // FILE" but not "getter FILE".
            inside = term == command || term.compare(0, command.size() + 1, command + " ") == 0;
            if (inside) out += "usage: qivxml " + term + "\n";
            continue;
        }
        // Dropping four blanks moves the body from column six to column two and keeps any deeper
        // indentation. Lines of six characters or fewer, empty ones among them, pass unchanged.
        if (inside) out += (line.size() > kBodyIndent ? line.substr(kBodyIndent - kTermIndent) : line) + "\n";
    }
    // Returned before the common sections are added, since an empty answer is how the caller knows
    // an unknown command.
    if (out.empty()) return out;
    out += "\ncommon options:\n";
    for (const std::string& line : Section(lines, "OPTIONS")) out += line + "\n";
    out += "\nexit status:\n";
    for (const std::string& line : Section(lines, "EXIT STATUS")) out += line + "\n";
    return out;
}

}  // namespace qivhost
