// A registry hive held in memory, and its text form: the REGEDIT4 export
// format, which people can read and Windows tools can import. Portable code
// only; the POSIX backend keeps HKEY_CURRENT_USER in such a file.
#ifndef PENDRAKE_PLATFORM_REGEDIT4_H_
#define PENDRAKE_PLATFORM_REGEDIT4_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regedit4_line.h"
#include "platform/registry_value.h"

namespace pendrake {

/// Whether key path `a` comes before `b`: component by component, without
/// regard to the case of ASCII letters, as registry key names compare, so
/// that parents come right before their subkeys.
bool KeyPathBefore(std::string_view a, std::string_view b);

/// One hive: every key by its path from the root ("" is the root itself,
/// which always exists), each with its values in the order they were set.
///
/// Built to hold a large store cheaply: the keys sit in one sorted array
/// whose paths, and the value lines of keys read from a text and not
/// changed since, stay in that text; values are taken apart only when a key
/// is read or changed.
class RegistryTree {
 public:
  RegistryTree();

  bool HasKey(const std::string& path) const;
  /// Creates the key and every missing key above it. False when the path
  /// cannot name a key (an empty component, a line break, a NUL).
  bool CreateKey(const std::string& path);
  /// Removes the key and everything below it; false when there was no such
  /// key. The root cannot be removed.
  bool DeleteTree(const std::string& path);
  /// Sets a value on an existing key, replacing one of the same name.
  bool SetValue(const std::string& key, RegistryValue value);
  /// A key's values in the order they were set; none for no such key.
  std::vector<RegistryValue> Values(const std::string& path) const;
  /// The names of a key's subkeys, in KeyPathBefore order; none for no such
  /// key.
  std::vector<std::string> SubkeyNames(const std::string& path) const;

  bool operator==(const RegistryTree& other) const;

 private:
  friend class Regedit4Reader;
  friend void WriteRegedit4(const RegistryTree& tree,
                            const std::function<void(std::string_view)>& sink);

  struct Key {
    std::uint32_t path_at = 0;  // the path's bytes in text_
    std::uint32_t path_size = 0;
    /// While `values` is 0, the key's value lines as written by ValueLine,
    /// one after the other, in text_.
    std::uint32_t lines_at = 0;
    std::uint32_t lines_size = 0;
    /// 1 + the index of the key's values in values_, once taken apart.
    mutable std::uint32_t values = 0;
  };

  std::string_view PathOf(const Key& key) const {
    return std::string_view(text_).substr(key.path_at, key.path_size);
  }
  /// The index of the key with this path, or keys_.size().
  std::size_t Find(std::string_view path) const;
  std::size_t LowerBound(std::string_view path) const;
  /// Inserts a key whose path lies in text_, with the keys above it; the
  /// index of the key.
  std::size_t Insert(std::uint32_t path_at, std::uint32_t path_size);
  /// The key's values, taken apart from its lines on first use.
  std::vector<RegistryValue>& ValuesOf(const Key& key) const;

  std::string text_;  // the text read, then the paths of keys made since
  std::vector<Key> keys_;
  mutable std::deque<std::vector<RegistryValue>> values_;  // never moved once made
};

/// The tree a REGEDIT4 text of HKEY_CURRENT_USER describes, read as
/// Windows imports it: sections in order, a key's section creating the key
/// (with the keys above it) and setting its values, a section "[-key]"
/// deleting the key with everything below it; a line that starts with ";"
/// is a comment. Nothing when the text is not such an export (another root
/// key, an unknown line or value form, a bad escape). CR LF and LF line ends
/// are both read. The tree keeps the text.
std::optional<RegistryTree> ParseRegedit4(std::string text);

/// Whether a value name can be stored: no line break, no NUL.
bool ValidValueName(const std::string& name);

/// The REGEDIT4 text of a tree, handed to `sink` piece by piece: "REGEDIT4",
/// an empty line, then each key ("[HKEY_CURRENT_USER\path]") in
/// KeyPathBefore order with its value lines and an empty line; CR LF line
/// ends.
void WriteRegedit4(const RegistryTree& tree, const std::function<void(std::string_view)>& sink);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_REGEDIT4_H_
