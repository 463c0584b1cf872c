/*
 * Maps handles to file descriptors through one process-wide table guarded by a mutex. A handle
 * enters with its descriptor, can be looked up while open, and leaves the table when taken.
 */
#include "kernel/file_handle.h"

#include <comkit/error_boundary.h>
#include <comkit/kernel_handles.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace standin::kernel {
namespace {

struct FileObject {
    int fd;
};

struct FileTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::unique_ptr<FileObject>> open;
};

FileTable& Files()
{
    static FileTable* table = new FileTable;  // handles may be closed during exit
    return *table;
}

}  // namespace

HANDLE NewFileHandle(int fd)
{
    comkit::FileDescriptor owned(fd);
    return comkit::Boundary(comkit::AnswerAlways<HANDLE>{nullptr}, [&] {
        auto object = std::make_unique<FileObject>(FileObject{owned.Get()});
        // The object's heap address serves as the handle, so it is unique among open handles but
        // may recur after one is taken.
        HANDLE handle = object.get();
        FileTable& table = Files();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.open.emplace(handle, std::move(object));
        owned.Detach();  // the table's now
        return handle;
    });
}

bool FileDescriptorOf(HANDLE handle, int& fd)
{
    FileTable& table = Files();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) return false;
    // The descriptor is only lent: the entry stays, and the caller must not close it.
    fd = it->second->fd;
    return true;
}

bool TakeFileHandle(HANDLE handle, int& fd)
{
    FileTable& table = Files();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) return false;
    fd = it->second->fd;
    // Erasing frees the object but leaves the descriptor open; closing it passes to the caller.
    table.open.erase(it);
    return true;
}

}  // namespace standin::kernel
