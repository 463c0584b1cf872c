/*
 * Turns a registry tree into the text of the registry file and back. Writing puts the root's
 * values first, then one section per key with its values below the header; reading goes line by
 * line, with the last header choosing the key that receives the values that follow. The two
 * directions mirror each other: each escape, prefix and dropped terminator on the writing side has
 * its counterpart in a parse function, so a change to one needs the same change in the other.
 */
#include "registry/registry_text_format.h"

#include <standin/registry_api.h>

#include <cstdio>
#include <vector>

namespace standin::registry {
namespace {

// Both lines start with a semicolon, which makes the parser skip them.
const char kFileHeader[] =
    "; HKEY_CLASSES_ROOT of the platform stand-in. One [section] per key; @ is the default value.\n"
    "; \"text\" REG_SZ, expand:\"text\" REG_EXPAND_SZ, dword:hhhhhhhh REG_DWORD, hex(type):bytes any type.\n";

const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, BYTE byte)
{
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0xF]);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Escapes whatever is not printable ASCII, so a value stays on one line; a raw line break would
// end the line for the parser. The byte 0x01 is written as \x01.
void AppendQuoted(std::string& out, const char* text, size_t length)
{
    out.push_back('"');
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (Printable(c)) {
                out.push_back(static_cast<char>(c));
            } else {
                out += "\\x";
                AppendHexByte(out, c);
            }
        }
    }
    out.push_back('"');
}

// The percent sign is itself written as %25, because ParseSectionName takes every percent sign as
// the start of two hex digits.
void AppendSectionName(std::string& out, const std::string& component)
{
    for (unsigned char c : component) {
        if (Printable(c) && c != '%') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            AppendHexByte(out, c);
        }
    }
}

// One string with exactly one terminating zero, so it can be written quoted.
bool IsPlainString(const std::vector<BYTE>& data)
{
    // The bytes 61 00 pass. Empty data, 61 without a zero and 61 00 00 do not, and are written as
    // hex so that they come back byte for byte.
    if (data.empty() || data.back() != 0) return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0) return false;
    }
    return true;
}

void AppendValue(std::string& out, const RegistryValue& value)
{
    // The unnamed value needs its own sign, since ParseValueLine refuses an empty quoted name.
    if (value.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, value.name.data(), value.name.size());
    }
    out.push_back('=');
    const char* chars = reinterpret_cast<const char*>(value.data.data());
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && IsPlainString(value.data)) {
        if (value.type == REG_EXPAND_SZ) out += "expand:";
        // Leaves out the terminating zero, which ParseData puts back.
        AppendQuoted(out, chars, value.data.size() - 1);
    } else if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
        // The data holds the lowest byte first whatever the machine's byte order: 01 02 00 00
        // becomes dword:00000201.
        DWORD number = static_cast<DWORD>(value.data[0]) | static_cast<DWORD>(value.data[1]) << 8 |
                       static_cast<DWORD>(value.data[2]) << 16 | static_cast<DWORD>(value.data[3]) << 24;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(number));
        out += "dword:";
        out += digits;
    } else {
        // Takes every remaining case, including a string or REG_DWORD whose data does not have the
        // usual shape. The type is written in hex, and empty data leaves nothing after the colon.
        char type[24];
        std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
        out += type;
        for (size_t i = 0; i < value.data.size(); ++i) {
            if (i) out.push_back(',');
            AppendHexByte(out, value.data[i]);
        }
    }
    out.push_back('\n');
}

// Every key below root, each after its parent, children in their order;
// walked with a list of its own rather than by recursion, so no depth of
// keys can overflow the stack.
void AppendKeysBelow(std::string& out, const RegistryKey& root)
{
    struct Pending {
        const RegistryKey* key;
        std::string sectionName;
    };
    std::vector<Pending> pending;
    auto pushChildren = [&](const RegistryKey& key, const std::string& sectionName) {
        std::vector<const RegistryKey*> children = key.Children();
        // Pushed in reverse because the list is taken from its end: for children a and b, a is on
        // top, and its whole subtree is written before b.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            std::string childName = sectionName;
            if (!childName.empty()) childName.push_back('\\');
            AppendSectionName(childName, (*child)->Name());
            pending.push_back(Pending{*child, std::move(childName)});
        }
    };
    pushChildren(root, std::string());
    while (!pending.empty()) {
        // Moved out rather than referenced, since pushChildren below may reallocate the list.
        Pending next = std::move(pending.back());
        pending.pop_back();
        out.push_back('[');
        out += next.sectionName;
        out += "]\n";
        for (const RegistryValue& value : next.key->Values()) AppendValue(out, value);
        pushChildren(*next.key, next.sectionName);
    }
}

