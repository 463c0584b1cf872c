/*
 * Defines a ReplaceFileA that can fail once on request, after deleting the replaced file, and
 * otherwise forwards to the next definition of that name.
 */
#include "replace_file_double.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/platform.h"

namespace {

std::atomic<bool> g_loseTheReplacedFile{false};

using ReplaceFileFn = BOOL (*)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);

}  // namespace

namespace qiv::test {

void LoseTheReplacedFileOnce() { g_loseTheReplacedFile = true; }

}  // namespace qiv::test

extern "C" BOOL ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                             DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved)
{
    // Reads and clears the flag in one step, so one request gives exactly one failure even with
    // several threads.
    if (g_loseTheReplacedFile.exchange(false)) {
        DeleteFileA(lpReplacedFileName);
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    // RTLD_NEXT searches past this binary's own definition, which would otherwise call itself.
    static const auto standIn = reinterpret_cast<ReplaceFileFn>(dlsym(RTLD_NEXT, "ReplaceFileA"));
    return standIn(lpReplacedFileName, lpReplacementFileName, lpBackupFileName, dwReplaceFlags, lpExclude, lpReserved);
}
