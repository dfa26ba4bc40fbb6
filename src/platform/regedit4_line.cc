#include "platform/regedit4_line.h"

#include <cstdint>

#include "platform/hex_text.h"

namespace pendrake {
namespace {

// A text as REGEDIT4 writes it between double quotes, read by character:
// a lead byte takes the byte after it along unescaped, whatever it is.
std::string Escaped(const std::string& text, const LeadBytes& lead) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (lead.Starts(c) && i + 1 < text.size()) {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string HexBytes(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    out += HexText(static_cast<unsigned char>(bytes[i]), 2);
  }
  return out;
}

std::string ValueData(const RegistryValue& value, const LeadBytes& lead) {
  if (value.type == kRegString && WholeCharacters(value.data, lead) &&
      value.data.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
    return "\"" + Escaped(value.data, lead) + "\"";
  }
  if (value.type == kRegDword && value.data.size() == 4) {
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
    return "dword:" + HexText(number, 8);
  }
  if (value.type == kRegBinary) return "hex:" + HexBytes(value.data);
  // A REG_SZ in hex form carries its closing NUL, as Windows stores it.
  return "hex(" + HexText(value.type, 1) +
         "):" + HexBytes(value.type == kRegString ? value.data + '\0' : value.data);
}

}  // namespace

bool WholeCharacters(const std::string& text, const LeadBytes& lead) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!lead.Starts(text[i])) continue;
    if (i + 1 == text.size()) return false;
    ++i;
  }
  return true;
}

std::string ValueLine(const RegistryValue& value, const LeadBytes& lead) {
  std::string line = value.name.empty() ? "@" : "\"" + Escaped(value.name, lead) + "\"";
  line += "=" + ValueData(value, lead) + "\r\n";
  return line;
}

}  // namespace pendrake
