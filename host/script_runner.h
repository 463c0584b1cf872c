// `qivxml run`: reads a script of calls, checks it whole, then runs each
// call through late binding, printing `Method: STATUS` and ` = VALUE` when
// there is a result.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/script_syntax.h"
#include "platform/com_ptr.h"

namespace qivhost {

struct RunOptions {
    bool keepGoing = false;  // run every call, whatever it answers
    bool quiet = false;      // print no line per call
};

class ScriptRunner {
public:
    ScriptRunner(IDispatch* object, std::ostream& out, std::ostream& err, RunOptions options = RunOptions());

    // Runs the script named scriptName in messages ("NAME:LINE:COLUMN: ...").
    // 2 when a line cannot be read or a method does not exist (then nothing
    // runs), 1 at the first call that fails (unless told to keep going),
    // else 0.
    int Run(std::istream& script, const std::string& scriptName);

private:
    bool Check(const std::vector<ScriptCall>& calls);
    bool RunCall(const ScriptCall& call);
    bool MakeArgument(const ScriptValue& value, VARIANT& argument, std::string& error);
    bool MakeArray(const ArrayLiteral& literal, VARIANT& argument, std::string& error);
    void Report(int line, int column, const std::string& message);

    qiv::ComPtr<IDispatch> m_object;
    std::map<std::string, qiv::ComPtr<IDispatch>> m_elements;
    std::ostream& m_out;
    std::ostream& m_err;
    RunOptions m_options;
    std::string m_scriptName;
};

}  // namespace qivhost
