// The registry file's text: one section per key, one line per value, in a
// form a person can read and edit.
//
//   ; comment
//   [CLSID\{00000000-0000-0000-0000-000000000000}\InprocServer32]
//   @="/opt/app/module.so"              default value, REG_SZ
//   "ThreadingModel"="Both"             named value, REG_SZ
//   "Path"=expand:"%HOME%\x09x"         REG_EXPAND_SZ
//   "Count"=dword:0000002a              REG_DWORD
//   "Blob"=hex(3):01,ff,00              any type (hex number) as bytes
//
// Strings escape \\, \", \n, \r, \t and every other byte outside 0x20..0x7E
// as \xHH. A REG_SZ or REG_EXPAND_SZ whose data is not one string with one
// terminating zero is written as hex(1) or hex(2), so data round-trips
// byte for byte. In section names, where the back-slash separates keys, such
// bytes and "%" are written %HH. "[]" holds values of the root itself.
#pragma once

#include "registry/registry_tree.h"

#include <string>

namespace standin::registry {

std::string FormatRegistryText(const RegistryKey& root);

// Replaces root's content by the text's; false (with the 1-based line) when
// the text is not in the format. Sections may come in any order, and a
// section implies its parent keys.
bool ParseRegistryText(const std::string& text, RegistryKey& root, size_t& errorLine);

}  // namespace standin::registry
