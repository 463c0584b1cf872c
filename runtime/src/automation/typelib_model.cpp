// Lookups over a loaded library's model.
#include "automation/typelib_model.h"

#include <comkit/ascii_case.h>

#include <algorithm>

#include "automation/typelib_format.h"

namespace standin::typelib {

// Needs localHrefs sorted and free of duplicates, which the reader ensures before its first
// lookup.
int LocalIndex(const TypeLibModel& lib, HREFTYPE href) noexcept
{
    const auto& hrefs = lib.localHrefs;
    // Index 0 makes the key sort no later than the real entry for this hreftype, so lower_bound
    // lands on that entry if it exists.
    auto it = std::lower_bound(hrefs.begin(), hrefs.end(), std::make_pair(href, size_t(0)));
    return it != hrefs.end() && it->first == href ? int(it->second) : -1;
}

const TypeLibModel::Import* FindImport(const TypeLibModel& lib, HREFTYPE href) noexcept
{
    if ((href & format::kHrefKindMask) != format::kHrefImported) return nullptr;
    // Hreftype 0x19 has kind bits 01 and offset 24, so it names import 2. With 0x15 the offset is
    // 20, which is not the start of an entry, and the answer is null.
    const uint32_t offset = href & ~format::kHrefKindMask;
    if (offset % format::kImpInfoEntrySize != 0) return nullptr;
    const size_t index = offset / format::kImpInfoEntrySize;
    return index < lib.imports.size() ? &lib.imports[index] : nullptr;
}

int ResolveHref(const TypeLibModel& lib, HREFTYPE href) noexcept
{
    // The built-in values carry the imported kind bits too, so they must be tested before the
    // ImpInfo lookup, which would find no entry for them.
    if (href == kBuiltinUnknownHref) return lib.unknownIndex;
    if (href == kBuiltinDispatchHref) return lib.dispatchIndex;
    if ((href & format::kHrefKindMask) == format::kHrefLocal) return LocalIndex(lib, href);
    const TypeLibModel::Import* import = FindImport(lib, href);
    // stdole2 is not loaded: of the imports only its two root interfaces,
    // which the library describes itself, can be resolved.
    if (!import || !import->guidKnown) return -1;
    if (IsEqualGUID(import->guid, IID_IDispatch)) return lib.dispatchIndex;
    if (IsEqualGUID(import->guid, IID_IUnknown)) return lib.unknownIndex;
    return -1;
}

bool NamesEqual(std::string_view stored, const OLECHAR* text) noexcept
{
    if (!text) return false;
    size_t i = 0;
    for (; i < stored.size(); ++i) {
        // Stored names are single bytes; a wider character never matches.
        const unsigned ch = static_cast<unsigned>(text[i]);
        // A zero here means the text is shorter than the stored name; stopping keeps the loop from
        // reading past the terminator. Longer text fails at the last check instead.
        if (ch == 0 || ch > 0xFF) return false;
        if (comkit::FoldAsciiCase(ch) !=
            comkit::FoldAsciiCase(static_cast<unsigned>(static_cast<unsigned char>(stored[i])))) {
            return false;
        }
    }
    return text[i] == 0;
}

}  // namespace standin::typelib
