/*
 * Gives the fuzz targets their scratch folder, their way to build objects and strings, and a check
 * that aborts. Control goes from PrepareEnvironment, which makes the folder on first use, to
 * MakeObject for an input, with Check stopping the process when a step fails. A LeakGuard has to
 * be built before an input's objects and destroyed after them, since it compares the live count at
 * both ends.
 */
#include "fuzz_support.h"

#include <standin/diagnostics.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "object/module_state.h"
#include "platform/working_string.h"
#include "server/module_exports.h"

namespace qivfuzz {
namespace {

std::string MakeScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qivfuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern then holds
    // the real name.
    if (!mkdtemp(&pattern[0])) {
        std::perror("qivfuzz: mkdtemp");
        std::abort();
    }
    return pattern;
}

void RemoveScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing inside an exit handler.
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

// Removed when the run ends normally (libFuzzer exits at its time limit); a
// crash leaves it for a look at the files.
const std::string& ScratchFolder()
{
    // Never destroyed, so that the exit handler still finds it.
    static const std::string* const folder = [] {
        auto* made = new std::string(MakeScratchFolder());
        std::atexit(RemoveScratchFolder);
        return made;
    }();
    return *folder;
}

void PrepareEnvironment()
{
    // A registry file that is never written: LoadRegTypeLib finds nothing and
    // the object falls back to QivXml.tlb beside the executable.
    const std::string registry = ScratchFolder() + "/registry.reg";
    setenv("QIV_REGISTRY_FILE", registry.c_str(), 1);
}

std::string XmlOf(IQivXml2* object)
{
    qiv::Bstr xml;
    Check(SUCCEEDED(object->GetXml(xml.Put())), "GetXml failed on a working object");
    return qiv::ToWorkingString(xml.Get());
}

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "cannot create a scratch file");
    // An empty file needs no fwrite, so data may be null when size is 0.
    Check(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write a scratch file");
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    Check(std::fclose(file) == 0, "cannot close a scratch file");
}

qiv::Bstr BytesToBstr(std::string_view bytes)
{
    // MultiByteToWideChar fails for a length of 0, so empty input gets its zero-length BSTR here.
    if (bytes.empty()) return qiv::Bstr::Attach(SysAllocStringLen(nullptr, 0));
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    Check(needed > 0, "the ANSI code page refused bytes");
    qiv::Bstr text = qiv::Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(needed)));
    Check(!text.IsNull(), "no memory for a BSTR");
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.Get(), needed);
    return text;
}

qiv::ComPtr<IQivXml2> MakeObject()
{
    qiv::ComPtr<IClassFactory> factory;
    Check(SUCCEEDED(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid())), "no class object");
    qiv::ComPtr<IQivXml2> object;
    Check(SUCCEEDED(factory->CreateInstance(nullptr, qiv::IidOf<IQivXml2>(), object.PutVoid())),
          "CreateInstance failed (is QivXml.tlb beside the fuzz target?)");
    return object;
}

void Check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "qivfuzz: %s\n", what);
    std::abort();
}

LeakGuard::LeakGuard() : m_liveObjects(StandinLiveObjectsTotal()) {}

LeakGuard::~LeakGuard()
{
    // An exact match is asked for, so a count that fell fails like one that rose.
    Check(StandinLiveObjectsTotal() == m_liveObjects, "live stand-in objects leaked by this input");
    Check(g_lockCount == 0, "g_lockCount is not back to 0 after this input");
    Check(DllCanUnloadNow() == S_OK, "DllCanUnloadNow does not answer S_OK after this input");
}

}  // namespace qivfuzz
