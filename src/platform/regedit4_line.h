// One registry value as a line of a REGEDIT4 file, on its own so that the
// shipped program can write a saved tree without the store's reader.
#ifndef PENDRAKE_PLATFORM_REGEDIT4_LINE_H_
#define PENDRAKE_PLATFORM_REGEDIT4_LINE_H_

#include <string>

#include "platform/paths.h"
#include "platform/registry_value.h"

namespace pendrake {

/// Whether `text` is whole characters in the code page whose lead bytes
/// are `lead`: no lead byte at its end without the byte that completes it.
/// Written between quotes, such a byte would take the closing quote as its
/// second byte.
bool WholeCharacters(const std::string& text, const LeadBytes& lead);

/// One value's line of a REGEDIT4 section, with its CR LF: "name"=data, or
/// @=data for the default value. Ordinary texts are written as "text" with
/// \ and " escaped, texts holding a line break or NUL as hex(1), numbers as
/// dword:xxxxxxxx, other types as hex bytes. Texts are read by character in
/// the code page whose lead bytes are `lead`: the second byte of a
/// two-byte letter is never escaped, as regedit reads the letter whole, and
/// a text that is not whole characters is written as hex(1). The name must
/// be whole characters.
std::string ValueLine(const RegistryValue& value, const LeadBytes& lead);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_REGEDIT4_LINE_H_
