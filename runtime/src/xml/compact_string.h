// The UTF-16 text a node keeps: its name, its text, an attribute's name or
// value. Texts of up to 11 characters live inside the object, which is as
// small as a pointer and a length, so the short names and values of a
// property document cost no allocation of their own; longer texts take a
// block from the heap or, when a parse reads them, from the arena pages of
// its nodes. A text is replaced as a whole, never edited in place.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml/block_source.h"
#include "xml/xml_platform.h"

namespace standin::xml {

using XmlStringView = std::basic_string_view<OLECHAR>;

class CompactString {
public:
    // Every unit of the inline form is always set, so that readers may
    // take all of them at once (InlineUnits).
    CompactString() noexcept : m_inline{} {}
    // Throws std::bad_alloc.
    explicit CompactString(XmlStringView text) : CompactString() { Assign(text); }
    CompactString(CompactString&& other) noexcept { MoveFrom(other); }
    CompactString& operator=(CompactString&& other) noexcept
    {
        if (this != &other) {
            Release();
            MoveFrom(other);
        }
        return *this;
    }
    CompactString(const CompactString&) = delete;
    CompactString& operator=(const CompactString&) = delete;
    ~CompactString() { Release(); }

    // Replaces the text, keeping a long one in memory from source; on
    // std::bad_alloc the old text stays. A block carved from an arena keeps
    // its page alive for as long as this string holds it.
    void Assign(XmlStringView text, BlockSource source = {})
    {
        if (text.size() <= kInlineCapacity) {
            Release();
            std::memset(m_inline, 0, sizeof m_inline);
            // An empty text may come from a null BSTR, whose view has no data.
            if (!text.empty()) std::memcpy(m_inline, text.data(), text.size() * sizeof(OLECHAR));
            m_inline[kTag] = static_cast<OLECHAR>(text.size());
            return;
        }
        auto* chars = static_cast<OLECHAR*>(source.Allocate(text.size() * sizeof(OLECHAR)));
        std::memcpy(chars, text.data(), text.size() * sizeof(OLECHAR));
        Release();
        m_heap.chars = chars;
        m_heap.size = text.size();
        m_inline[kTag] = source.IsArena() ? kInArena : kOnHeap;
    }

    // The longest text kept inside the object.
    static constexpr size_t kInlineCapacity = 11;

    // Replaces the text with a short one (size at most kInlineCapacity) that
    // the caller laid out as the inline form keeps it: kInlineCapacity units,
    // the text first and zeros after it. One copy of a fixed size, where
    // Assign clears the storage and then copies the text's own length.
    void AssignShort(const OLECHAR* padded, size_t size) noexcept
    {
        Release();
        std::memcpy(m_inline, padded, kInlineCapacity * sizeof(OLECHAR));
        m_inline[kTag] = static_cast<OLECHAR>(size);
    }
    // Assign, or AssignShort for a short text when padded tells that it lies
    // as AssignShort takes it. A parse stores every name and text through
    // here: inlined, so that the short way costs its callers no call.
    [[gnu::always_inline]] void Assign(XmlStringView text, bool padded, BlockSource source)
    {
        if (padded && text.size() <= kInlineCapacity) return AssignShort(text.data(), text.size());
        Assign(text, source);
    }

    XmlStringView View() const noexcept
    {
        return OutOfLine() ? XmlStringView(m_heap.chars, m_heap.size) : XmlStringView(m_inline, m_inline[kTag]);
    }
    operator XmlStringView() const noexcept { return View(); }
    // A short text's storage: kStorageUnits readable units, the text first;
    // null for a text kept out of line.
    const OLECHAR* InlineUnits() const noexcept { return OutOfLine() ? nullptr : m_inline; }
    static constexpr size_t kStorageUnits = 12;
    bool Empty() const noexcept { return m_inline[kTag] == 0; }

    // Calls visit with the arena block the text is kept in, if it is;
    // false, visiting nothing, for a text kept on the heap.
    template <class Visit>
    bool VisitArenaBlocks(Visit&& visit) const
    {
        if (m_inline[kTag] == kOnHeap) return false;
        if (m_inline[kTag] == kInArena) visit(static_cast<const void*>(m_heap.chars));
        return true;
    }

private:
    static constexpr size_t kTag = kInlineCapacity;  // the last unit: the inline length, kOnHeap or kInArena
    static constexpr OLECHAR kOnHeap = 0xFFFF;
    static constexpr OLECHAR kInArena = 0xFFFE;

    bool OutOfLine() const noexcept { return m_inline[kTag] >= kInArena; }
    void Release() noexcept
    {
        if (OutOfLine()) BlockSource::Free(m_heap.chars, m_inline[kTag] == kInArena);
        m_inline[kTag] = 0;
    }
    void MoveFrom(CompactString& other) noexcept
    {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        other.m_inline[kTag] = 0;
    }

    // The heap form leaves the tag unit alone: both forms end in it.
    struct HeapForm {
        OLECHAR* chars;
        size_t size;
    };
    static_assert(sizeof(HeapForm) <= kTag * sizeof(OLECHAR), "the heap form stays clear of the tag unit");
    union {
        OLECHAR m_inline[kInlineCapacity + 1];
        HeapForm m_heap;
    };
};

// 24 bytes with 64-bit and with 32-bit pointers: the inline form sets the size.
static_assert(sizeof(CompactString) == 24, "a node's texts stay small");
static_assert(CompactString::kStorageUnits * sizeof(OLECHAR) == sizeof(CompactString),
              "the inline form fills the object");

}  // namespace standin::xml
