#include "object/child_scan.h"

#include <vector>

#include "platform/ascii_case.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;
// Names up to this long are widened on the stack.
constexpr size_t kShortName = 64;

// The component's answer, taken only when it is one that the scan gives.
bool TakeAnswer(HRESULT answer, ComPtr<IXMLElement>& candidate, ComPtr<IXMLElement>& found, HRESULT& status)
{
    if (FAILED(answer)) return false;
    if (answer == S_FALSE && candidate) return false;
    found = std::move(candidate);
    status = answer;
    return true;
}

}  // namespace

ComPtr<IQivChildLookup> ChildLookupOf(IXMLDocument* document) noexcept
{
    ComPtr<IQivChildLookup> lookup;
    if (document && FAILED(document->QueryInterface(IidOf<IQivChildLookup>(), lookup.PutVoid()))) lookup.Reset();
    return lookup;
}

bool TagMatches(BSTR tag, std::string_view wanted)
{
    const UINT length = SysStringLen(tag);
    size_t i = 0;
    // The working string ends at the first NUL.
    for (; i < length && tag[i] != 0; ++i) {
        const char16_t c = tag[i];
        if (c >= kFirstNonAscii) return EqualIgnoringAsciiCase(ToWorkingString(tag), wanted);
        // The ASCII prefix converts to itself, so a difference here is final.
        if (i >= wanted.size() || FoldAsciiCase(static_cast<char>(c)) != FoldAsciiCase(wanted[i])) return false;
    }
    return i > 0 && i == wanted.size();
}

ChildScan ScanForChildElement(IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found)
{
    found.Reset();
    return ScanChildren(parent, [&](ComPtr<IXMLElement>& child, BSTR tag, HRESULT) {
        if (!TagMatches(tag, name)) return false;
        found = std::move(child);
        return true;
    });
}

bool LookUpChildElement(IXMLDocument* document, IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found,
                        HRESULT& status)
{
    return LookUpChildElement(ChildLookupOf(document).Get(), parent, name, found, status);
}

bool LookUpItemElement(IXMLDocument* document, IXMLElement* parent, LONG number, ComPtr<IXMLElement>& found,
                       HRESULT& status)
{
    return LookUpItemElement(ChildLookupOf(document).Get(), parent, number, found, status);
}

bool LookUpChildElement(IQivChildLookup* lookup, IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found,
                        HRESULT& status)
{
    if (!lookup || name.empty()) return false;
    // ASCII converts to the same units in every code page; any other byte
    // is left to the scan, which compares in the code page.
    OLECHAR shortName[kShortName];
    std::vector<OLECHAR> longName;
    OLECHAR* wide = shortName;
    if (name.size() > kShortName) {
        longName.resize(name.size());
        wide = longName.data();
    }
    if (WidenIfAscii(name.data(), name.size(), wide) != NarrowBytes::Ascii) return false;
    ComPtr<IXMLElement> candidate;
    const HRESULT answer = lookup->FindChildElement(parent, wide, static_cast<UINT>(name.size()), candidate.Put());
    return TakeAnswer(answer, candidate, found, status);
}

bool LookUpItemElement(IQivChildLookup* lookup, IXMLElement* parent, LONG number, ComPtr<IXMLElement>& found,
                       HRESULT& status)
{
    if (!lookup) return false;
    ComPtr<IXMLElement> candidate;
    return TakeAnswer(lookup->FindItemElement(parent, number, candidate.Put()), candidate, found, status);
}

}  // namespace qiv
