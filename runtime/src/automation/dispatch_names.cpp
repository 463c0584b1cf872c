// DispGetIDsOfNames and the name lookups of ITypeInfo.
#include "automation/dispatch_names.h"

#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <standin/automation_api.h>

#include <algorithm>
#include <new>
#include <vector>

#include "automation/typelib_strings.h"

namespace standin::typelib {
namespace {

// The caller-parameter index of a name among func's parameters, or -1.
int CallerParamIndex(const FuncModel& func, bool callerOnly, const OLECHAR* name) noexcept
{
    // A parameter that callerOnly skips does not advance the index, but an unnamed one does: with
    // one skipped parameter ahead of a and b, b gets 1, not 2.
    int index = 0;
    for (const ParamModel& param : func.params) {
        if (callerOnly && !IsCallerParam(param)) continue;
        if (param.hasName && NamesEqual(param.name, name)) return index;
        ++index;
    }
    return -1;
}

}  // namespace

HRESULT FindIDsOfNames(const TypeView& view, LPOLESTR* names, UINT count, MEMBERID* ids) noexcept
{
    if (!names || !ids || count == 0) return E_INVALIDARG;
    const FuncModel* member = view.FindMember([&](const FuncModel& f) { return NamesEqual(f.name, names[0]); });
    if (!member) {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = member->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        // A [propput] value has no name: look through every function that
        // shares the member id (the get usually names the parameters).
        int index = -1;
        // Returning true ends the walk, so index comes from the first function with this id that
        // has the name. If none has it, index is left at -1.
        view.FindMember([&](const FuncModel& f) {
            if (f.memid != member->memid) return false;
            index = CallerParamIndex(f, true, names[i]);
            return index >= 0;
        });
        ids[i] = index >= 0 ? MEMBERID(index) : DISPID_UNKNOWN;
        // The loop goes on after a miss, so the names that follow still get their ids.
        if (index < 0) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT FindNames(const TypeView& view, MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) noexcept
{
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const FuncModel* func = view.FindMember([&](const FuncModel& f) { return f.memid == memid; });
    if (!func) return TYPE_E_ELEMENTNOTFOUND;

    std::vector<std::string_view> texts;
    // Growing the vector can throw and this function is noexcept, so the names are gathered inside
    // CallNoThrow, before any BSTR is made.
    RETURN_IF_FAILED(comkit::CallNoThrow([&] {
        texts.push_back(func->name);
        for (const ParamModel& param : func->params) {
            // This test comes before the one for a missing name, so in dispatch form an unnamed
            // parameter that is not the caller's is passed over and does not end the list.
            if (view.DispatchForm() && !IsCallerParam(param)) continue;
            if (!param.hasName) break;
            texts.push_back(param.name);
        }
        return S_OK;
    }));
    // Names past maxNames are dropped without an error: three names and room for two give a count
    // of 2 and S_OK.
    const UINT filled = std::min<UINT>(maxNames, UINT(texts.size()));
    for (UINT i = 0; i < filled; ++i) {
        names[i] = NewBstr(texts[i]);
        if (!names[i]) {
            // On failure the caller gets no strings to free: those already made are released and
            // nulled, and the count is still 0.
            for (UINT j = 0; j < i; ++j) {
                SysFreeString(names[j]);
                names[j] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
    }
    *count = filled;
    return S_OK;
}

}  // namespace standin::typelib

extern "C" HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, OLECHAR** rgszNames, UINT cNames, DISPID* rgdispid)
{
    if (!ptinfo) return E_INVALIDARG;
    return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}
