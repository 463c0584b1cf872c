// Replacing a file's contents so that a reader, or a crash, sees either the
// old file or the new one, never a half-written file under the name.
#pragma once

#include <string>
#include <string_view>

namespace qiv {

// Writes data to a new file beside the target and renames it over the
// target. An existing target keeps its attributes (permission bits), and a
// target reached through a symbolic link is replaced at the link's final
// destination, so the link stays. On failure the target is as it was and no
// temporary file is left, except where the platform lost the target while
// replacing it and the new file could not take its place: that file, the
// only copy left, stays beside the target. Throws std::bad_alloc when
// memory runs out.
bool ReplaceFileContents(const std::string& fileName, std::string_view data);

}  // namespace qiv
