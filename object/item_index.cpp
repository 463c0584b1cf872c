#include "object/item_index.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "object/child_scan.h"
#include "object/item_name.h"

namespace qiv {

// The child lookup's own scan, made once for the whole run: each child
// that names an item of the run is kept with its tag request's status, the
// first of each number only, as the lookup takes the first match.
// Each lookup answers what the scan would for its one name, and a scan the
// lookup can answer never ends early or passes a child over: the index is
// complete, and a miss answers the scan's last status. A run longer than
// the children holds missing items; it is scanned, in time that follows the
// children rather than the run.
bool ItemIndex::LookUpEach(IXMLElement* array, LONG first, std::int64_t count, IQivChildLookup& lookup)
{
    ComPtr<IXMLElementCollection> children;
    LONG length = 0;
    if (FAILED(array->get_children(children.Put())) || !children || FAILED(children->get_length(&length)) ||
        count > length) {
        return false;
    }
    HRESULT missStatus = S_OK;
    for (std::int64_t offset = 0; offset < count; ++offset) {
        const LONG number = static_cast<LONG>(first + offset);
        ComPtr<IXMLElement> found;
        HRESULT status = S_OK;
        if (!LookUpItemElement(&lookup, array, number, found, status)) {
            m_entries.clear();
            return false;
        }
        if (found) {
            m_entries.emplace(number, Entry{std::move(found), status});
        } else {
            missStatus = status;
        }
    }
    m_missStatus = missStatus;
    m_complete = true;
    return true;
}

void ItemIndex::Build(IXMLElement* array, LONG first, std::int64_t count, IQivChildLookup* lookup)
{
    m_entries.clear();
    m_missStatus = S_OK;
    m_complete = false;
    if (lookup && LookUpEach(array, first, count, *lookup)) return;
    const ChildScan scan = ScanChildren(array, [&](ComPtr<IXMLElement>& child, BSTR tag, HRESULT tagStatus) {
        LONG number = 0;
        if (!ParseItemName(tag, number)) return false;
        const std::int64_t offset = static_cast<std::int64_t>(number) - first;
        if (offset < 0 || offset >= count) return false;
        // emplace keeps an entry already there.
        m_entries.emplace(number, Entry{std::move(child), tagStatus});
        return false;
    });
    m_missStatus = scan.status;
    m_complete = !scan.ended && !scan.passedOver;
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
