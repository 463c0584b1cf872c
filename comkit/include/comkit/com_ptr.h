// Owning interface reference: AddRef on copy, Release on destruction, move
// steals. Put() releases the old reference before exposing the slot for an
// out-parameter; Attach() and Detach() adopt and surrender a reference
// without touching the count.
#pragma once

#include <cstddef>
#include <utility>

#include "comkit/interface_id.h"

namespace comkit {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}

    // Shares: takes a reference of its own.
    explicit ComPtr(T* p) noexcept : m_ptr(p)
    {
        if (m_ptr) m_ptr->AddRef();
    }

    // Adopts a reference the caller already owns.
    static ComPtr Attach(T* p) noexcept
    {
        ComPtr result;
        result.m_ptr = p;
        return result;
    }

    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_ptr) {}
    ComPtr(ComPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // Null before Release: a Release that re-enters sees an empty pointer.
    void Reset() noexcept
    {
        if (T* p = std::exchange(m_ptr, nullptr)) p->Release();
    }

    T** Put() noexcept
    {
        Reset();
        return &m_ptr;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    T* Detach() noexcept { return std::exchange(m_ptr, nullptr); }

    // Hands a new reference to an out-parameter of T or of a base of T.
    template <class U>
    void CopyTo(U** out) const noexcept
    {
        *out = m_ptr;
        if (m_ptr) m_ptr->AddRef();
    }

    // Queries for U; a null pointer answers E_POINTER.
    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept
    {
        if (!m_ptr) {
            out.Reset();
            return E_POINTER;
        }
        return m_ptr->QueryInterface(IidOf<U>(), out.PutVoid());
    }

    void Swap(ComPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    T* m_ptr = nullptr;
};

// Queries any interface pointer for U; a null source answers E_POINTER.
template <class U, class T>
HRESULT QueryTo(T* source, ComPtr<U>& out) noexcept
{
    if (!source) {
        out.Reset();
        return E_POINTER;
    }
    return source->QueryInterface(IidOf<U>(), out.PutVoid());
}

}  // namespace comkit
