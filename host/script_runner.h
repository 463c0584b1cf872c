// `qivxml run`: reads calls line by line and runs each through late
// binding, printing `Method: STATUS` and ` = VALUE` when there is a result.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "host/script_syntax.h"
#include "platform/com_ptr.h"

namespace qivhost {

class ScriptRunner {
public:
    ScriptRunner(IDispatch* object, std::ostream& out, std::ostream& err);

    // 0 when every line was read, 2 at the first line that cannot be read
    // (its number and the reason go to err).
    int Run(std::istream& script);

private:
    bool RunCall(const ScriptCall& call, std::string& error);
    bool MakeArgument(const ScriptValue& value, VARIANT& argument, std::string& error);
    bool MakeArray(const ArrayLiteral& literal, VARIANT& argument, std::string& error);

    qiv::ComPtr<IDispatch> m_object;
    std::map<std::string, qiv::ComPtr<IDispatch>> m_elements;
    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace qivhost
