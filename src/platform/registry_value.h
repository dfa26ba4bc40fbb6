// One registry value as the registry stores it: name, type and bytes.
#ifndef PENDRAKE_PLATFORM_REGISTRY_VALUE_H_
#define PENDRAKE_PLATFORM_REGISTRY_VALUE_H_

#include <cstdint>
#include <string>

namespace pendrake {

inline constexpr std::uint32_t kRegString = 1;  // REG_SZ
inline constexpr std::uint32_t kRegBinary = 3;  // REG_BINARY
inline constexpr std::uint32_t kRegDword = 4;   // REG_DWORD

struct RegistryValue {
  std::string name;  // empty for the key's default value
  std::uint32_t type = kRegString;
  /// The value's bytes: a REG_SZ's characters without the closing NUL, a
  /// REG_DWORD's four bytes least significant first.
  std::string data;

  bool operator==(const RegistryValue& other) const {
    return name == other.name && type == other.type && data == other.data;
  }
};

/// A REG_DWORD value as the registry holds it: four bytes, least
/// significant first.
inline RegistryValue DwordValue(const std::string& name, std::uint32_t number) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(number >> (8 * i) & 0xFF);
  return RegistryValue{name, kRegDword, bytes};
}

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_REGISTRY_VALUE_H_
