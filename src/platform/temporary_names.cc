#include "platform/temporary_names.h"

#include <cstddef>

namespace pendrake {
namespace {

// Whether `target` ends in a dot and three plain letters or digits (ASCII,
// so no part of a two-byte character) after a name of at least one
// character.
bool HasThreeLetterExtension(const std::string& target) {
  const std::size_t size = target.size();
  if (size < 5 || target[size - 4] != '.') return false;
  const char before = target[size - 5];
  if (before == '\\' || before == '/' || before == ':') return false;
  for (std::size_t i = size - 3; i < size; ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) return false;
  }
  return true;
}

std::string WithMark(const std::string& target, const char* mark) {
  if (HasThreeLetterExtension(target)) return target.substr(0, target.size() - 3) + mark;
  return target + "." + mark;
}

std::vector<std::string> NamesFor(const std::string& target, const char* first, char alternate) {
  std::vector<std::string> names = {WithMark(target, first)};
  for (char digit = '1'; digit <= '9'; ++digit) {
    const char mark[] = {'~', alternate, digit, '\0'};
    names.push_back(WithMark(target, mark));
  }
  return names;
}

}  // namespace

std::vector<std::string> TemporaryNamesFor(const std::string& target) {
  return NamesFor(target, "~pd", 'p');
}

std::vector<std::string> AsideNamesFor(const std::string& target) {
  return NamesFor(target, "~po", 'o');
}

}  // namespace pendrake
