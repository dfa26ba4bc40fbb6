#include "setup/registry_backup.h"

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

}  // namespace

std::string RegistryBackupName(const std::string& owner) {
  if (owner.empty()) return kRegistryBackupName;
  std::string name = "registry-before-install-";
  for (char c : owner) {
    if (IsPlain(c)) {
      name += c;
    } else {
      name += '_';
      name += HexText(static_cast<unsigned char>(c), 2, HexCase::kUpper);
    }
  }
  return name + ".reg";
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

bool SaveRegistryBackup(Platform& platform, const std::string& path, const std::string& dir,
                        std::string* name) {
  const std::unique_ptr<Registry> registry = platform.OpenRegistry();
  *name = RegistryBackupName(registry->Owner());
  const LeadBytes lead = platform.AnsiLeadBytes();
  const std::string file = PathIn(dir, *name, lead);
  switch (platform.KindOf(file)) {
    case EntryKind::kFile:
      return true;  // an earlier run's, from before this user's first install: it stays
    case EntryKind::kDirectory:
      return false;
    case EntryKind::kMissing:
      break;
  }
  const std::optional<std::string> text = RegistryBackupText(*registry, path, lead);
  return text && platform.PutBytesInPlace(file, *text, IfExists::kFail) == PlaceResult::kPlaced;
}

}  // namespace pendrake
