// Status codes by name, for the host's output.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

// "S_OK", "E_INVALIDARG", ... or "0x%08X" for a status without a name here.
std::string StatusName(HRESULT status);

// One sentence that says what the status means to a user.
std::string StatusSentence(HRESULT status);

// The sentence followed by the status's name: "... (E_FAIL)".
std::string FailureText(HRESULT status);

}  // namespace qivhost
