/*
 * Answers lookups of loaded modules by walking the dynamic loader's list afresh on each call.
 * LoadedObjects gathers the objects through CollectObject, the Find functions pick one by base,
 * address or name, and Describe turns it into a ModuleInfo. Nothing is cached or kept loaded, so a
 * result holds only for the moment of the walk.
 */
#include "kernel/module_table.h"

#include <comkit/ascii_case.h>

#include <climits>
#include <cstdlib>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace standin::kernel {
namespace {

struct Segment {
    uintptr_t start;
    uintptr_t end;
};

struct LoadedObject {
    uintptr_t base = 0;
    std::string name;  // as the loader knows it; empty for the main program
    bool mainProgram = false;
    std::vector<Segment> segments;
};

int CollectObject(dl_phdr_info* info, size_t, void* context)
{
    auto& objects = *static_cast<std::vector<LoadedObject>*>(context);
    LoadedObject object;
    // dl_iterate_phdr visits the main program first, so the object that meets an empty list is
    // taken for it.
    object.mainProgram = objects.empty();
    object.name = info->dlpi_name ? info->dlpi_name : "";
    uintptr_t lowest = UINTPTR_MAX;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + header.p_vaddr;
        object.segments.push_back(Segment{start, start + header.p_memsz});
        if (start < lowest) lowest = start;
    }
    // A non-zero answer would end the iteration, so an object with nothing mapped is skipped with
    // 0 as well.
    if (object.segments.empty()) return 0;
    // The mapping starts at the page that holds the first segment.
    const uintptr_t pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages a lowest start of 0x401234 gives 0x401000; the mask relies on the page
    // size being a power of two.
    object.base = lowest & ~(pageSize - 1);
    objects.push_back(std::move(object));
    return 0;
}

std::vector<LoadedObject> LoadedObjects()
{
    std::vector<LoadedObject> objects;
    ::dl_iterate_phdr(CollectObject, &objects);
    return objects;
}

std::string ExecutablePath()
{
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminator, so the string is built from the returned length.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string FullPath(const std::string& name)
{
    if (name.empty() || name[0] == '/') return name;
    char resolved[PATH_MAX];
    // A name that cannot be resolved is kept as it is, which is usual for the kernel's
    // linux-vdso.so.1, as it has no file.
    return ::realpath(name.c_str(), resolved) ? std::string(resolved) : name;
}

ModuleInfo Describe(const LoadedObject& object)
{
    ModuleInfo module;
    module.base = reinterpret_cast<HMODULE>(object.base);
    module.mainProgram = object.mainProgram;
    module.path = object.mainProgram ? ExecutablePath() : FullPath(object.name);
    return module;
}

bool SameTextIgnoringCase(const std::string& a, const char* b) { return comkit::EqualIgnoringAsciiCase(a, b); }

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ModuleInfo MainProgram()
{
    std::vector<LoadedObject> objects = LoadedObjects();
    return objects.empty() ? ModuleInfo{} : Describe(objects.front());
}

bool FindModuleByBase(HMODULE base, ModuleInfo& module)
{
    for (const LoadedObject& object : LoadedObjects()) {
        if (reinterpret_cast<HMODULE>(object.base) == base) {
            module = Describe(object);
            return true;
        }
    }
    return false;
}

bool FindModuleContaining(const void* address, ModuleInfo& module)
{
    auto value = reinterpret_cast<uintptr_t>(address);
    for (const LoadedObject& object : LoadedObjects()) {
        for (const Segment& segment : object.segments) {
            // Segments are tested one by one with the end excluded, so an address in a gap between
            // two of them belongs to no module.
            if (value >= segment.start && value < segment.end) {
                module = Describe(object);
                return true;
            }
        }
    }
    return false;
}

bool FindModuleByName(const char* name, ModuleInfo& module)
{
    bool byPath = std::string(name).find('/') != std::string::npos;
    for (const LoadedObject& object : LoadedObjects()) {
        if (!object.mainProgram && object.name.empty()) continue;
        ModuleInfo candidate = Describe(object);
        // An empty path would otherwise match an empty name.
        if (candidate.path.empty()) continue;
        // The whole text must match and no suffix is added: "libm" does not find "libm.so.6".
        // Among modules with the same file name, the first in the loader's order wins.
        if (SameTextIgnoringCase(byPath ? candidate.path : FileNameOf(candidate.path), name)) {
            module = std::move(candidate);
            return true;
        }
    }
    return false;
}

}  // namespace standin::kernel
