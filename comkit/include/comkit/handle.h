// One owner for every kind of platform handle: Traits name its type, its
// invalid value, whether a value is valid, and how it is closed. Move-only;
// Put() closes the old value before exposing the slot for an out-parameter;
// Attach() and Detach() adopt and surrender a value. A handle held by value
// (a pointer or a number) is read with Get(); a structure (a VARIANT) is
// reached through its address.
#pragma once

#include <type_traits>
#include <utility>

namespace comkit {

template <class Traits>
class Handle {
public:
    using Type = typename Traits::Type;

    Handle() noexcept : m_value(Traits::Invalid()) {}
    // Adopts a value the caller owns.
    explicit Handle(Type value) noexcept : m_value(value) {}
    static Handle Attach(Type value) noexcept { return Handle(value); }

    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_value(other.Detach()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    // The owner is going: its value is closed where it lies.
    ~Handle()
    {
        if (Traits::IsValid(m_value)) Traits::Close(m_value);
    }

    auto Get() const noexcept
    {
        if constexpr (kHeldByValue) {
            return m_value;
        } else {
            return &m_value;
        }
    }
    auto Get() noexcept
    {
        if constexpr (kHeldByValue) {
            return m_value;
        } else {
            return &m_value;
        }
    }
    bool IsValid() const noexcept { return Traits::IsValid(m_value); }
    explicit operator bool() const noexcept { return IsValid(); }

    Type* Put() noexcept
    {
        Reset();
        return &m_value;
    }
    Type Detach() noexcept { return std::exchange(m_value, Traits::Invalid()); }

    // Invalid before Close: a close that re-enters sees an empty owner.
    void Reset() noexcept
    {
        if (Traits::IsValid(m_value)) Reset(Traits::Invalid());
    }
    void Reset(Type value) noexcept
    {
        Type old = std::exchange(m_value, value);
        if (Traits::IsValid(old)) Traits::Close(old);
    }

    void Swap(Handle& other) noexcept { std::swap(m_value, other.m_value); }

private:
    static constexpr bool kHeldByValue = std::is_scalar_v<Type>;

    Type m_value;
};

// The part of the traits of a handle that is a pointer, invalid when null.
template <class Pointer>
struct NullIsInvalid {
    using Type = Pointer;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type value) noexcept { return value != nullptr; }
};

}  // namespace comkit
