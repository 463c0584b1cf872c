// `qivxml demo`: a short guided tour for a new user.
#include <iostream>
#include <sstream>

#include "host/commands.h"
#include "host/component_loader.h"
#include "host/late_binding.h"
#include "host/script_runner.h"
#include "host/status_names.h"
#include "host/temporary_registry.h"
#include "platform/error_boundary.h"

namespace qivhost {
namespace {

// One entry of the tour. With an explanation it is a heading and its line is not used; with a null
// explanation the line is a script call.
struct Step {
    const char* explanation;
    std::string line;
};

// Loads the module just for this one call and unloads it on return, so registering and
// unregistering each work on a fresh load.
HRESULT CallRegistration(const std::string& modulePath, const char* exportName)
{
    LoadedModule module;
    RETURN_IF_FAILED(module.Load(modulePath));
    auto entry = module.ExportAs<HRESULT (*)()>(exportName);
    return entry ? entry() : CO_E_ERRORINDLL;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Backslashes and quotes get a backslash in front, so the path C:\a becomes "C:\\a" and
        // reads back unchanged in the script.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Prints the document as plain ASCII for the console, and prints nothing if the call fails or does
// not answer a string.
void PrintDocument(IDispatch* object)
{
    qiv::Variant xml;
    if (SUCCEEDED(InvokeByName(object, "GetXml", CallArguments(), &xml)) && xml->vt == VT_BSTR) {
        for (UINT i = 0; i < SysStringLen(xml->bstrVal); ++i) {
            char16_t c = xml->bstrVal[i];
            // Carriage returns are dropped so that lines end in "\n" alone. Other characters
            // outside ASCII show as "?", and one stored as a surrogate pair shows as two.
            if (c != '\r') std::cout << (c < 0x80 ? static_cast<char>(c) : '?');
        }
        std::cout << "\n";
    }
}

}  // namespace

int DemoCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    if (!ParseCommand("demo", args, {}, line, exitCode)) return exitCode;
    if (!line.Operands().empty()) return UsageError("demo", "takes no operands");
    // Created before the registration and kept until the function returns, so that creating the
    // object and unregistering work while it is still in place.
    TemporaryRegistry registry;
    std::string modulePath = DefaultModulePath();
    std::cout << "QivXml demo\n\n1. Registering " << modulePath << "\n   into " << registry.Description() << "\n";
    HRESULT status = CallRegistration(modulePath, "DllRegisterServer");
    std::cout << "   DllRegisterServer: " << StatusName(status) << "\n";
    if (FAILED(status)) return kExitFailure;

    {
        // This block ends the object's life before the module is unregistered. Within it the
        // runtime is declared first, so the object is released before CoUninitialize runs.
        ComRuntimeScope runtime;
        qiv::ComPtr<IDispatch> object;
        std::cout << "\n2. Creating the helper object by its ProgID \"Qiv.Xml\"\n";
        status = CreateByProgId("Qiv.Xml", object);
        std::cout << "   CoCreateInstance: " << StatusName(status) << "\n";
        if (FAILED(status)) {
            std::cout << "   " << CreationFailureHint(status) << "\n";
            exitCode = kExitFailure;
        } else {
            std::string file = registry.Folder() + "demo.xml";
            // Lines between two headings run as one batch with its own ScriptRunner, so $note and
            // $found are set and used under the same heading. The document lives in the object and
            // carries over from batch to batch.
            const Step steps[] = {
                {"3. Scalar values live at property paths; setters create the elements on the way", ""},
                {nullptr, "SetString \"Top.Name\" \"Ada\""},
                {nullptr, "SetLong \"Top.Age\" 36"},
                {nullptr, "SetDouble \"Top.Height\" 1.68"},
                {nullptr, "GetLong \"Top.Age\""},
                {"4. A string with a control character is stored base64-encoded and marked ENCODED=\"YES\"", ""},
                {nullptr, "SetString \"Top.Motto\" \"tab\\there\""},
                {nullptr, "GetString \"Top.Motto\""},
                {"5. An array: size it, then move a run of values in and out", ""},
                {nullptr, "SetCount \"Points\" 3"},
                {nullptr, "SetDoubleArray \"Points\" 0 0 3 r8[1.5, 2.5, 3.5]"},
                {nullptr, "GetDoubleArray \"Points\" 0 3"},
                {nullptr, "GetDouble \"Points[1]\""},
                {"6. Elements: add one under the root, find it, read its text", ""},
                {nullptr, "$note = AddElement nothing \"Note\" \"hello\""},
                {nullptr, "$found = FindElement nothing \"note\""},
                {nullptr, "GetElementText $found"},
                {"7. The document as a file: save, reset, load back", ""},
                {nullptr, "SaveToFile " + Quoted(file)},
                {nullptr, "Reset"},
                {nullptr, "GetString \"Top.Name\""},
                {nullptr, "LoadFromFile " + Quoted(file)},
                {nullptr, "GetString \"Top.Name\""},
            };
            // The tour shows failing calls too: each answers its status.
            RunOptions options;
            options.keepGoing = true;
            std::ostringstream script;
            for (const Step& step : steps) {
                if (step.explanation) {
                    // A heading first runs the lines gathered under the one before it, so that
                    // their output appears in the right place. At heading 3 nothing is gathered
                    // yet; at heading 4 the four calls of step 3 run, the buffer is emptied, and
                    // only then is heading 4 printed.
                    if (script.tellp() > 0) {
                        std::istringstream in(script.str());
                        ScriptRunner(object.Get(), std::cout, std::cerr, options).Run(in, "demo");
                        script.str("");
                    }
                    std::cout << "\n" << step.explanation << "\n";
                } else {
                    script << step.line << "\n";
                }
            }
            // No heading follows the last batch to set it off, so the save, reset and load calls
            // are run here.
            std::istringstream in(script.str());
            if (ScriptRunner(object.Get(), std::cout, std::cerr, options).Run(in, "demo") != 0) exitCode = kExitFailure;
            std::cout << "\n8. The document now reads:\n";
            PrintDocument(object.Get());
        }
    }

    std::cout << "\n9. Unregistering\n";
    // Reached also when the object could not be created or the script failed, so a successful
    // registration is followed by an attempt to undo it. A failure here fails the demo even if the
    // tour went well.
    status = CallRegistration(modulePath, "DllUnregisterServer");
    std::cout << "   DllUnregisterServer: " << StatusName(status) << "\n";
    if (FAILED(status)) exitCode = kExitFailure;
    std::cout << (exitCode == kExitOk ? "\nDemo complete.\n" : "\nDemo failed.\n");
    return exitCode;
}

}  // namespace qivhost
