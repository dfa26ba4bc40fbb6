#include "setup/registry_backup.h"

#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/regedit4.h"

namespace pendrake {

std::string RegistryBackupPath(const std::string& install_dir, const LeadBytes& lead) {
  // A root directory (C:\) or one typed with its separator has it already.
  const bool ends_in_separator =
      !install_dir.empty() && AfterLastOf(install_dir, "\\", lead) == install_dir.size();
  return install_dir + (ends_in_separator ? "" : "\\") + kRegistryBackupName;
}

std::optional<std::string> RegistryBackupText(Registry& registry, const std::string& path) {
  RegistryTree tree;
  // Depth first, on a stack of our own, so that a tree of any depth is read.
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string key = std::move(pending.back());
    pending.pop_back();
    std::vector<RegistryValue> values;
    const KeyRead read = registry.ListValues(key, &values);
    if (read == KeyRead::kMissing && key == path) {
      // regedit cannot delete a key by importing a file; the comment says
      // what restoring means.
      return "REGEDIT4\r\n\r\n; HKEY_CURRENT_USER\\" + path +
             " did not exist before the install: to restore, delete that key.\r\n";
    }
    std::vector<std::string> subkeys;
    // A key that went, or a name REGEDIT4 cannot hold (a line break), would
    // leave the copy short of what the tree held.
    if (read != KeyRead::kRead || registry.ListSubkeys(key, &subkeys) != KeyRead::kRead ||
        !tree.CreateKey(key)) {
      return std::nullopt;
    }
    for (RegistryValue& value : values) {
      if (!tree.SetValue(key, std::move(value))) return std::nullopt;
    }
    for (const std::string& name : subkeys)
      pending.push_back(std::string(key).append("\\").append(name));
  }
  return ExportKeyTree(tree, path);
}

bool SaveRegistryBackup(Platform& platform, Registry& registry, const std::string& path,
                        const std::string& file) {
  switch (platform.KindOf(file)) {
    case EntryKind::kFile:
      return true;  // an earlier run's, from before the first install: it stays
    case EntryKind::kDirectory:
      return false;
    case EntryKind::kMissing:
      break;
  }
  const std::optional<std::string> text = RegistryBackupText(registry, path);
  return text && platform.PutBytesInPlace(file, *text, true) == PlaceResult::kPlaced;
}

}  // namespace pendrake
