// Document files as the commands read and write them: by name through the
// helper object, or "-" for standard input and output, with messages that
// say what went wrong in the user's terms.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

// "qivxml COMMAND: message" on standard error.
void Complain(const char* command, const std::string& message);

// What a missing file (or empty standard input) means to the command.
enum class MissingFile { Fails, IsNew };

// Loads FILE, or standard input for "-", into the object; false after a
// message.
bool LoadDocument(IDispatch* object, const char* command, const std::string& file, MissingFile missing);

// Saves the object's document to FILE, or to standard output for "-";
// false after a message.
bool SaveDocument(IDispatch* object, const char* command, const std::string& file);

// The name of FILE in messages: "standard input" and "standard output"
// for "-".
std::string InputName(const std::string& file);

inline constexpr char kStandardStream[] = "-";

}  // namespace qivhost
