// Helpers for the XML document component's tests: documents made through
// the component runtime, text loaded and saved through memory streams, and
// short ways to walk and build trees.
#pragma once

#include <string>
#include <string_view>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"
#include "platform/variant.h"

namespace qiv::test::xml {

// A new document, made as the helper object makes it.
ComPtr<IXMLDocument> NewDocument();

// Loads bytes through IPersistStreamInit::Load from a memory stream.
HRESULT LoadText(IXMLDocument* document, std::string_view bytes);
// A document loaded from bytes; the test fails when the load does.
ComPtr<IXMLDocument> DocumentFrom(std::string_view bytes);
// The bytes IPersistStreamInit::Save writes.
std::string SaveText(IXMLDocument* document);

Bstr MakeBstr(std::u16string_view text);
std::u16string FromBstr(BSTR text);

ComPtr<IXMLElement> Root(IXMLDocument* document);
LONG ChildCount(IXMLElement* element);
// Child number index; null when there is none.
ComPtr<IXMLElement> Child(IXMLElement* element, LONG index);
// Null for a node that is not an element.
std::u16string TagName(IXMLElement* element);
std::u16string Text(IXMLElement* element);
LONG Type(IXMLElement* element);
// The attribute's value; "<absent>" when it is not there.
std::u16string Attribute(IXMLElement* element, std::u16string_view name);

ComPtr<IXMLElement> NewElement(IXMLDocument* document, std::u16string_view name);
ComPtr<IXMLElement> NewText(IXMLDocument* document, std::u16string_view text);

struct LoadError {
    HRESULT status;
    UINT line;
    UINT column;
    std::u16string reason;
};
LoadError LastError(IXMLDocument* document);

// For failure messages.
std::string Narrow(std::u16string_view text);

// The declaration that opens saved text, line break included.
std::string SavedDeclaration();
// Saved text as written under Windows-1252, as the process's code page
// saves it: under UTF-8 its bytes as UTF-8, and a reference to a character
// beyond ASCII (which Windows-1252 lacks or leaves undefined) as the
// character itself.
std::string AsSaved(std::string_view windows1252);

}  // namespace qiv::test::xml
