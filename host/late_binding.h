// Calls a method of an automation object by name: GetIDsOfNames, then
// Invoke with the arguments in the order the method declares them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/variant.h"

namespace qivhost {

// The arguments of one call, in the order the method declares them.
using CallArguments = std::vector<qiv::Variant>;

template <class... Values>
CallArguments ArgumentsOf(Values&&... values)
{
    CallArguments arguments;
    arguments.reserve(sizeof...(values));
    (arguments.push_back(std::forward<Values>(values)), ...);
    return arguments;
}

// A string argument of UTF-8 text (invalid bytes become U+FFFD); it holds
// a null string when memory runs out.
qiv::Variant TextArgument(const std::string& utf8);

// Answers the method's own status: for DISP_E_EXCEPTION the status the
// method raised (EXCEPINFO.scode). The arguments stay the caller's; result,
// when given, takes the method's value, and stays empty when the call fails.
HRESULT InvokeByName(IDispatch* object, const std::string& method, const CallArguments& arguments,
                     qiv::Variant* result);

}  // namespace qivhost
