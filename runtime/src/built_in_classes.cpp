// The classes that the stand-in serves without a registered server. The
// library as a whole names them here, since it alone sees both the component
// runtime and the subsystems that implement them.
#include "com/built_in_classes.h"
#include "xml/xml_document_class.h"

namespace {

struct BuiltInClasses {
    BuiltInClasses() { standin::com::ServeBuiltInClass(CLSID_XMLDocument, StandinGetXmlDocumentClassObject); }
} g_builtInClasses;

}  // namespace
