#include "setup/registry_backup.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/hex_text.h"
#include "platform/paths.h"
#include "platform/regedit4_line.h"

namespace pendrake {
namespace {

bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A key path or value name that a REGEDIT4 line cannot hold: a line break
// would end it, and a NUL ends the text regedit reads.
bool BreaksLine(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Every copy's name of `owner` up to its number: the prefix, then "." and
// each part escaped.
std::string OwnerPrefix(const std::vector<std::string>& owner) {
  std::string name = kRegistryBackupPrefix;
  for (const std::string& part : owner) {
    name += '.';
    for (char c : part) {
      if (IsPlain(c)) {
        name += c;
      } else {
        name += '_';
        name += HexText(static_cast<unsigned char>(c), 2, HexCase::kUpper);
      }
    }
  }
  return name;
}

// The number of the copy `name` of the owner whose names begin `prefix`;
// 0 for any other name. Numbers past nine digits are no copy's.
unsigned CopyNumber(const std::string& name, const std::string& prefix) {
  const std::string suffix = ".reg";
  if (name.size() <= prefix.size() + 1 + suffix.size() ||
      name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string digits =
      name.substr(prefix.size() + 1, name.size() - prefix.size() - 1 - suffix.size());
  if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  unsigned number = 0;
  for (char digit : digits) number = number * 10 + static_cast<unsigned>(digit - '0');
  return number;
}

// The number after every copy of the owner's in `dir`, by a search of
// their names: the oldest copy has the lowest number, however many were
// moved away since.
unsigned NextCopyNumber(Platform& platform, const std::string& dir, const std::string& prefix) {
  unsigned highest = 0;
  const std::unique_ptr<DirectorySearch> search =
      platform.FindFirstFile(PathIn(dir, prefix + ".*.reg", platform.AnsiLeadBytes()));
  std::string name;
  while (search && search->Next(&name)) highest = std::max(highest, CopyNumber(name, prefix));
  return highest + 1;
}

}  // namespace

std::string RegistryBackupName(const std::vector<std::string>& owner, unsigned number) {
  return OwnerPrefix(owner) + "." + std::to_string(number) + ".reg";
}

std::string PathIn(const std::string& dir, const std::string& name, const LeadBytes& lead) {
  // A root directory (C:\) or one typed with its separator has it already.
  const bool ends_in_separator = !dir.empty() && AfterLastOf(dir, "\\", lead) == dir.size();
  return dir + (ends_in_separator ? "" : "\\") + name;
}

std::optional<std::string> RegistryBackupText(Registry& registry, const std::string& path,
                                              const LeadBytes& lead) {
  std::string text = "REGEDIT4\r\n\r\n";
  // Each key's section as the walk reaches it, parents before their
  // subkeys; depth first, on a stack of our own, so that a tree of any
  // depth is read.
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string key = std::move(pending.back());
    pending.pop_back();
    std::vector<RegistryValue> values;
    const KeyRead read = registry.ListValues(key, &values);
    if (read == KeyRead::kMissing && key == path) {
      // regedit cannot delete a key by importing a file; the comment says
      // what restoring means.
      return text.append("; HKEY_CURRENT_USER\\")
          .append(path)
          .append(" did not exist before the install: to restore, delete that key.\r\n");
    }
    std::vector<std::string> subkeys;
    // A key that went, a value the system could not give exactly, or a
    // name REGEDIT4 cannot hold would leave the copy short of the tree.
    if (read != KeyRead::kRead || registry.ListSubkeys(key, &subkeys) != KeyRead::kRead ||
        BreaksLine(key)) {
      return std::nullopt;
    }
    text.append("[HKEY_CURRENT_USER\\").append(key).append("]\r\n");
    for (const RegistryValue& value : values) {
      if (BreaksLine(value.name) || !WholeCharacters(value.name, lead)) return std::nullopt;
      text += ValueLine(value, lead);
    }
    text += "\r\n";
    for (auto name = subkeys.rbegin(); name != subkeys.rend(); ++name) {
      pending.push_back(std::string(key).append("\\").append(*name));
    }
  }
  return text;
}

bool SaveRegistryBackup(Platform& platform, Registry& registry, const std::string& path,
                        std::string* file) {
  file->clear();
  const std::string dir = registry.CopiesDir();
  if (dir.empty()) return false;
  const LeadBytes lead = platform.AnsiLeadBytes();
  const std::vector<std::string> owner = registry.Owner();
  unsigned number = NextCopyNumber(platform, dir, OwnerPrefix(owner));
  *file = PathIn(dir, RegistryBackupName(owner, number), lead);
  const std::optional<std::string> text = RegistryBackupText(registry, path, lead);
  if (!text) return false;
  // A name that a search did not show (a short alias, a file hidden from
  // it) is passed by: the copy is always a new file.
  for (int tries = 0; tries < 100 && platform.KindOf(*file) != EntryKind::kMissing; ++tries) {
    *file = PathIn(dir, RegistryBackupName(owner, ++number), lead);
  }
  if (!platform.WriteNewFile(*file, *text)) return false;
  // What is on disk is what the tree holds now, to the last byte: a copy
  // cut short, or one of a tree that changed meanwhile, restores nothing.
  const std::optional<std::string> saved = platform.ReadSmallFile(*file, text->size());
  const std::optional<std::string> now = RegistryBackupText(registry, path, lead);
  if (saved && now && *saved == *now) return true;
  platform.Files().Remove(platform.Files().SystemPath(*file));
  return false;
}

}  // namespace pendrake
