// File names between the "A" functions, which take and give them in the
// ANSI code page as the platform does, and Linux, which keeps them as UTF-8:
// a name beyond ASCII is the same file for both, and the same file that the
// XML component's file URLs and other programs name.
#pragma once

#include <standin/base_types.h>

#include <string>

namespace standin::kernel {

// The host path of an ANSI name, converted through UTF-16; a null name
// stays null. When the name has no host path, Get() is null and Error()
// says why: ERROR_INVALID_NAME, or ERROR_NOT_ENOUGH_MEMORY.
class HostPath {
public:
    explicit HostPath(const char* ansiName) noexcept;
    HostPath(const HostPath&) = delete;
    HostPath& operator=(const HostPath&) = delete;

    bool Valid() const noexcept { return m_error == 0; }
    DWORD Error() const noexcept { return m_error; }
    // The path, or the name itself when it is ASCII.
    const char* Get() const noexcept { return m_path; }

private:
    std::string m_converted;
    const char* m_path = nullptr;
    DWORD m_error = 0;
};

// The ANSI name of a host path; false, with ERROR_NO_UNICODE_TRANSLATION,
// when the path is not UTF-8 or the code page cannot hold every one of its
// characters exactly (a name beyond it is not given out as another name).
// Throws std::bad_alloc.
bool AnsiNameOf(const std::string& path, std::string& name);

}  // namespace standin::kernel
