// Replacing a file's contents so that a reader, or a crash, sees either the
// old file or the new one, never a half-written file under the name, wherever
// that keeps everything that writing into the file would keep.
#pragma once

#include <string>
#include <string_view>

namespace qiv {

// Writes data to a new file beside the target and renames it over the
// target. An existing target keeps its attributes (permission bits, owner
// and group), and a target reached through a symbolic link is replaced at
// the link's final destination, so the link stays.
//
// Where renaming would lose something or cannot be done, data is written
// into the target itself, as creating and truncating it would: a file with
// other hard links, a link to a file not there yet, a file whose owner or
// group the caller may not give a new file, a file mounted over its name, a
// file in a folder the caller may not write, a name too long to have a
// temporary beside it. A crash can then leave the file half-written.
//
// Devices, pipes and folders are never written: the call fails at once.
// On failure the target is as it was and no temporary file is left, except
// where the platform lost the target while replacing it and the new file
// could not take its place: that file, the only copy left, stays beside the
// target. Temporaries that killed saves left beside the target go at the
// next save. Throws std::bad_alloc when memory runs out.
bool ReplaceFileContents(const std::string& fileName, std::string_view data);

}  // namespace qiv
