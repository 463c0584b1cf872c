// Owning VARIANT: initialised on construction, cleared on destruction.
#pragma once

#include "platform/platform.h"

namespace qiv {

class Variant {
public:
    Variant() noexcept { VariantInit(&m_value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : m_value(other.m_value) { VariantInit(&other.m_value); }
    Variant& operator=(Variant&&) = delete;
    ~Variant() { VariantClear(&m_value); }

    static Variant FromLong(LONG value) noexcept
    {
        Variant result;
        result.m_value.vt = VT_I4;
        result.m_value.lVal = value;
        return result;
    }

    // Takes ownership of the string.
    static Variant FromBstr(BSTR value) noexcept
    {
        Variant result;
        result.m_value.vt = VT_BSTR;
        result.m_value.bstrVal = value;
        return result;
    }

    VARIANT* Get() noexcept { return &m_value; }
    const VARIANT* Get() const noexcept { return &m_value; }
    VARIANT& operator*() noexcept { return m_value; }
    const VARIANT& operator*() const noexcept { return m_value; }
    VARIANT* operator->() noexcept { return &m_value; }
    const VARIANT* operator->() const noexcept { return &m_value; }
    VARTYPE Type() const noexcept { return m_value.vt; }

    // Clears before exposing the VARIANT to an out-parameter.
    VARIANT* Put() noexcept
    {
        VariantClear(&m_value);
        return &m_value;
    }

    // Hands the value over; this owner is left empty.
    VARIANT Detach() noexcept
    {
        VARIANT result = m_value;
        VariantInit(&m_value);
        return result;
    }

private:
    VARIANT m_value;
};

// A VARIANT of type VT_EMPTY, for the second argument of the document
// component's two-VARIANT calls.
// Both are built in place, without the runtime's VariantInit: they are
// passed by value in lookup loops, where a call and a partly written
// VARIANT read back whole would cost more than the lookup's own work.
inline VARIANT EmptyVariant() noexcept
{
    VARIANT v{};
    v.vt = VT_EMPTY;
    return v;
}

inline VARIANT LongVariant(LONG value) noexcept
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

}  // namespace qiv
