#include "platform/hex_text.h"

namespace pendrake {

std::string HexText(std::uint32_t value, int digits, HexCase letters) {
  const char* symbols = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (int place = 0; place < digits || value != 0; ++place, value >>= 4) {
    text.insert(text.begin(), symbols[value & 0xF]);
  }
  return text;
}

}  // namespace pendrake
