// A helper object holding a known document, with the arguments of one call
// made in advance, so that an armed fault fails only the call's own work.
#pragma once

#include <string>

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv::test {

// Values every call leaves alone: after any failure they still read back.
constexpr char kPreparedXml[] =
    "<DOCUMENT><Keep><Number>12</Number><Text>kept</Text></Keep>"
    "<S ENCODED=\"YES\">YQli</S><N>34</N>"
    "<L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1><VALUE2>3</VALUE2></L>"
    "<E><C>c</C></E></DOCUMENT>";

// A fully built object through the class factory; null when creation fails.
ComPtr<IQivXml2> CreateObject();

// The object's document as text; "<GetXml failed>" when it cannot be had.
std::string DocumentText(IQivXml2* object);

// Whether the values of Keep still read back as prepared.
bool KeptValuesIntact(IQivXml2* object);

// Whether the object still writes and reads a value and gives its text.
bool StillUsable(IQivXml2* object);

struct PreparedObject {
    ComPtr<IQivXml2> object;
    ComPtr<IDispatch> element;      // E, below the root
    ComPtr<IDispatch> textElement;  // C, below E
    // Loads kPreparedXml and finds the elements; false when that fails.
    bool Prepare();
};

}  // namespace qiv::test
