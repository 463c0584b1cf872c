// What every benchmark of the helper object needs: the object itself, made
// the way the class factory makes it, and strings in the forms its callers
// pass. A setup step that fails ends the run: a benchmark that measured a
// failing call would measure nothing worth a number.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "object/qiv_xml.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/working_string.h"

namespace qiv::bench {

inline void Check(HRESULT status, const char* what)
{
    if (FAILED(status)) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(status));
        std::abort();
    }
}

inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// A new, initialised helper object, reached early-bound.
inline ComPtr<IQivXml2> MakeObject()
{
    auto* object = new CQivXml();
    HRESULT status = object->Initialize();
    if (FAILED(status)) delete object;
    Check(status, "CQivXml::Initialize");
    ComPtr<IQivXml2> result;
    Check(object->QueryInterface(IID_IQivXml2, result.PutVoid()), "QueryInterface");
    return result;
}

inline Bstr MakeBstr(const std::string& text) { return ToBstr(text); }

}  // namespace qiv::bench
