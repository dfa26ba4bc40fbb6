/*
 * Renders a registry tree as REGEDIT4 text, finds a value in it by name, and lists its key paths.
 * KeyPathsOf does not walk the tree: it reads the key paths back out of the section heads in
 * Regedit4Text's output.
 */
#include "support/registry_text.h"

#include <algorithm>
#include <cctype>

namespace pendrake {

std::string Regedit4Text(const RegistryTree& tree) {
  std::string text;
  WriteRegedit4(tree, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

std::optional<RegistryValue> ValueIn(const RegistryTree& tree, const std::string& key,
                                     const std::string& name) {
  const auto upper = [](char c) {
    // Only a to z are folded; every other byte, including non-ASCII, must match exactly.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (const RegistryValue& value : tree.Values(key)) {
    // The sizes are compared first, so std::equal never reads past the end of value.name.
    if (value.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), value.name.begin(),
                   [&](char a, char b) { return upper(a) == upper(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

std::vector<std::string> KeyPathsOf(const RegistryTree& tree) {
  // Each key's section head, in the order the tree writes them, with the
  // path as the tree holds it.
  const std::string head = "[HKEY_CURRENT_USER\\";
  // The root goes in first. Its own head has no backslash after HKEY_CURRENT_USER, so the scan
  // below never matches it.
  std::vector<std::string> paths = {""};
  const std::string text = Regedit4Text(tree);
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at)) {
    at += head.size();
    // The path runs up to the closing "]\r\n". For example, "[HKEY_CURRENT_USER\Software\X]\r\n"
    // yields "Software\X". The next search starts just past this head.
    paths.push_back(text.substr(at, text.find("]\r\n", at) - at));
  }
  return paths;
}

}  // namespace pendrake
