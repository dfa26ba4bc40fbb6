#include "install/install_sequence.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "archives/expand_archive.h"
#include "archives/find_archives.h"
#include "common/console.h"
#include "common/failure.h"
#include "install/command_line.h"
#include "install/failure_report.h"
#include "install/new_archives.h"
#include "install/placed_files.h"
#include "install/run_steps.h"
#include "install/up_to_date.h"
#include "platform/paths.h"
#include "setup/environment_script.h"
#include "setup/install_files.h"
#include "setup/installed_archives.h"
#include "setup/mount_table.h"
#include "setup/registry_backup.h"

namespace pendrake {
namespace {

const char kInstalledSuffix[] = ".installed";

void ShowUsage(Console& console, Platform& platform) {
  console.WriteLine("Usage:");
  console.WriteLine("  install install-directory");
  console.WriteLine("");
  console.WriteLine("This program will install pendrake Release 4");
  console.WriteLine("to the install-directory from the current directory.");
  console.WriteLine("");
  console.WriteLine("Press return to continue...");
  console.Flush();
  platform.ReadConsoleLine();
}

// How long a run waits for another to end: five minutes, more than a whole
// first install takes from a share on the slowest machine served, so that
// only a run that hangs is given up on, and little enough that a logon
// behind a hung run still ends.
const std::uint32_t kRunLockWaitMilliseconds = 5 * 60 * 1000;

// One run at a time changes the machine: a second one says why it stands
// still, then goes on with what the first left. False when the other run
// did not end within the wait: this one changes nothing.
bool TakeRunLock(Console& console, Platform& platform) {
  if (platform.TakeRunLock(0) != RunLock::kBusy) return true;
  console.WriteLine("Waiting for another install to finish...");
  console.Flush();
  if (platform.TakeRunLock(kRunLockWaitMilliseconds) != RunLock::kBusy) return true;
  console.WriteLine("Another install has not finished after 5 minutes.");
  return false;
}

// Every file the run takes by bare name from the current directory. Missing
// ones are named: the run was started elsewhere, and nothing may change
// before it can succeed. The archives were listed in the program's own
// directory: from any other current directory the run would install other
// files than the ones it listed.
bool FindRequiredFiles(Console& console, Platform& platform, const ArchiveList& archives,
                       const std::string& program_dir) {
  std::vector<std::string> required(archives.Names.begin(),
                                    archives.Names.begin() + archives.Count);
  required.insert(required.end(), {"tar.exe", "bzip2.exe"});
  for (const char* file : kInstallFiles) {
    if (std::find(required.begin(), required.end(), file) == required.end()) {
      required.push_back(file);
    }
  }
  bool found = program_dir.empty() || platform.SameDirectory(".", program_dir);
  for (const std::string& file : required) {
    const EntryKind kind = platform.KindOf(file);
    if (kind == EntryKind::kFile) continue;
    console.WriteLine(kind == EntryKind::kDirectory
                          ? file + " is a directory, not a file"
                          : "Unable to find " + file + " in the current directory");
    found = false;
  }
  if (!found) console.WriteLine("Run install from the directory that holds the install files.");
  return found;
}

// Whether Windows makes and names the install directory as typed. A device
// path ("\\?\C:\TOOLS") passes every check, and then the archive tool and
// the runtime cannot use it. A name ending in a space is made without the
// space, and every later path through it fails. Such forms are refused
// before anything changes.
bool UsableInstallDir(const std::string& install_dir, const LeadBytes& lead) {
  const std::string slashed = WithSlashes(install_dir, lead);
  if (slashed.rfind("//?/", 0) == 0 || slashed.rfind("//./", 0) == 0) return false;
  std::size_t start = 0;
  while (start <= slashed.size()) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    if (end > start && slashed[end - 1] == ' ') return false;
    start = end + 1;
  }
  return true;
}

// The install directory as the mount table, setenv.bat, the archive tool and
// the copies all name it: the one full form the system gives it, relative
// ones ("TOOLS", "C:TOOLS", "\TOOLS") and rewritten ones ("C:/TOOLS",
// "C:\A\..\TOOLS", "C:\TOOLS.") alike, without a trailing separator but
// at a root ("C:\").
std::string FullInstallDir(Platform& platform, const std::string& install_dir) {
  std::string full = platform.FullPath(install_dir);
  if (full.empty()) return install_dir;
  const LeadBytes lead = platform.AnsiLeadBytes();
  const std::size_t root = IsDrivePath(full) ? 3 : 1;
  while (full.size() > root && AfterLastOf(full, "\\/", lead) == full.size()) full.pop_back();
  return full;
}

// An archive is marked installed only once everything it needs around it
// is in place, so a run that stops before then, or ends incomplete, leaves
// its archives for the next run; one that did not expand stays unmarked
// alone. A distribution that many machines read, or that cannot be written,
// is left as it is: every machine installs from it. The mark only spares a
// later run the work: an archive that cannot be renamed (its ".installed"
// name taken) is installed all the same.
void MarkInstalled(Platform& platform, const std::vector<std::string>& expanded) {
  if (expanded.empty() || platform.OnSharedDrive(expanded.front())) return;
  for (const std::string& name : expanded) platform.MoveFile(name, name + kInstalledSuffix);
}

int InstallSequence(Console& console, Platform& platform) {
  console.WriteLine("INSTALL - pendrake for Win95/NT Release 4");
  console.WriteLine("");
  const std::vector<std::string> arguments = SplitArguments(platform.CommandLine());
  if (arguments.size() != 1) {
    ShowUsage(console, platform);
    return 0;
  }
  if (!TakeRunLock(console, platform)) {
    console.WriteLine(kNothingChanged);
    return 1;
  }

  const std::string ProgramDir =
      DirectoryPart(platform.ProgramFilePath(), platform.AnsiLeadBytes());
  const std::string& InstallDir = arguments[0];
  const std::string full_dir = FullInstallDir(platform, InstallDir);
  const NewArchives found = FindNewArchives(platform, ProgramDir, full_dir);
  const ArchiveList& archives = found.List;
  if (archives.Count < 1) {
    // The note names what is installed there: this user may still lack the
    // mount table.
    if (found.Note.state == InstalledNote::State::kRead && !found.Note.archives.empty()) {
      return EndInstalledAlready(console, platform, InstallDir, full_dir);
    }
    console.WriteLine("Unable to find install files(*.bz2)!");
    return 0;
  }

  console.WriteLine("Found the following archives:");
  for (int i = 0; i < archives.Count; ++i) console.WriteLine("  " + archives.Names[i]);
  console.WriteLine("");

  if (!FindRequiredFiles(console, platform, archives, ProgramDir)) {
    console.WriteLine(kNothingChanged);
    return 1;
  }

  if (!UsableInstallDir(InstallDir, platform.AnsiLeadBytes())) {
    console.WriteLine("Unable to install to " + InstallDir +
                      ": name the directory plainly, such as C:\\TOOLS");
    console.WriteLine(kNothingChanged);
    return 1;
  }
  console.WriteLine("Creating " + InstallDir + " directory...");
  platform.CreateDirectory(InstallDir);
  // Already there or made now; anything else (a missing parent, a file of
  // that name) would leave every later step without a place to work.
  if (platform.KindOf(InstallDir) != EntryKind::kDirectory) {
    console.WriteLine("Unable to create " + InstallDir + " directory");
    console.WriteLine(kNothingChanged);
    return 1;
  }
  // Every file the run makes beside another is recorded there first, and
  // what a killed run recorded is tidied now.
  RunRecord record(platform);
  if (!BeginRunRecord(console, platform, record, InstallDir, full_dir)) return 1;
  if (!CreateRegistryEntries(console, platform, InstallDir, full_dir)) return 1;

  console.WriteLine("Creating SETENV.BAT...");
  // The run goes on without it, but is not complete: the user would be
  // told to run a script that is not there.
  const bool script_written = WriteEnvironmentScript(platform, full_dir);
  if (!script_written) console.WriteLine("Unable to create SETENV.BAT");

  console.WriteLine("Uncompressing to " + InstallDir);
  std::vector<std::string> expanded;
  // Those of them whose size and time were read, for the note.
  std::vector<InstalledArchive> noted;
  for (int i = 0; i < archives.Count; ++i) {
    const std::string& name = archives.Names[i];
    console.WriteLine("Installing : " + name);
    if (!ExpandArchive(console, platform, full_dir, name)) continue;
    expanded.push_back(name);
    const std::optional<FileStamp>& stamp = found.Stamps[static_cast<std::size_t>(i)];
    if (stamp) noted.push_back(InstalledArchive{name, *stamp});
  }

  console.WriteLine("Copying install files to " + InstallDir);
  const std::string tools_bin_dir = ToolsBinDir(full_dir);
  bool all_copied = true;
  for (const char* file : kInstallFiles) {
    all_copied = CopyInstallFile(console, platform, file, file, tools_bin_dir) && all_copied;
  }

  // The note, like the marks, names only what is installed with everything
  // around it; it is put in place whole while the record still names its
  // temporary.
  if (script_written && all_copied) WriteInstalledNote(platform, found.NotePath, found.Note, noted);
  // Every file is in place or was never made: the record goes first, so
  // that a run killed after its marks leaves nothing of ours.
  record.End();
  if (script_written && all_copied) MarkInstalled(platform, expanded);

  // Complete means every archive expanded, setenv.bat there and every
  // install file in place.
  if (expanded.size() != static_cast<std::size_t>(archives.Count) || !script_written ||
      !all_copied) {
    console.WriteLine("Install Incomplete");
    return 1;
  }
  // More archives than one run takes: the next run installs the rest.
  if (found.More) {
    console.WriteLine("More archives remain than one install takes.");
    console.WriteLine("Run install again to install them.");
    return 1;
  }
  console.WriteLine("Install Complete");
  return 0;
}

void ReportFailure(Console& console, Platform& platform, const std::string& class_name,
                   const std::string& message, const void* address) {
  console.WriteLine(
      FailureReport(class_name, FileNamePart(platform.ProgramFilePath(), platform.AnsiLeadBytes()),
                    platform.CodeOffset(address), message));
}

}  // namespace

int RunInstall(Platform& platform) {
  Console console(platform);
  int status = 1;
  try {
    status = InstallSequence(console, platform);
  } catch (const Failure& failure) {
    ReportFailure(console, platform, failure.class_name(), failure.what(), failure.address());
  } catch (const OutOfMemory& failure) {
    ReportFailure(console, platform, "EOutOfMemory", failure.what(), failure.address());
  } catch (const std::bad_alloc&) {
    ReportFailure(console, platform, "EOutOfMemory", "Out of memory", nullptr);
  }
  console.Flush();
  return status;
}

}  // namespace pendrake
