// One call of the helper object's interface, described by a table row, and
// what it gave: its status, its out-parameter as text, and the document
// afterwards.
#pragma once

#include <ostream>
#include <string>

#include "fault_sweep.h"
#include "prepared_object.h"

namespace qiv::test {

enum class Method {
    CreateItem,
    GetDocument,
    SetString,
    GetString,
    SetShort,
    GetShort,
    SetLong,
    GetLong,
    SetFloat,
    GetFloat,
    SetDouble,
    GetDouble,
    SetCount,
    GetCount,
    SetArray,
    GetArray,
    LoadFromFile,
    LoadXml,
    GetXml,
    Reset,
    AddElement,
    AppendElement,
    GetElementText,
    FindElement,
    InvokeSetLong,
    InvokeGetString,
    GetIDsOfNames
};

struct CallCase {
    const char* name;
    Method method;
    const char* path = "";    // path, array name, element name, XML text or file content
    const char* text = "";    // value text
    VARTYPE kind = VT_EMPTY;  // element type of the array methods
    LONG first = 0;           // firstItem, or the count of SetCount
    LONG count = 0;
    bool allocates = true;  // false for calls that need no memory of their own
};

std::ostream& operator<<(std::ostream& os, const CallCase& call);

struct CallOutcome {
    HRESULT status = E_UNEXPECTED;
    std::string output;    // the out-parameter, or "" when the method has none
    std::string document;  // GetXml afterwards
};

// Whether the method only reads: a failure must leave the document as it was.
bool OnlyReads(Method method);
// Statuses besides E_OUTOFMEMORY that a method may answer when memory runs
// out inside it, by its contract.
bool OutOfMemoryStatus(Method method, HRESULT status);

// Makes the arguments, calls ArmNow() of the run (when one is given) right
// before the call, disarms after it, and describes the outcome. Checks the
// out-parameter contracts of a failed call on the way.
CallOutcome RunCall(const CallCase& call, PreparedObject& prepared, const std::string& scratchFile,
                    const FaultRun* run);

}  // namespace qiv::test
