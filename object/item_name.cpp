#include "object/item_name.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/ascii_case.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;
constexpr std::string_view kItemPrefix = "value";
// "VALUE" and the decimal of a LONG, sign included, are no longer than this.
constexpr size_t kLongestItemName = 16;

}  // namespace

// Only "VALUE" in any case followed by the plain decimal of a LONG equals
// some "VALUEn" without regard to ASCII case.
bool ParseItemName(BSTR tag, LONG& number)
{
    const UINT length = SysStringLen(tag);
    char ascii[kLongestItemName];
    std::string_view text;
    std::string converted;
    size_t size = 0;
    UINT i = 0;
    for (; i < length && tag[i] != 0; ++i) {
        if (tag[i] >= kFirstNonAscii) break;
        // The ASCII part converts to itself: a longer one names no item.
        if (size == kLongestItemName) return false;
        ascii[size++] = static_cast<char>(tag[i]);
    }
    if (i < length && tag[i] != 0) {
        converted = ToWorkingString(tag);
        text = converted;
    } else {
        text = std::string_view(ascii, size);
    }
    if (text.size() <= kItemPrefix.size() || !EqualIgnoringAsciiCase(text.substr(0, kItemPrefix.size()), kItemPrefix))
        return false;
    const std::string_view digits = text.substr(kItemPrefix.size());
    const std::from_chars_result parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return false;
    // Only the spelling ItemName gives: no leading zeros, no "-0".
    return NumberText::Decimal(number).View() == digits;
}

}  // namespace qiv
