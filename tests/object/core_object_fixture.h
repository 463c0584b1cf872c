// Making helper objects for the object tests: straight from the class, the
// way the factory does, so the tests reach CQivXml without the module.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/working_string.h"
#include "support/code_page.h"

namespace qiv::test {

// A fully built object, or null (with a test failure) when Initialize fails.
inline ComPtr<IQivXml2> MakeQivXml()
{
    CQivXml* object = new CQivXml();
    HRESULT hr = object->Initialize();
    if (FAILED(hr)) {
        delete object;
        ADD_FAILURE() << "Initialize answered 0x" << std::hex << hr;
        return {};
    }
    ComPtr<IQivXml2> result;
    object->QueryInterface(IID_IQivXml2, result.PutVoid());
    return result;
}

inline Bstr MakeBstr(const std::u16string& text)
{
    return Bstr::CopyNoThrow(text.c_str(), static_cast<UINT>(text.size()));
}

inline Bstr MakeBstr(const std::string& narrow) { return ToBstr(narrow); }

// GetXml as a working string; empty (with a test failure) when it fails.
inline std::string XmlOf(IQivXml2* object)
{
    Bstr xml;
    HRESULT hr = object->GetXml(xml.Put());
    if (FAILED(hr)) {
        ADD_FAILURE() << "GetXml answered 0x" << std::hex << hr;
        return std::string();
    }
    return ToWorkingString(xml.Get());
}

inline bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace qiv::test
