// The platform view of the XML document component. The component builds
// inside the Linux stand-in and, unchanged, as its own in-process server
// for Windows; this header is the one place where the two differ.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
#include <msxml.h>

#include <string>

#ifdef _WIN32
// The stand-in's live-object counts and fault points exist only for the
// Linux tests; on Windows they cost nothing.
enum StandinObjectKind {
    STANDIN_OBJECT_XML_DOCUMENT = 4,
    STANDIN_OBJECT_XML_NODE = 5,
    STANDIN_OBJECT_XML_COLLECTION = 6,
};
enum StandinFaultPoint { STANDIN_FAULT_ALLOCATION = 0, STANDIN_FAULT_TREE_IMAGE = 5 };
enum StandinStep { STANDIN_STEP_XML_FILE_READ = 3 };
inline void StandinTrackObject(int, LONG) {}
inline BOOL StandinShouldFail(int) { return FALSE; }
inline void StandinReachStep(int, const char*) {}
#define STANDIN_XML_WIDE(text) L##text
// Texts become numbers through the platform's own runtime, which the
// component does not reach into.
#define STANDIN_XML_CONVERTS_NUMBERS 0
#else
#include <standin/diagnostics.h>
#define STANDIN_XML_WIDE(text) u##text
// The component converts number texts with the stand-in runtime's own
// conversion (automation/text_to_variant.h).
#define STANDIN_XML_CONVERTS_NUMBERS 1
#endif

namespace standin::xml {

// Text as the component stores it: UTF-16, the form BSTRs carry.
using XmlString = std::basic_string<OLECHAR>;

}  // namespace standin::xml
