// Makes the manual page qivxml.1 from the help text that `qivxml --help`
// prints. The text's shape is all it reads: its first line names the
// program, a line at the margin heads a section, a line two blanks in heads
// a term whose description stands six blanks in, and a description line that
// starts with "-" or stands further in keeps its own line, as does the line
// after one that stands further in.
//   help_to_man TEXT VERSION OUTPUT
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kTermIndent = 2;
constexpr size_t kBodyIndent = 6;

// Backslashes and hyphens as roff prints them, and no line that roff would
// take for a request.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

size_t Indent(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: help_to_man TEXT VERSION OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!in.eof() || lines.empty()) {
        std::cerr << "help_to_man: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[3]);
    const std::string& title = lines[0];
    const size_t dash = title.find(" - ");
    out << ".TH QIVXML 1 \"\" \"qivxml " << argv[2] << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << Roff(title.substr(0, dash)) << " \\- " << Roff(title.substr(dash + 3)) << "\n";
    bool literal = false;  // inside a block of lines that keep their breaks
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t indent = Indent(line);
        if (line.empty()) continue;
        const std::string text = line.substr(indent);
        if (indent == 0) {
            out << ".SH " << Roff(text) << "\n";
            literal = text == "SYNOPSIS" || text == "EXAMPLES";
            if (literal) out << ".nf\n";
            continue;
        }
        if (literal) {
            out << Roff(text) << "\n";
            if (i + 1 >= lines.size() || Indent(lines[i + 1]) == 0) out << ".fi\n";
            continue;
        }
        const bool nextIsBody = i + 1 < lines.size() && Indent(lines[i + 1]) >= kBodyIndent;
        const bool afterOwnLine = Indent(lines[i - 1]) > kBodyIndent;
        if (indent == kTermIndent && nextIsBody) {
            out << ".TP\n.B " << Roff(text) << "\n";
        } else if (indent > kBodyIndent || text[0] == '-' || afterOwnLine) {
            out << ".br\n" << Roff(text) << "\n";
        } else {
            out << Roff(text) << "\n";
        }
    }
    if (!out) {
        std::cerr << "help_to_man: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
