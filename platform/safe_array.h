// The owning SAFEARRAY, from the toolkit, and access to an array's data
// for as long as it is needed.
#pragma once

#include <comkit/early_return.h>
#include <comkit/safe_array.h>

#include <utility>

#include "platform/platform.h"

namespace qiv {

using comkit::SafeArray;

// The data of a SAFEARRAY, accessed from Access until Unaccess or the end
// of this object, whichever comes first. The array itself belongs to
// someone else.
class SafeArrayData {
public:
    SafeArrayData() noexcept = default;
    SafeArrayData(const SafeArrayData&) = delete;
    SafeArrayData& operator=(const SafeArrayData&) = delete;
    ~SafeArrayData()
    {
        if (m_array) SafeArrayUnaccessData(m_array);
    }

    HRESULT Access(SAFEARRAY* array) noexcept
    {
        RETURN_IF_FAILED(SafeArrayAccessData(array, &m_data));
        m_array = array;
        return S_OK;
    }

    // Ends the access now; its answer counts.
    HRESULT Unaccess() noexcept { return SafeArrayUnaccessData(std::exchange(m_array, nullptr)); }

    template <class Element>
    Element* As() const noexcept
    {
        return static_cast<Element*>(m_data);
    }

private:
    SAFEARRAY* m_array = nullptr;
    void* m_data = nullptr;
};

}  // namespace qiv
