// File handles: a HANDLE names one open file descriptor. Live handles are
// kept in a table so a closed or foreign HANDLE is refused, not followed.
#pragma once

#include <standin/base_types.h>

namespace standin::kernel {

// Takes ownership of fd; closes it and answers null when no handle can be
// made.
HANDLE NewFileHandle(int fd);
// The descriptor of a live handle; false for anything else.
bool FileDescriptorOf(HANDLE handle, int& fd);
// Removes the handle and answers its descriptor for closing.
bool TakeFileHandle(HANDLE handle, int& fd);

}  // namespace standin::kernel
