// What a document file's name leads to, as a save must know it before it
// writes: nothing yet, a link to nothing yet, a regular file (open), or
// something no save may touch. And whether a new file renamed over the
// target would keep everything that writing into it keeps.
#pragma once

#include <string>

#include "object/file_functions.h"

namespace qiv {

enum class SaveTargetKind {
    Missing,       // nothing under the name: a new file is made
    DanglingLink,  // a link to a file not there yet: made through the link
    RegularFile,   // an existing regular file, open for reading and writing
    Unusable,      // a device, a pipe, a folder, or a file the caller may not write
};

struct SaveTarget {
    SaveTargetKind kind = SaveTargetKind::Unusable;
    // The open target (a regular file only), the template of a new file's
    // attributes.
    FileHandle file;
    // The file's own name, past any link; the name itself when there is none.
    std::string finalName;
    // Renaming a new file over this one would lose something, or is not
    // possible here: the save writes into the file.
    bool writeInPlace = false;
};

// Throws std::bad_alloc when memory runs out.
SaveTarget FindSaveTarget(const std::string& fileName);

// The folder part of a name (with its separator) and the name within it,
// as the platform splits them; false for a name that names a folder.
bool SplitFileName(const std::string& fileName, std::string& folder, std::string& leaf);

}  // namespace qiv
