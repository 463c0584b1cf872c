// The exit codes of `qivxml`, the same for every command (the help text and
// the manual page list them).
#pragma once

namespace qivhost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The document holds nothing at the path asked for.
inline constexpr int kExitNoValue = 3;

}  // namespace qivhost
