#include "install/run_steps.h"

#include <memory>
#include <vector>

#include "install/placed_files.h"
#include "setup/mount_table.h"
#include "setup/registry_backup.h"

namespace pendrake {
namespace {

// Why the old settings tree was not saved: a registry that cannot be read
// at all (on Linux, a store with no home, or one whose directory cannot be
// made) is named, as is otherwise the file its copy goes to.
std::string UnsavedTreeLine(Platform& platform, const std::string& backup_file) {
  const std::unique_ptr<Registry> registry = platform.OpenRegistry();
  std::vector<RegistryValue> values;
  if (registry->ListValues("Software", &values) == KeyRead::kFailed) {
    return "Unable to read the registry entries from " + registry->StoreName();
  }
  return "Unable to save the registry entries to " + backup_file;
}

}  // namespace

bool BeginRunRecord(Console& console, Platform& platform, RunRecord& record,
                    const std::string& InstallDir, const std::string& full_dir) {
  // This user's copy of the settings tree is among the files placed.
  const std::string owner_backup = RegistryBackupName(platform.OpenRegistry()->Owner());
  if (record.Begin(full_dir, PlacedFiles(full_dir, owner_backup, platform.AnsiLeadBytes()))) {
    return true;
  }
  console.WriteLine("Unable to keep a record of the install in " + InstallDir);
  console.WriteLine(kNothingChanged);
  return false;
}

bool CreateRegistryEntries(Console& console, Platform& platform, const std::string& InstallDir,
                           const std::string& full_dir) {
  console.WriteLine("Creating Registry Entries...");
  // What the mount table replaces can be put back: this user's tree as it
  // was before their first install is kept first. Without that copy the
  // old tree stays.
  std::string backup_name;
  if (!SaveRegistryBackup(platform, kSettingsTreePath, full_dir, &backup_name)) {
    console.WriteLine(
        UnsavedTreeLine(platform, PathIn(InstallDir, backup_name, platform.AnsiLeadBytes())));
    console.WriteLine(kNothingChanged);
    return false;
  }
  WriteMountTable(platform, full_dir);
  return true;
}

}  // namespace pendrake
