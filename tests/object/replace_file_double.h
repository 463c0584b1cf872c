// This binary's ReplaceFileA, in front of the stand-in's: it can play a
// failure that the platform documents and the stand-in never produces.
#pragma once

namespace qiv::test {

// The next ReplaceFileA fails as a replacement that cannot be renamed does
// when no backup name is given: the replaced file is gone, the replacement
// keeps its own name, and the call answers ERROR_UNABLE_TO_MOVE_REPLACEMENT.
// Every other call goes to the stand-in.
void LoseTheReplacedFileOnce();

}  // namespace qiv::test
