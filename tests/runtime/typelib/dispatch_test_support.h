// Building DISPPARAMS for the dispatch tests and reading results back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qiv::test {

// Arguments in the order a caller writes them; Params() lays them out as
// DISPPARAMS wants them: named ones first, positional ones last-first.
// Owns every VARIANT it holds.
class Args {
public:
    Args() = default;
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    ~Args()
    {
        for (VARIANT& v : m_positional) VariantClear(&v);
        for (VARIANT& v : m_named) VariantClear(&v);
    }

    Args& Str(const char16_t* text) { return Add(MakeBstr(text)); }
    Args& I2(SHORT value)
    {
        VARIANT v = Make(VT_I2);
        v.iVal = value;
        return Add(v);
    }
    Args& I4(LONG value)
    {
        VARIANT v = Make(VT_I4);
        v.lVal = value;
        return Add(v);
    }
    Args& R4(FLOAT value)
    {
        VARIANT v = Make(VT_R4);
        v.fltVal = value;
        return Add(v);
    }
    Args& R8(DOUBLE value)
    {
        VARIANT v = Make(VT_R8);
        v.dblVal = value;
        return Add(v);
    }
    Args& Dispatch(IDispatch* object)
    {
        VARIANT v = Make(VT_DISPATCH);
        v.pdispVal = object;
        if (object) object->AddRef();
        return Add(v);
    }
    Args& Unknown(IUnknown* object)
    {
        VARIANT v = Make(VT_UNKNOWN);
        v.punkVal = object;
        if (object) object->AddRef();
        return Add(v);
    }
    Args& Empty() { return Add(Make(VT_EMPTY)); }
    Args& Null() { return Add(Make(VT_NULL)); }
    // A reference to a caller's variable; the caller keeps it alive.
    Args& ByRef(VARTYPE vt, void* target)
    {
        VARIANT v = Make(VARTYPE(VT_BYREF | vt));
        v.byref = target;
        return Add(v);
    }
    // Adopts a prepared VARIANT.
    Args& Raw(const VARIANT& value) { return Add(value); }

    // The next argument added is named with this DISPID.
    Args& Named(DISPID id)
    {
        m_pendingName = id;
        m_hasPendingName = true;
        return *this;
    }

    DISPPARAMS* Params()
    {
        m_layout.clear();
        for (const VARIANT& v : m_named) m_layout.push_back(v);
        for (auto it = m_positional.rbegin(); it != m_positional.rend(); ++it) m_layout.push_back(*it);
        m_params.rgvarg = m_layout.empty() ? nullptr : m_layout.data();
        m_params.rgdispidNamedArgs = m_ids.empty() ? nullptr : m_ids.data();
        m_params.cArgs = UINT(m_layout.size());
        m_params.cNamedArgs = UINT(m_ids.size());
        return &m_params;
    }

    static VARIANT MakeBstr(const char16_t* text)
    {
        VARIANT v = Make(VT_BSTR);
        v.bstrVal = SysAllocString(text);
        return v;
    }

private:
    // Zeroed through all 24 bytes, so what a callee sees can be compared.
    static VARIANT Make(VARTYPE vt)
    {
        VARIANT v{};
        v.vt = vt;
        return v;
    }
    Args& Add(const VARIANT& v)
    {
        if (m_hasPendingName) {
            m_named.push_back(v);
            m_ids.push_back(m_pendingName);
            m_hasPendingName = false;
        } else {
            m_positional.push_back(v);
        }
        return *this;
    }

    std::vector<VARIANT> m_positional;
    std::vector<VARIANT> m_named;
    std::vector<DISPID> m_ids;
    std::vector<VARIANT> m_layout;  // shallow copies; the owners above clear
    DISPPARAMS m_params{};
    DISPID m_pendingName = 0;
    bool m_hasPendingName = false;
};

// "I4:12", "BSTR:text", "EMPTY", "DISPATCH:<pointer>"... for comparisons.
inline std::string DescribeValue(const VARIANT& v)
{
    char text[96];
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R4: std::snprintf(text, sizeof(text), "R4:%g", double(v.fltVal)); return text;
    case VT_R8: std::snprintf(text, sizeof(text), "R8:%g", v.dblVal); return text;
    case VT_ERROR: std::snprintf(text, sizeof(text), "ERROR:%08x", unsigned(v.scode)); return text;
    case VT_BSTR: {
        std::string out = "BSTR:";
        for (const OLECHAR* c = v.bstrVal; c && *c; ++c) out.push_back(char(*c));
        return out;
    }
    case VT_DISPATCH: std::snprintf(text, sizeof(text), "DISPATCH:%p", static_cast<void*>(v.pdispVal)); return text;
    case VT_UNKNOWN: std::snprintf(text, sizeof(text), "UNKNOWN:%p", static_cast<void*>(v.punkVal)); return text;
    default: return "VT" + std::to_string(v.vt);
    }
}

inline std::string PointerText(const char* prefix, const void* p)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s:%p", prefix, p);
    return text;
}

}  // namespace qiv::test
