// `qivxml run [SCRIPT | -]`: a late-bound script host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "host/commands.h"
#include "host/document_file.h"
#include "host/object_source.h"
#include "host/script_runner.h"

namespace qivhost {
namespace {

const OptionDefinition kKeepGoingOption = {"keep-going", 'k', nullptr};
const char kStandardInputName[] = "<stdin>";
constexpr size_t kReadBlock = 64 * 1024;

// The whole script, read before the object is made: a script that cannot
// be read changes nothing. False with the system's reason.
bool ReadScript(const std::string& name, std::string& text, std::string& reason)
{
    // Binary mode hands the bytes over unchanged, line ends included.
    FILE* file = name == kStandardStream ? stdin : std::fopen(name.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    char block[kReadBlock];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
    const bool failed = std::ferror(file) != 0;
    // Saved at once, because fclose may change errno before the message is made.
    const int error = errno;
    if (file != stdin) std::fclose(file);
    // On Linux a folder can be opened for reading and fails only at the first read, so this case
    // shows up here and not at fopen.
    if (failed) reason = error == EISDIR ? "it is a folder" : std::strerror(error);
    return !failed;
}

}  // namespace

int RunCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    if (!ParseCommand("run", args, {kKeepGoingOption, kProgIdOption, kModuleOption}, line, exitCode)) return exitCode;
    if (line.Operands().size() > 1) return UsageError("run", "expected at most one SCRIPT");
    // No operand and "-" mean the same: the script comes from standard input.
    const std::string scriptFile = line.Operands().empty() ? std::string(kStandardStream) : line.Operands()[0];
    std::string text;
    std::string reason;
    if (!ReadScript(scriptFile, text, reason)) {
        Complain("run", "cannot read the script " + InputName(scriptFile) + ": " + reason);
        return kExitFailure;
    }
    // Declared before the object so that it is destroyed after it: the object and its module must
    // be gone before the runtime scope ends.
    ComRuntimeScope runtime;
    CreatedObject created;
    if (!CreateObject(ObjectSourceOf(line), "run", created)) return kExitFailure;
    RunOptions options;
    options.keepGoing = line.Has(kKeepGoingOption.name);
    options.quiet = line.Has(kQuietOption.name);
    ScriptRunner runner(created.object.Get(), std::cout, std::cerr, options);
    std::istringstream script(text);
    // The runner's answer is the exit code: 0 when it reached the end, 1 when a failed call
    // stopped it, 2 when the script was refused before any call. The name given here stands at the
    // front of its messages.
    return runner.Run(script, scriptFile == kStandardStream ? kStandardInputName : scriptFile);
}

}  // namespace qivhost
