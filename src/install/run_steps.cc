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
// made) is named, as is otherwise the file its copy was to be, or that
// there is no directory for it.
std::string UnsavedTreeLine(Registry& registry, const std::string& copy) {
  std::vector<RegistryValue> values;
  if (registry.ListValues("Software", &values) == KeyRead::kFailed) {
    return "Unable to read the registry entries from " + registry.StoreName();
  }
  if (copy.empty()) return "Unable to find a directory of your own to save the registry entries in";
  return "Unable to save the registry entries to " + copy;
}

}  // namespace

bool BeginRunRecord(Console& console, Platform& platform, RunRecord& record,
                    const std::string& InstallDir, const std::string& full_dir) {
  if (record.Begin(full_dir, PlacedFiles(full_dir, platform.AnsiLeadBytes()))) return true;
  console.WriteLine("Unable to keep a record of the install in " + InstallDir);
  console.WriteLine(kNothingChanged);
  return false;
}

bool GiveMountTable(Console& console, Platform& platform, const std::string& full_dir) {
  return HasMountTable(platform, full_dir) || ReplaceMountTable(console, platform, full_dir);
}

bool ReplaceMountTable(Console& console, Platform& platform, const std::string& full_dir) {
  // What the mount table replaces can be put back: the tree as it is now is
  // saved first, in a copy made and checked now. Without it the tree stays.
  std::string line;
  {
    const std::unique_ptr<Registry> registry = platform.OpenRegistry();
    std::string copy;
    if (!SaveRegistryBackup(platform, *registry, kSettingsTreePath, &copy)) {
      line = UnsavedTreeLine(*registry, copy);
    }
  }
  if (!line.empty()) {
    console.WriteLine(line);
    console.WriteLine(kNothingChanged);
    return false;
  }
  WriteMountTable(platform, full_dir);
  return true;
}

}  // namespace pendrake
