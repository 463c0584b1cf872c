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
void ItemIndex::Build(IXMLElement* array, LONG first, std::int64_t count)
{
    m_entries.clear();
    m_complete = false;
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
