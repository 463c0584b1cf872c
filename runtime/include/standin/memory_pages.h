// Stand-in only: how the runtime's own allocations take memory from the
// system. Not part of the platform's surface.
#pragma once

#include <standin/base_types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Runtime-internal: the whole pages of the range are about to be written
// from end to end, so they are mapped in one call rather than a fault at a
// time. A system that cannot leaves them to fault as they are written.
void StandinPrefaultForWriting(void* begin, SIZE_T bytes);

#ifdef __cplusplus
}
#endif
