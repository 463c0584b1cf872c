// The children of a node, in order. Most elements of a property document
// hold a single text node, so one child lives inside the list itself and
// only a second one makes it allocate (from the arena pages when a parse
// builds the list). The list holds plain pointers; the node that owns it
// manages the references.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "xml/node_arena.h"

namespace standin::xml {

class Node;

class ChildList {
public:
    ChildList() noexcept : m_one(nullptr) {}
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { FreeMany(); }

    size_t Size() const noexcept { return m_size; }
    bool Empty() const noexcept { return m_size == 0; }
    Node* const* begin() const noexcept { return Capacity() > 1 ? m_many : &m_one; }
    Node* const* end() const noexcept { return begin() + m_size; }
    Node* operator[](size_t index) const noexcept { return begin()[index]; }

    // Room for at least count children; throws std::bad_alloc and then
    // changes nothing.
    void Reserve(size_t count)
    {
        if (count <= Capacity()) return;
        auto** grown = new Node*[count];
        std::copy(begin(), end(), grown);
        FreeMany();
        m_many = grown;
        m_capacity = static_cast<uint32_t>(count);
    }
    // The same, carved from an arena.
    void Reserve(size_t count, NodeArena& arena)
    {
        if (count <= Capacity()) return;
        auto** grown = static_cast<Node**>(arena.AllocateBlock(count * sizeof(Node*)));
        if (!grown) throw std::bad_alloc();
        std::copy(begin(), end(), grown);
        FreeMany();
        m_many = grown;
        m_capacity = static_cast<uint32_t>(count) | kInArena;
    }
    // Room for one more, growing geometrically.
    void ReserveOneMore()
    {
        Reserve(m_size < Capacity() ? m_size : std::max<size_t>(4, size_t(Capacity()) * 2));
    }

    // These need the room reserved first and cannot fail.
    void Insert(size_t position, Node* child) noexcept
    {
        Node** items = Items();
        std::memmove(items + position + 1, items + position, (m_size - position) * sizeof(Node*));
        items[position] = child;
        ++m_size;
    }
    void Append(Node* child) noexcept { Insert(m_size, child); }
    void Append(Node* const* children, size_t count) noexcept
    {
        std::copy(children, children + count, Items() + m_size);
        m_size += static_cast<uint32_t>(count);
    }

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
    static constexpr uint32_t kInArena = uint32_t(1) << 31;  // a flag in m_capacity

    uint32_t Capacity() const noexcept { return m_capacity & ~kInArena; }
    Node** Items() noexcept { return Capacity() > 1 ? m_many : &m_one; }
    void FreeMany() noexcept
    {
        if (m_capacity & kInArena) {
            NodeArena::FreeBlock(m_many);
        } else if (m_capacity > 1) {
            delete[] m_many;
        }
    }

    union {
        Node* m_one;    // while the capacity is 1
        Node** m_many;  // once it is more
    };
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
};

}  // namespace standin::xml
