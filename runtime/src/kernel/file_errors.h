// The platform's error codes for failed file system calls.
#pragma once

#include <standin/base_types.h>

namespace standin::kernel {

// For errno after a call on path: a missing file is ERROR_FILE_NOT_FOUND
// when its folder exists and ERROR_PATH_NOT_FOUND when it does not.
DWORD FileErrorFromErrno(int error, const char* path);

// Sets the last error from errno and answers FALSE, for the BOOL functions.
BOOL FailFromErrno(int error, const char* path);

}  // namespace standin::kernel
