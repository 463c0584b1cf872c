// The --progid and --module options that every command creating the
// helper object shares, and the creation itself with a user-facing message.
#pragma once

#include <memory>
#include <string>

#include "host/commands.h"
#include "host/component_loader.h"
#include "host/document_file.h"

namespace qivhost {

struct ObjectSource {
    std::string progId = "Qiv.Xml";
    std::string modulePath;  // empty: through the registry
};

ObjectSource ObjectSourceOf(const CommandLine& line);

// Keeps the module (if any) loaded while the object lives.
struct CreatedObject {
    std::unique_ptr<LoadedModule> module;
    qiv::ComPtr<IDispatch> object;
    ~CreatedObject() { object.Reset(); }
};

// Prints the failure to stderr, prefixed by the command name.
bool CreateObject(const ObjectSource& source, const char* command, CreatedObject& created);

// Creates the object that the command's options name and loads FILE into
// it; false after a message.
bool OpenDocument(const char* command, const CommandLine& line, const std::string& file, MissingFile missing,
                  CreatedObject& created);

}  // namespace qivhost
