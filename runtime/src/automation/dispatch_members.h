// The function a dispatch call names, by member id and invoke kind. A
// script engine calls the same few members over and over; the view's
// members are indexed by id the first time one is looked up, so that a call
// need not walk every base's functions to reach its own.
#pragma once

#include <atomic>

#include "automation/type_info_view.h"

namespace standin::typelib {

class MemberLookup {
public:
    MemberLookup() = default;
    MemberLookup(const MemberLookup&) = delete;
    MemberLookup& operator=(const MemberLookup&) = delete;
    ~MemberLookup();

    // The first function, bases first, that view reaches with this member
    // id, one of the invoke kinds in flags and no [restricted]; null when
    // there is none. view must be the same one on every call.
    const FuncModel* Find(const TypeView& view, MEMBERID memid, WORD flags) const noexcept;

private:
    struct Index;

    // Made by the first lookup; a lookup that cannot make it (no memory)
    // walks the functions instead and finds the same one.
    const Index* IndexOf(const TypeView& view) const noexcept;

    mutable std::atomic<const Index*> m_index{nullptr};
};

}  // namespace standin::typelib
