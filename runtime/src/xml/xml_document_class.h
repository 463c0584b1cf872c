// The class object of the XML document component (CLSID_XMLDocument), for
// the stand-in's CoGetClassObject and CoCreateInstance and for the Windows
// in-process server that packages the component.
#pragma once

#include <windows.h>

// Hands out the class factory: an IClassFactory whose CreateInstance makes a
// new empty document (no aggregation). The factory is a static object; its
// AddRef and Release do not count.
HRESULT StandinGetXmlDocumentClassObject(REFIID riid, void** ppv);

// True when no document, node or collection of the component is alive and
// no server lock is held: what a server's DllCanUnloadNow answers.
bool StandinXmlDocumentCanUnload();
