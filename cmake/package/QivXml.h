// The QivXml component for client programs: the interfaces IQivXml and
// IQivXml2 with their identifiers (defined in the library libqivxml-ids,
// CMake target QivXml::Interface), on the platform's headers. Strings are
// UTF-16: BSTR and OLECHAR are char16_t here, so literals are written u"".
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include "object/qiv_xml_interface.h"
