#include "setup/run_steps.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "setup/mount_table.h"
#include "setup/placed_files.h"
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

// How long a run waits for another to end: five minutes, more than a whole
// first install takes from a share on the slowest machine served, so that
// only a run that hangs is given up on, and little enough that a logon
// behind a hung run still ends. A constant of the program, never read from
// anywhere; only the tests' build of a short wait sets another at compile
// time, so that the status of a wait given up is tried end to end.
#ifndef PENDRAKE_RUN_LOCK_WAIT_MILLISECONDS
#define PENDRAKE_RUN_LOCK_WAIT_MILLISECONDS (5 * 60 * 1000)
#endif
const std::uint32_t kRunLockWaitMilliseconds = PENDRAKE_RUN_LOCK_WAIT_MILLISECONDS;

}  // namespace

bool WaitForRunLock(Console& console, Platform& platform) {
  if (platform.TakeRunLock(0) != RunLock::kBusy) return true;
  console.WriteLine("Waiting for another install to finish...");
  console.Flush();
  if (platform.TakeRunLock(kRunLockWaitMilliseconds) != RunLock::kBusy) return true;
  console.WriteLine("Another install has not finished after 5 minutes.");
  console.WriteLine(kNothingChanged);
  return false;
}

bool BeginRunRecord(Console& console, RunRecord& record, const RunTargets& targets) {
  if (record.Begin(targets.full_dir, targets.Placed())) return true;
  console.WriteLine("Unable to keep a record of the install in " + targets.InstallDir);
  console.WriteLine(kNothingChanged);
  return false;
}

bool GiveMountTable(Console& console, Platform& platform, const std::string& full_dir,
                    bool say_always) {
  const std::unique_ptr<Registry> registry = platform.OpenRegistry();
  const bool there = HasMountTable(*registry, full_dir);
  if (say_always || !there) console.WriteLine(kRegistryEntriesLine);
  if (there) return true;
  // What the mount table replaces can be put back: the tree as it is now is
  // saved first, in a copy made and checked now. Without it the tree stays.
  std::string copy;
  if (!SaveRegistryBackup(platform, *registry, kSettingsTreePath, &copy)) {
    console.WriteLine(UnsavedTreeLine(*registry, copy));
    console.WriteLine(kNothingChanged);
    return false;
  }
  WriteMountTable(*registry, full_dir);
  return true;
}

}  // namespace pendrake
