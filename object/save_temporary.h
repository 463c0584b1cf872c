// The new file that a save writes beside its target and renames over it.
// It is named after the target with a part nobody can guess, made only
// where no file or link is, given the target's attributes from the start,
// and locked from its making until it has been renamed into place or
// deleted, so that another save can tell one left by a killed save from one
// in use.
#pragma once

#include <string>
#include <string_view>

#include "object/file_functions.h"

namespace qiv {

class SaveTemporary {
public:
    SaveTemporary() = default;
    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;
    // Deleted unless kept.
    ~SaveTemporary();

    // Makes one beside finalName, with the attributes of templateFile when
    // it is a file. False with the platform's last error when none can be
    // made. Throws std::bad_alloc when memory runs out.
    bool Create(const std::string& finalName, HANDLE templateFile);

    // Writes data and flushes it. The file stays open and locked: closing
    // it before the rename would let another save take it for a stale one
    // and delete it.
    bool Write(std::string_view data);

    // Closes it (which ends the lock) where the platform cannot rename it
    // into place while it is open, and answers the close; true elsewhere.
    bool ReadyToMove() noexcept;

    const std::string& Name() const noexcept { return m_name; }
    // Its name still leads to the file this save made, not to one put there
    // in its place.
    bool IsUnderItsName() const noexcept;
    // It was moved into place, or is the only copy left: it stays, and is
    // closed now (which ends the lock). The flush has already answered for
    // its data.
    void Keep() noexcept;
    // Deleted now, and then closed.
    void Discard() noexcept;

private:
    std::string m_name;
    // The part of the name nobody can guess, which this process's other
    // saves see among the temporaries in use.
    std::string m_randomPart;
    FileHandle m_file;
    // The file's identity, as the platform tells it: volume and index.
    BY_HANDLE_FILE_INFORMATION m_identity{};
    bool m_kept = false;
};

// A temporary's name is longer than its target's; false when it would not
// fit in a folder entry beside a file of this name. Throws std::bad_alloc.
bool TemporaryFitsBeside(const std::string& finalName);

// Deletes the temporaries of finalName that no save holds, those left by
// saves that were killed. Throws std::bad_alloc.
void RemoveStaleTemporaries(const std::string& finalName);

}  // namespace qiv
