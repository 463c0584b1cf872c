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
// A run longer than the children holds missing items: it is left to the
// scan through IXMLElement, whose memory follows the children rather than
// the run (a loaded COUNT may make a run two billion long).
bool ItemIndex::ScanInComponent(IXMLElement* array, LONG first, std::int64_t count, IQivElementValue& values,
                                ItemNumbers* numbers)
{
    ComPtr<IXMLElementCollection> children;
    LONG length = 0;
    if (FAILED(array->get_children(children.Put())) || !children || FAILED(children->get_length(&length)) ||
        count > length) {
        return false;
    }
    if (numbers && count > 0) {
        numbers->bytes.resize(static_cast<size_t>(count) * numbers->elementSize);
        numbers->read = values.ReadItemNumbers(array, first, static_cast<UINT>(count), numbers->type,
                                               numbers->bytes.data(), &numbers->answer) == S_OK;
        if (numbers->read) return true;
        numbers->bytes.clear();
    }
    // All memory first: the references handed back must find their owners.
    std::vector<IXMLElement*> found(static_cast<size_t>(count), nullptr);
    m_run.resize(found.size());
    HRESULT answer = S_OK;
    if (values.FindItemRun(array, first, static_cast<UINT>(count), found.data(), &answer) != S_OK) {
        m_run.clear();
        return false;
    }
    for (size_t i = 0; i < found.size(); ++i) m_run[i].element = ComPtr<IXMLElement>::Attach(found[i]);
    m_first = first;
    m_byPosition = true;
    m_missStatus = answer;
    m_complete = SUCCEEDED(answer);
    return true;
}

void ItemIndex::Build(IXMLElement* array, LONG first, std::int64_t count, IQivElementValue* values,
                      ItemNumbers* numbers)
{
    m_entries.clear();
    m_run.clear();
    m_byPosition = false;
    m_complete = false;
    if (values && ScanInComponent(array, first, count, *values, numbers)) return;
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
    if (m_byPosition) {
        const std::int64_t offset = static_cast<std::int64_t>(number) - m_first;
        if (offset < 0 || offset >= static_cast<std::int64_t>(m_run.size())) return nullptr;
        const Entry& entry = m_run[static_cast<size_t>(offset)];
        return entry.element ? &entry : nullptr;
    }
    auto found = m_entries.find(number);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::vector<LONG> ItemIndex::NumbersDescending() const
{
    std::vector<LONG> numbers;
    if (m_byPosition) {
        for (size_t i = m_run.size(); i-- > 0;) {
            if (m_run[i].element) numbers.push_back(static_cast<LONG>(m_first + static_cast<std::int64_t>(i)));
        }
        return numbers;
    }
    numbers.reserve(m_entries.size());
    for (const auto& entry : m_entries) numbers.push_back(entry.first);
    std::sort(numbers.begin(), numbers.end(), std::greater<LONG>());
    return numbers;
}

}  // namespace qiv
