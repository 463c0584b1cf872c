// A table of hostile calls on a helper object holding a known document:
// each row names the call, the status it must answer, and whether the
// document must be left exactly as it was. After every row the object must
// still save its document to text that loads back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_object_fixture.h"
#include "platform/variant.h"

namespace qiv::test {

constexpr char kHostilePreparedXml[] =
    "<DOCUMENT><A><B>12</B></A><S ENCODED=\"YES\">YQli</S><N>34</N>"
    "<L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1><VALUE2>3</VALUE2></L><E><C>c</C></E></DOCUMENT>";

// What a row may hold on to: the object and two of its elements.
struct HostileTarget {
    IQivXml2* object;
    IDispatch* element;      // E
    IDispatch* textElement;  // C
};

enum class Document { Unchanged, MayChange };

// Expected status of a row that may fail with whatever status the document
// component gives (a parse error, a limit), as long as it is a failure.
constexpr HRESULT kAnyFailure = 0x7FFFFFFF;

struct HostileCase {
    const char* name;
    std::function<HRESULT(const HostileTarget&)> call;
    HRESULT expected;
    Document document;
};

inline std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

// Runs one row on a fresh object and checks it.
void RunHostileCase(const HostileCase& row);

inline std::string HostileCaseName(const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; }

}  // namespace qiv::test
