#include "install/up_to_date.h"

#include "install/placed_files.h"
#include "setup/mount_table.h"
#include "setup/registry_backup.h"

namespace pendrake {

int EndInstalledAlready(Console& console, Platform& platform, const std::string& InstallDir,
                        const std::string& full_dir) {
  // What a run killed after its last file recorded is tidied, as by every
  // run into the directory; with no such record nothing changes. The saved
  // tree is put in place as every file is, its temporary recorded first.
  if (!platform.BeginRecord(full_dir, PlacedFiles(full_dir, platform.AnsiLeadBytes()))) {
    console.WriteLine("Unable to keep a record of the install in " + InstallDir);
    console.WriteLine(kNothingChanged);
    return 1;
  }
  if (!HasMountTable(platform, full_dir)) {
    console.WriteLine("Creating Registry Entries...");
    if (!WriteMountTable(platform, full_dir)) {
      console.WriteLine("Unable to save the registry entries to " +
                        RegistryBackupPath(InstallDir, platform.AnsiLeadBytes()));
      console.WriteLine(kNothingChanged);
      return 1;
    }
  }
  console.WriteLine("pendrake is installed in " + InstallDir + ": nothing new to install.");
  return 0;
}

}  // namespace pendrake
