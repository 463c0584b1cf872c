// The item elements of one array element, found with one scan of its
// children (the child lookup's own, ScanChildren) instead of one child
// lookup per item. Each item number gets the child that the lookup would
// hand back for its name "VALUEn": the first in document order whose tag
// name matches without regard to ASCII case, with the status of that
// child's tag-name request.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/element_value.h"
#include "platform/platform.h"

namespace qiv {

// A numeric run's items read by the component straight as numbers, when it
// can: the whole read in one call, instead of a text per item converted
// through an automation string.
struct ItemNumbers {
    VARTYPE type = VT_EMPTY;
    size_t elementSize = 0;
    // The run's numbers, once read.
    std::vector<unsigned char> bytes;
    bool read = false;
    // The status of the run's read when it was made this way.
    HRESULT answer = S_OK;
};

class ItemIndex {
public:
    struct Entry {
        ComPtr<IXMLElement> element;
        HRESULT status = S_OK;
    };

    // Scans the children of array for the item numbers first to
    // first + count - 1; the document component makes the scan when it
    // offers element values and can (values may be null). Given numbers,
    // the component reads the run's numbers instead when it can, and the
    // index is then left empty. May throw std::bad_alloc.
    void Build(IXMLElement* array, LONG first, std::int64_t count, IQivElementValue* values = nullptr,
               ItemNumbers* numbers = nullptr);

    // The entry of an item number, or null when the lookup would miss.
    const Entry* Find(LONG number) const;

    // What a lookup that misses answers: the failed request that ended the
    // scan (a lookup reaching it fails alike), or else the status of the
    // last request, as the child lookup answers it.
    HRESULT MissStatus() const noexcept { return m_missStatus; }

    // True when every request of the scan succeeded, so that a lookup that
    // misses answers a success also after items have been removed.
    bool Complete() const noexcept { return m_complete; }

    // The item numbers found, largest first.
    std::vector<LONG> NumbersDescending() const;

private:
    // The scan made by the component, into m_run, when it can.
    bool ScanInComponent(IXMLElement* array, LONG first, std::int64_t count, IQivElementValue& values,
                         ItemNumbers* numbers);

    // Either the entries by number (a scan through IXMLElement) or the run
    // by position from m_first (the component's scan, every status S_OK).
    std::unordered_map<LONG, Entry> m_entries;
    std::vector<Entry> m_run;
    LONG m_first = 0;
    bool m_byPosition = false;
    HRESULT m_missStatus = S_OK;
    bool m_complete = true;
};

}  // namespace qiv
