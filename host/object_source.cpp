#include "host/object_source.h"

#include <iostream>

#include "host/status_names.h"

namespace qivhost {

bool TakeObjectOptions(Arguments& args, ObjectSource& source, std::string& error)
{
    Arguments rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--progid" || arg == "--module") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            (arg == "--progid" ? source.progId : source.modulePath) = args[++i];
        } else {
            rest.push_back(arg);
        }
    }
    args = std::move(rest);
    return true;
}

bool CreateObject(const ObjectSource& source, const char* command, CreatedObject& created)
{
    HRESULT status = S_OK;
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

}  // namespace qivhost
