// The children of a node, in order. Most elements of a property document
// hold a single text node, so one child lives inside the list itself and
// only a second one makes it allocate. The list holds plain pointers; the
// node that owns it manages the references.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace standin::xml {

class Node;

class ChildList {
public:
    ChildList() noexcept : m_one(nullptr) {}
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList()
    {
        if (m_capacity > 1) delete[] m_many;
    }

    size_t Size() const noexcept { return m_size; }
    bool Empty() const noexcept { return m_size == 0; }
    Node* const* begin() const noexcept { return m_capacity > 1 ? m_many : &m_one; }
    Node* const* end() const noexcept { return begin() + m_size; }
    Node* operator[](size_t index) const noexcept { return begin()[index]; }

    // Room for at least count children; throws std::bad_alloc and then
    // changes nothing.
    void Reserve(size_t count)
    {
        if (count <= m_capacity) return;
        auto** grown = new Node*[count];
        std::copy(begin(), end(), grown);
        if (m_capacity > 1) delete[] m_many;
        m_many = grown;
        m_capacity = static_cast<uint32_t>(count);
    }
    // Room for one more, growing geometrically.
    void ReserveOneMore() { Reserve(m_size < m_capacity ? m_size : std::max<size_t>(4, size_t(m_capacity) * 2)); }

    // These need the room reserved first and cannot fail.
    void Insert(size_t position, Node* child) noexcept
    {
        Node** items = Items();
        std::memmove(items + position + 1, items + position, (m_size - position) * sizeof(Node*));
        items[position] = child;
        ++m_size;
    }
    void Append(Node* child) noexcept { Insert(m_size, child); }

    void Erase(size_t position) noexcept
    {
        Node** items = Items();
        std::memmove(items + position, items + position + 1, (m_size - position - 1) * sizeof(Node*));
        --m_size;
    }
    // The position of a child, searched from the end; Size() when absent.
    size_t FindFromEnd(const Node* child) const noexcept
    {
        for (size_t i = m_size; i-- > 0;) {
            if (begin()[i] == child) return i;
        }
        return m_size;
    }
    void Clear() noexcept { m_size = 0; }

private:
    Node** Items() noexcept { return m_capacity > 1 ? m_many : &m_one; }

    union {
        Node* m_one;    // while the capacity is 1
        Node** m_many;  // once it is more
    };
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
};

}  // namespace standin::xml
