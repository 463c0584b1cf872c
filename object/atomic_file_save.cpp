// Only the platform's file functions are used here, so the same code serves
// the Windows build and the Linux stand-in.
#include "object/atomic_file_save.h"

#include <chrono>
#include <thread>

#include "object/file_functions.h"
#include "object/save_target.h"
#include "object/save_temporary.h"

namespace qiv {
namespace {

constexpr DWORD kNotShared = 0;
constexpr DWORD kNoReplaceFlags = 0;
// A temporary that another save deleted (taking it for one left by a killed
// save, in the instant before it was locked or after it was closed) makes
// the save start again; after this many rounds it fails.
constexpr int kSaveRounds = 16;

// A rename that another save's handle keeps from happening waits this long
// before it is tried again, this many times at most.
constexpr std::chrono::milliseconds kHandleWait{1};
constexpr int kHandleWaits = 8;

enum class Outcome { Saved, Failed, StartAgain };

// Into the file itself, made when missing: the data from its start, then
// the file cut where the data ends. Anything but a regular file is left
// unwritten.
Outcome WriteInPlace(const std::string& fileName, std::string_view data)
{
    FileHandle file(
        CreateFileA(fileName.c_str(), GENERIC_WRITE, kNotShared, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.IsValid() || !IsRegularFile(file.Get(), info)) return Outcome::Failed;
    if (!WriteAll(file.Get(), data) || !SetEndOfFile(file.Get()) || !FlushFileBuffers(file.Get()))
        return Outcome::Failed;
    return CloseFile(file) ? Outcome::Saved : Outcome::Failed;
}

bool Exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// After a failed rename that answered error: a temporary that is gone was
// taken by another save for a stale one. Where the temporary was closed
// before the rename, another save looking for stale temporaries can also
// hold it open, or have it on its way out. Either way this save lost a race
// and nothing was changed: it starts again.
bool LostRace(const SaveTemporary& temporary, DWORD error)
{
    if (!kRenameWhileOpen && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)) return true;
    return !Exists(temporary.Name());
}

// Where the platform keeps a file that another handle holds open from
// being renamed, or renamed over, a rename that meets another save's
// handle (its look for stale temporaries, its open of the target) is tried
// again after a short wait: that handle is held only for a moment.
template <typename Rename>
bool RenameWaitingForHandles(const SaveTemporary& temporary, Rename rename)
{
    for (int wait = 0;; ++wait) {
        if (rename()) return true;
        const DWORD error = GetLastError();
        const bool heldOpen = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (kRenameWhileOpen || !heldOpen || wait == kHandleWaits || !Exists(temporary.Name())) {
            SetLastError(error);
            return false;
        }
        std::this_thread::sleep_for(kHandleWait);
    }
}

Outcome AfterFailedMove(const SaveTemporary& temporary)
{
    return LostRace(temporary, GetLastError()) ? Outcome::StartAgain : Outcome::Failed;
}

// Where no file was under the name: the new file is moved there.
Outcome MoveAsNewFile(SaveTemporary& temporary, const char* finalName)
{
    if (RenameWaitingForHandles(temporary, [&] {
            return MoveFileExA(temporary.Name().c_str(), finalName, MOVEFILE_REPLACE_EXISTING) != FALSE;
        })) {
        temporary.Keep();
        return Outcome::Saved;
    }
    return AfterFailedMove(temporary);
}

Outcome MoveIntoPlace(SaveTarget& target, SaveTemporary& temporary, const std::string& fileName, std::string_view data)
{
    const char* finalName = target.finalName.c_str();
    if (!temporary.ReadyToMove()) return Outcome::Failed;
    if (target.kind == SaveTargetKind::Missing) return MoveAsNewFile(temporary, finalName);
    if (RenameWaitingForHandles(temporary, [&] {
            return ReplaceFileA(finalName, temporary.Name().c_str(), nullptr, kNoReplaceFlags, nullptr, nullptr) !=
                   FALSE;
        })) {
        temporary.Keep();
        return Outcome::Saved;
    }
    const DWORD error = GetLastError();
    // Nothing changed because the target cannot be replaced keeping what it
    // has (its owner, its mount): it is written in place instead.
    if (error == ERROR_UNABLE_TO_REMOVE_REPLACED) {
        temporary.Discard();
        return WriteInPlace(fileName, data);
    }
    if (LostRace(temporary, error)) return Outcome::StartAgain;
    // The target was away from its name when the replace began (another
    // save's replace moves it aside before it renames its own file in):
    // nothing changed, and the new file goes in as where there was none.
    if (error == ERROR_FILE_NOT_FOUND) return MoveAsNewFile(temporary, finalName);
    // Where another save's replace can get into this one, a failure that
    // left the target there and this save's own temporary under its name, or
    // gone (taken by another process's save for a stale one), changed
    // nothing: again. A temporary swapped for something else fails the save.
    if (Exists(target.finalName))
        return !kReplaceIsOneStep && (temporary.IsUnderItsName() || !Exists(temporary.Name())) ? Outcome::StartAgain
                                                                                               : Outcome::Failed;
    // Without a backup name, a replacement that could not be renamed can
    // leave the replaced file already gone from its name. The new text is
    // then the only copy of the document there: it is moved into place, or
    // kept where it is.
    if (MoveFileExA(temporary.Name().c_str(), finalName, MOVEFILE_REPLACE_EXISTING)) {
        temporary.Keep();
        return Outcome::Saved;
    }
    // Another save put its own file under the name meanwhile (and holds it
    // open, where that keeps a file from being renamed over it): the name
    // holds a whole document again, and this save starts again.
    if (LostRace(temporary, GetLastError()) && Exists(target.finalName)) return Outcome::StartAgain;
    temporary.Keep();
    return Outcome::Failed;
}

Outcome SaveOnce(const std::string& fileName, std::string_view data)
{
    SaveTarget target = FindSaveTarget(fileName);
    if (target.kind == SaveTargetKind::Unusable) return Outcome::Failed;
    if (target.writeInPlace || !TemporaryFitsBeside(target.finalName)) {
        target.file.Reset();
        return WriteInPlace(fileName, data);
    }
    RemoveStaleTemporaries(target.finalName);
    SaveTemporary temporary;
    if (!temporary.Create(target.finalName, target.file.Get())) {
        // A folder the caller may not write still lets it write the file.
        if (target.kind != SaveTargetKind::RegularFile || GetLastError() != ERROR_ACCESS_DENIED) return Outcome::Failed;
        target.file.Reset();
        return WriteInPlace(fileName, data);
    }
    target.file.Reset();
    if (!temporary.Write(data)) return Outcome::Failed;
    return MoveIntoPlace(target, temporary, fileName, data);
}

}  // namespace

bool ReplaceFileContents(const std::string& fileName, std::string_view data)
{
    if (fileName.empty()) return false;
    for (int round = 0; round < kSaveRounds; ++round) {
        Outcome outcome = SaveOnce(fileName, data);
        if (outcome != Outcome::StartAgain) return outcome == Outcome::Saved;
    }
    return false;
}

}  // namespace qiv
