// Strings of a loaded library handed to clients as BSTRs. Stored names and
// doc strings are single-byte text; each byte becomes one character.
#pragma once

#include <standin/automation_api.h>

#include <string_view>
#include <utility>

namespace standin::typelib {

// Owns a BSTR until Release hands it on.
class OwnedBstr {
public:
    OwnedBstr() noexcept = default;
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    ~OwnedBstr() { SysFreeString(m_text); }
    BSTR* Put() noexcept { return &m_text; }
    BSTR Release() noexcept { return std::exchange(m_text, nullptr); }

private:
    BSTR m_text = nullptr;
};

// A new BSTR holding text, or null when memory runs out.
BSTR NewBstr(std::string_view text) noexcept;

// Prepares a string for an [out] parameter. With emptyAsNull an empty text
// gives a null BSTR, as the platform answers for a missing doc string or
// help file.
HRESULT StringOut(std::string_view text, bool emptyAsNull, OwnedBstr& out) noexcept;

// Moves a prepared string into an optional [out] pointer.
inline void Hand(OwnedBstr& from, BSTR* to) noexcept
{
    if (to) *to = from.Release();
}

}  // namespace standin::typelib
