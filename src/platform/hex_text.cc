/*
 * Writes numbers in hexadecimal by hand: HexText fills a zero-padded field from the right, and
 * Hex64 joins two eight-digit halves, high half first.
 */
#include "platform/hex_text.h"

namespace pendrake {

std::string HexText(std::uint32_t value, int digits, HexCase letters) {
  const char* symbols = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Counts the significant digits, never fewer than one: 0x1A0 gives 3, and 0 gives 1, so zero
  // still prints as "0".
  int needed = 1;
  while (needed < 8 && (value >> (4 * needed)) != 0) ++needed;
  std::string text(static_cast<std::size_t>(needed > digits ? needed : digits), '0');
  for (std::size_t place = text.size(); value != 0; value >>= 4) {
    text[--place] = symbols[value & 0xF];
  }
  return text;
}

std::string Hex64(std::uint64_t value) {
  return HexText(static_cast<std::uint32_t>(value >> 32), 8) +
         HexText(static_cast<std::uint32_t>(value), 8);
}

}  // namespace pendrake
