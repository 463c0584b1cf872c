// Owning automation string. Move-only; Detach() hands the string to an
// [out] parameter.
#pragma once

#include <utility>

#include "platform/platform.h"

namespace qiv {

class Bstr {
public:
    Bstr() noexcept = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_str = std::exchange(other.m_str, nullptr);
        }
        return *this;
    }
    ~Bstr() { Reset(); }

    static Bstr Attach(BSTR str) noexcept
    {
        Bstr result;
        result.m_str = str;
        return result;
    }

    // Copies text; a null result for non-null text means memory ran out.
    static Bstr CopyNoThrow(const OLECHAR* text, UINT length) noexcept
    {
        return Attach(SysAllocStringLen(text, length));
    }

    BSTR Get() const noexcept { return m_str; }
    BSTR* Put() noexcept
    {
        Reset();
        return &m_str;
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    UINT Length() const noexcept { return SysStringLen(m_str); }
    bool IsNull() const noexcept { return m_str == nullptr; }

    void Reset() noexcept
    {
        if (BSTR s = std::exchange(m_str, nullptr)) SysFreeString(s);
    }

private:
    BSTR m_str = nullptr;
};

}  // namespace qiv
