// Stand-in only: counts of live runtime objects and fault injection, for
// tests. Not part of the platform's surface; Windows has nothing like it.
//
// Both cost the stand-in's hot paths a locked update or a check per object,
// so they are a build option (QIV_TEST_INSTRUMENTATION, on for the test
// builds): built without them, STANDIN_TEST_INSTRUMENTATION is 0, the
// runtime's own hooks below compile to nothing, and the functions for tests
// answer as if nothing were live and no fault armed ever fired.
#pragma once

#ifndef STANDIN_TEST_INSTRUMENTATION
#define STANDIN_TEST_INSTRUMENTATION 1
#endif

#include "base_types.h"

enum StandinObjectKind {
    STANDIN_OBJECT_BSTR = 0,
    STANDIN_OBJECT_SAFEARRAY,
    STANDIN_OBJECT_STREAM,
    STANDIN_OBJECT_GLOBAL_MEMORY,
    STANDIN_OBJECT_XML_DOCUMENT,
    STANDIN_OBJECT_XML_NODE,
    STANDIN_OBJECT_XML_COLLECTION,
    STANDIN_OBJECT_TYPELIB,
    STANDIN_OBJECT_TYPEINFO,
    STANDIN_OBJECT_REGISTRY_KEY,
    STANDIN_OBJECT_KIND_COUNT
};

enum StandinFaultPoint {
    STANDIN_FAULT_ALLOCATION = 0,  // SysAlloc*, SAFEARRAY, streams, global memory, XML nodes
    STANDIN_FAULT_FILE_CREATE,     // CreateFileA
    STANDIN_FAULT_FILE_WRITE,      // WriteFile, FlushFileBuffers
    STANDIN_FAULT_FILE_RENAME,     // MoveFileExA, ReplaceFileA
    STANDIN_FAULT_REGISTRY_WRITE,  // RegCreateKeyExA, RegSetValueExA, RegDeleteKeyA
    STANDIN_FAULT_TREE_IMAGE,      // memory for the image a reload keeps of the previous tree
    STANDIN_FAULT_POINT_COUNT
};

// Steps between two system calls of the stand-in where another process could
// act on the file system. A test hooks a step to play that process at
// exactly that moment, so races are shown without timing.
enum StandinStep {
    STANDIN_STEP_REPLACE_FILE_START = 0,  // ReplaceFileA entered; path: the replacement file
    STANDIN_STEP_REPLACE_FILE_RENAME,     // ReplaceFileA about to rename; path: the replacement file
    STANDIN_STEP_REGISTRY_RENAME,         // the registry's new file written, not yet renamed; path: that file
    STANDIN_STEP_XML_FILE_READ,           // the XML component opened a file, not yet read; path: its name
    STANDIN_STEP_FILE_OPENED,             // CreateFileA opened or made a file; path: the name it was given
    STANDIN_STEP_COUNT
};

typedef void (*StandinStepHook)(int step, const char* path, void* context);

extern "C" {
// Whether the stand-in was built with its live-object counts and fault
// points: tests that need them skip without.
BOOL StandinTestInstrumentation();
// Live objects of one kind created by the stand-in and not yet freed.
LONG StandinLiveObjects(int kind);
// Sum over every kind.
LONG StandinLiveObjectsTotal();
#if STANDIN_TEST_INSTRUMENTATION
// Runtime-internal bookkeeping: +1 on creation, -1 on destruction.
void StandinTrackObject(int kind, LONG delta);
#endif

// Arms a fault: the n-th call (1-based) that passes the point from now on
// fails, and, when persistent is true, every later one too. n <= 0 disarms.
void StandinArmFault(int point, LONG n, BOOL persistent);
// Disarms every fault point.
void StandinDisarmAllFaults();
// Calls that passed the point since it was last armed or disarmed.
LONG StandinFaultPointCalls(int point);
// Faults that fired at the point since it was last armed.
LONG StandinFaultsInjected(int point);
#if STANDIN_TEST_INSTRUMENTATION
// Runtime-internal: true when the current pass of the point must fail.
BOOL StandinShouldFail(int point);
#endif

// Calls hook at every step reached from now on; a null hook clears it. One
// hook for the whole process.
void StandinSetStepHook(StandinStepHook hook, void* context);
// Runtime-internal: the step is reached.
void StandinReachStep(int step, const char* path);
}

#if !STANDIN_TEST_INSTRUMENTATION
inline void StandinTrackObject(int, LONG) {}
inline BOOL StandinShouldFail(int) { return FALSE; }
#endif
