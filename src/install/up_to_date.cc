#include "install/up_to_date.h"

#include "common/exit_status.h"
#include "setup/mount_table.h"
#include "setup/run_steps.h"

namespace pendrake {

int EndInstalledAlready(Console& console, Platform& platform, const std::string& InstallDir,
                        const std::string& full_dir) {
  // What a run killed after its last file recorded is tidied, as by every
  // run into the directory; with no such record nothing changes, and
  // nothing is written there: the user's part needs no rights to it.
  RunRecord record(platform);
  if (!BeginRunRecord(console, platform, record, InstallDir, full_dir)) return kStatusRefused;
  // The table, when this user lacks it; a user who has it gets nothing.
  if (!HasMountTable(platform, full_dir)) {
    console.WriteLine(kRegistryEntriesLine);
    if (!ReplaceMountTable(console, platform, full_dir)) return kStatusRefused;
  }
  console.WriteLine("pendrake is installed in " + InstallDir + ": nothing new to install.");
  return kStatusDone;
}

}  // namespace pendrake