// Reads a quoted string at text[pos] (the opening quote); pos ends after the
// closing quote.
bool ParseQuoted(const std::string& text, size_t& pos, std::string& out)
{
    if (pos >= text.size() || text[pos] != '"') return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++pos >= text.size()) return false;
        switch (text[pos]) {
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'x': {
            // Both hex digits must lie within the text before they are read.
            if (pos + 2 >= text.size()) return false;
            int high = HexDigitValue(text[pos + 1]);
            int low = HexDigitValue(text[pos + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high << 4 | low));
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// Takes one to eight digits, four bits each, so the result fits a DWORD: 1f gives 1, then 1 * 16 +
// 15 = 31.
bool ParseHexNumber(const std::string& text, DWORD& number)
{
    if (text.empty() || text.size() > 8) return false;
    number = 0;
    for (char c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0) return false;
        number = number << 4 | static_cast<DWORD>(digit);
    }
    return true;
}

// Empty text is valid and means no data. A comma must be followed by another pair, so 01,02 gives
// two bytes and 01, is refused.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (text.empty()) return true;
    size_t pos = 0;
    for (;;) {
        if (pos + 2 > text.size()) return false;
        int high = HexDigitValue(text[pos]);
        int low = HexDigitValue(text[pos + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<BYTE>(high << 4 | low));
        pos += 2;
        if (pos == text.size()) return true;
        if (text[pos] != ',') return false;
        ++pos;
    }
}

bool StartsWith(const std::string& text, size_t pos, const char* prefix)
{
    // pos may equal the text's length, which simply does not match, but must not exceed it, or
    // compare throws.
    return text.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool ParseData(const std::string& line, size_t pos, RegistryValue& value)
{
    std::string text;
    if (pos < line.size() && line[pos] == '"') {
        value.type = REG_SZ;
    } else if (StartsWith(line, pos, "expand:")) {
        value.type = REG_EXPAND_SZ;
        pos += 7;
    } else if (StartsWith(line, pos, "dword:")) {
        DWORD number;
        // ParseHexNumber also accepts fewer digits, so the length is tested separately: dword:1 is
        // refused, dword:00000001 is not.
        if (!ParseHexNumber(line.substr(pos + 6), number) || line.size() - pos - 6 != 8) return false;
        value.type = REG_DWORD;
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                      static_cast<BYTE>(number >> 24)};
        return true;
    } else if (StartsWith(line, pos, "hex(")) {
        size_t close = line.find("):", pos);
        if (close == std::string::npos) return false;
        if (!ParseHexNumber(line.substr(pos + 4, close - pos - 4), value.type)) return false;
        return ParseHexBytes(line.substr(close + 2), value.data);
    } else {
        return false;
    }
    // Both string forms arrive here with pos at the opening quote, and nothing may follow the
    // closing one.
    if (!ParseQuoted(line, pos, text) || pos != line.size()) return false;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
    return true;
}

// The line must not be empty, as its first character is read unchecked; ParseRegistryText skips
// empty lines beforehand.
bool ParseValueLine(const std::string& line, RegistryValue& value)
{
    size_t pos = 0;
    value.name.clear();
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, value.name) || value.name.empty()) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    return ParseData(line, pos + 1, value);
}

// An empty name is the root. Otherwise components are split at backslashes, and an empty one, as
// from a leading, doubled or trailing backslash, fails the whole name, as does exceeding the
// length or depth limit.
bool ParseSectionName(const std::string& name, KeyPath& path)
{
    path.clear();
    if (name.empty()) return true;
    std::string component;
    // Runs one step past the last character, so that the end of the name closes the final
    // component just as a backslash closes the others.
    for (size_t pos = 0;; ++pos) {
        if (pos == name.size() || name[pos] == '\\') {
            if (component.empty() || component.size() > kMaxKeyNameLength || path.size() == kMaxKeyDepth) return false;
            path.push_back(std::move(component));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // component.
            component.clear();
            if (pos == name.size()) return true;
        } else if (name[pos] == '%') {
            if (pos + 2 >= name.size()) return false;
            int high = HexDigitValue(name[pos + 1]);
            int low = HexDigitValue(name[pos + 2]);
            if (high < 0 || low < 0) return false;
            component.push_back(static_cast<char>(high << 4 | low));
            pos += 2;
        } else {
            component.push_back(name[pos]);
        }
    }
}

}  // namespace

std::string FormatRegistryText(const RegistryKey& root)
{
    std::string out = kFileHeader;
    if (!root.Values().empty()) {
        out += "[]\n";
        for (const RegistryValue& value : root.Values()) AppendValue(out, value);
    }
    AppendKeysBelow(out, root);
    return out;
}

// On failure errorLine holds the number of the offending line, counted from 1 with blank and
// comment lines included, and root keeps what was read up to there. errorLine is not written on
// success.
bool ParseRegistryText(const std::string& text, RegistryKey& root, size_t& errorLine)
{
    root = RegistryKey();
    // Values that come before any section header go to the root.
    RegistryKey* section = &root;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line break; start then moves past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Lines ending in a carriage return and line feed are accepted too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;

        if (line[0] == '[') {
            KeyPath path;
            // The test for the closing bracket also stops a line of just one opening bracket, for
            // which size() - 2 would wrap around.
            if (line.back() != ']' || !ParseSectionName(line.substr(1, line.size() - 2), path)) {
                errorLine = lineNumber;
                return false;
            }
            section = &root;
            bool created;
            // Walks down from the root for every header, so a section does not depend on its
            // parent having been listed before it.
            for (const std::string& component : path) section = &section->ChildFor(component, created);
            continue;
        }

        RegistryValue value;
        if (!ParseValueLine(line, value)) {
            errorLine = lineNumber;
            return false;
        }
        section->SetValue(value.name, value.type, std::move(value.data));
    }
    return true;
}

}  // namespace standin::registry
