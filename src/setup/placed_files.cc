/*
 * Works out a run's target paths once: TargetsOf builds each path from the full directory, and
 * Placed lists them for the run's record.
 */
#include "setup/placed_files.h"

#include "setup/environment_script.h"
#include "setup/installed_archives.h"

namespace pendrake {

// For example, "C:\tools" gives "C:\tools\pendrake\bin".
std::string ToolsBinDir(const std::string& install_dir) { return install_dir + "\\pendrake\\bin"; }

RunTargets TargetsOf(const std::string& InstallDir, const std::string& full_dir,
                     const LeadBytes& lead) {
  RunTargets targets;
  targets.InstallDir = InstallDir;
  targets.full_dir = full_dir;
  // Taken from full_dir, not the typed InstallDir, so the placed paths share one spelling.
  targets.tools_bin_dir = ToolsBinDir(full_dir);
  targets.script = EnvironmentScriptPath(full_dir);
  targets.note = InstalledNotePath(full_dir, lead);
  for (std::size_t i = 0; i < kInstallFileCount; ++i) {
    targets.copies[i] = targets.tools_bin_dir + "\\" + kInstallFiles[i];
  }
  return targets;
}

std::vector<std::string> RunTargets::Placed() const {
  // The order is the script, then the note, then the copies as kInstallFiles lists them.
  std::vector<std::string> files = {script, note};
  files.insert(files.end(), copies.begin(), copies.end());
  return files;
}

}  // namespace pendrake
