// Hexadecimal text as printf's "%0*x" and "%0*X" write it.
#include "platform/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace pendrake {
namespace {

TEST(HexTextTest, WritesWhatPrintfWrites) {
  const std::uint32_t values[] = {0, 1, 0xA, 0x10, 0xFF, 0x100, 0x40A1B2, 0x7FFFFFFF, 0xFFFFFFFF};
  for (std::uint32_t value : values) {
    for (int digits : {1, 2, 8}) {
      // Sixteen bytes hold the widest result: eight digits and the terminator.
      char lower[16];
      char upper[16];
      // Each width is checked against snprintf with the same width, so a width pads with zeros but
      // never cuts: 0x100 at width 2 gives 100.
      std::snprintf(lower, sizeof lower, "%0*x", digits, static_cast<unsigned>(value));
      std::snprintf(upper, sizeof upper, "%0*X", digits, static_cast<unsigned>(value));
      EXPECT_EQ(lower, HexText(value, digits)) << value << " in " << digits;
      EXPECT_EQ(upper, HexText(value, digits, HexCase::kUpper)) << value << " in " << digits;
    }
  }
}

}  // namespace
}  // namespace pendrake
