/*
 * Creates the helper object that a command works on and, for commands that need one, loads a
 * document into it. The options become an ObjectSource, and CreateObject follows it either to a
 * module file or to a registered ProgID. The caller owns the CreatedObject and must keep it for as
 * long as it uses the object.
 */
#include "host/object_source.h"

#include <iostream>

#include "host/status_names.h"

namespace qivhost {

ObjectSource ObjectSourceOf(const CommandLine& line)
{
    ObjectSource source;
    source.progId = line.Value(kProgIdOption.name, source.progId);
    source.modulePath = line.Value(kModuleOption.name);
    return source;
}

bool CreateObject(const ObjectSource& source, const char* command, CreatedObject& created)
{
    HRESULT status = S_OK;
    // A module path takes precedence: the ProgID is then not used at all.
    if (!source.modulePath.empty()) {
        created.module = std::make_unique<LoadedModule>();
        status = created.module->Load(source.modulePath);
        if (FAILED(status)) {
            std::cerr << "qivxml " << command << ": " << StatusName(status) << ": the module " << source.modulePath
                      << " could not be loaded.\n";
            return false;
        }
        status = CreateFromModule(*created.module, created.object);
    } else {
        status = CreateByProgId(source.progId, created.object);
    }
    if (FAILED(status)) {
        std::cerr << "qivxml " << command << ": " << StatusName(status) << ": " << CreationFailureHint(status) << "\n";
        return false;
    }
    return true;
}

bool OpenDocument(const char* command, const CommandLine& line, const std::string& file, MissingFile missing,
                  CreatedObject& created)
{
    // The document is loaded only once the object exists; a failed creation has already printed
    // its message.
    return CreateObject(ObjectSourceOf(line), command, created) &&
           LoadDocument(created.object.Get(), command, file, missing);
}

}  // namespace qivhost
