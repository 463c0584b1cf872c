// Statuses of the XML document component beyond the platform's common ones.
// A failed load answers one of the parse statuses below; IXMLError then
// tells the line, the column and the reason.
#pragma once

#include <windows.h>

namespace standin::xml {

// The text is not well-formed XML (expat's syntax errors).
constexpr HRESULT kStatusMalformed = static_cast<HRESULT>(0xC00CE501);
// The text holds no root element; an empty stream gives this.
constexpr HRESULT kStatusNoRoot = static_cast<HRESULT>(0xC00CE502);
// A document type declaration: refused, so that no entity is ever declared
// or expanded and nothing external is fetched.
constexpr HRESULT kStatusDoctypeRefused = static_cast<HRESULT>(0xC00CE503);
// The byte-order mark or the declaration names an encoding the component
// cannot read.
constexpr HRESULT kStatusUnknownEncoding = static_cast<HRESULT>(0xC00CE504);
// expat's amplification protection stopped the parse.
constexpr HRESULT kStatusAmplificationLimit = static_cast<HRESULT>(0xC00CE505);
// A name, comment or processing instruction holds a character that the
// ANSI code page lacks: the component could not save it (names and markup
// have no character references), so it does not load it.
constexpr HRESULT kStatusNotRepresentable = static_cast<HRESULT>(0xC00CE506);

// A document or a text larger than an interface can carry: an automation
// string's 32-bit length, or the address space that a stream's or a file's
// bytes would have to fit (HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)).
// Answered before anything is read or copied.
constexpr HRESULT kStatusTooLarge = static_cast<HRESULT>(0x800700DF);

// put_URL with a scheme other than file:// (the platform's
// INET_E_UNKNOWN_PROTOCOL; Windows declares it in a header we do not need).
constexpr HRESULT kStatusUnknownProtocol = static_cast<HRESULT>(0x800C000D);
// put_URL naming a file that does not exist (INET_E_RESOURCE_NOT_FOUND).
constexpr HRESULT kStatusResourceNotFound = static_cast<HRESULT>(0x800C0005);
// put_URL with a path that no file name can hold
// (HRESULT_FROM_WIN32(ERROR_INVALID_NAME)).
constexpr HRESULT kStatusInvalidName = static_cast<HRESULT>(0x8007007B);
// put_URL naming a file that exists but cannot be read.
constexpr HRESULT kStatusReadFault = STG_E_READFAULT;

}  // namespace standin::xml
