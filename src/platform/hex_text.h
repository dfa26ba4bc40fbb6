// Numbers as hexadecimal text, without the C library's formatted output
// (which would bring its floating-point code into the shipped program).
#ifndef PENDRAKE_PLATFORM_HEX_TEXT_H_
#define PENDRAKE_PLATFORM_HEX_TEXT_H_

#include <cstdint>
#include <string>

namespace pendrake {

enum class HexCase { kLower, kUpper };

/// `value` in hexadecimal, at least `digits` digits (with leading zeros),
/// as printf's "%0*x" or "%0*X" writes it.
std::string HexText(std::uint32_t value, int digits, HexCase letters = HexCase::kLower);

/// `value` as 16 lower-case hexadecimal digits.
std::string Hex64(std::uint64_t value);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_HEX_TEXT_H_
