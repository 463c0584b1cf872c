#include "object/item_index.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "object/item_name.h"
#include "object/module_state.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;

// Whether the tag, as the working string it converts to (up to its first
// NUL), is "VALUE" in any case followed by the plain decimal of a LONG: the
// only names that equal some "VALUEn" without regard to ASCII case. Every
// child of an array comes through here, so an ASCII tag is read in place;
// only a tag with another character is converted.
bool ParseItemName(BSTR tag, LONG& number)
{
    // "VALUE" and the decimal of a LONG, sign included, are no longer than this.
    constexpr size_t kLongestItemName = 16;
    const UINT length = SysStringLen(tag);
    char ascii[kLongestItemName];
    const char* text = ascii;
    size_t size = 0;
    std::string converted;
    for (UINT i = 0; i < length && tag[i] != 0; ++i) {
        if (tag[i] >= kFirstNonAscii) {
            converted = ToWorkingString(tag);
            text = converted.data();
            size = converted.size();
            break;
        }
        // The ASCII part converts to itself: a longer one names no item.
        if (size == kLongestItemName) return false;
        ascii[size++] = static_cast<char>(tag[i]);
    }
    constexpr char kPrefix[] = "value";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    if (size <= kPrefixLength) return false;
    for (size_t i = 0; i < kPrefixLength; ++i) {
        const char c = text[i];
        const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (folded != kPrefix[i]) return false;
    }
    const char* digits = text + kPrefixLength;
    const char* end = text + size;
    std::from_chars_result parsed = std::from_chars(digits, end, number);
    if (parsed.ec != std::errc() || parsed.ptr != end) return false;
    // Only the spelling ItemName gives: no leading zeros, no "-0".
    char canonical[kLongestItemName];
    const std::to_chars_result written = std::to_chars(canonical, canonical + sizeof canonical, number);
    return std::string_view(canonical, static_cast<size_t>(written.ptr - canonical)) ==
           std::string_view(digits, static_cast<size_t>(end - digits));
}

}  // namespace

// The child lookup's requests, made once for every item: a failed request
// ends the scan, as it ends each lookup that reaches it; a child whose
// interface or tag name cannot be had is passed over, as the lookup passes
// it over, unless memory ran out.
void ItemIndex::Build(IXMLElement* array, LONG first, std::int64_t count)
{
    m_entries.clear();
    m_complete = false;
    ComPtr<IXMLElementCollection> children;
    m_missStatus = array->get_children(children.Put());
    if (FAILED(m_missStatus)) return;
    LONG length = 0;
    if (children) {
        m_missStatus = children->get_length(&length);
        if (FAILED(m_missStatus)) return;
    }
    bool passedOverFailure = false;
    for (LONG index = 0; index < length; ++index) {
        ComPtr<IDispatch> fetched;
        m_missStatus = children->item(LongVariant(index), g_emptyVariant, fetched.Put());
        if (FAILED(m_missStatus)) return;
        if (!fetched) continue;
        // Exhausted memory ends the scan rather than passing the child over:
        // it may be an item of the run, which would then read as missing and
        // be answered as empty text with a success.
        ComPtr<IXMLElement> child;
        m_missStatus = fetched.As(child);
        if (m_missStatus == E_OUTOFMEMORY) return;
        if (FAILED(m_missStatus)) passedOverFailure = true;
        if (FAILED(m_missStatus) || !child) continue;
        Bstr tag;
        m_missStatus = child->get_tagName(tag.Put());
        if (m_missStatus == E_OUTOFMEMORY) return;
        if (FAILED(m_missStatus)) passedOverFailure = true;
        if (FAILED(m_missStatus) || tag.IsNull()) continue;

        LONG number = 0;
        if (!ParseItemName(tag.Get(), number)) continue;
        const std::int64_t offset = static_cast<std::int64_t>(number) - first;
        if (offset < 0 || offset >= count) continue;
        // The first match wins: emplace keeps an entry already there.
        m_entries.emplace(number, Entry{std::move(child), m_missStatus});
    }
    m_complete = !passedOverFailure;
}

const ItemIndex::Entry* ItemIndex::Find(LONG number) const
{
    auto found = m_entries.find(number);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::vector<LONG> ItemIndex::NumbersDescending() const
{
    std::vector<LONG> numbers;
    numbers.reserve(m_entries.size());
    for (const auto& entry : m_entries) numbers.push_back(entry.first);
    std::sort(numbers.begin(), numbers.end(), std::greater<LONG>());
    return numbers;
}

}  // namespace qiv
