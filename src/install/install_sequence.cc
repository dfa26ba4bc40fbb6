#include "install/install_sequence.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archives/expand_archive.h"
#include "archives/find_archives.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/exit_status.h"
#include "common/failure_report.h"
#include "common/run_failure.h"
#include "install/new_archives.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "setup/environment_script.h"
#include "setup/install_dir.h"
#include "setup/install_files.h"
#include "setup/installed_archives.h"
#include "setup/installed_files.h"
#include "setup/mount_table.h"
#include "setup/placed_files.h"
#include "setup/registry_backup.h"
#include "setup/run_steps.h"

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

// What one run knows as its steps go by.
struct Run {
  Run(Console& run_console, Platform& run_platform)
      : console(run_console), platform(run_platform), record(run_platform) {}

  Console& console;
  Platform& platform;
  // The exit status when a step ends the run: refused before any change
  // unless the step says otherwise.
  int status = kStatusRefused;
  std::string ProgramDir;
  // The install directory as typed, then the run's targets there, worked
  // out once from it.
  RunTargets targets;
  NewArchives found;
  // Whether every archive found is installed there already: the run ends
  // once the user has the mount table.
  bool installed_already = false;
  // Every file the run makes beside another is recorded here first.
  RunRecord record;
  bool script_written = false;
  // The archives expanded, and those of them whose size and time were
  // read, for the note.
  std::vector<std::string> expanded;
  std::vector<InstalledArchive> noted;
  bool all_copied = true;
  // Whether every file an old version alone brought, unchanged, is gone.
  bool all_removed = true;
};

// Each step prints the line that reports it and answers whether the run goes
// on; one that ends the run leaves its exit status in `run.status`.
using Step = bool (*)(Run& run);

bool ShowTitle(Run& run) {
  run.console.WriteLine("INSTALL - pendrake for Win95/NT Release 4");
  run.console.WriteLine("");
  return true;
}

// The install directory, the one argument.
bool ReadInstallDir(Run& run) {
  const std::vector<std::string> arguments = SplitArguments(run.platform.CommandLine());
  if (arguments.size() != 1) {
    ShowUsage(run.console, run.platform);
    run.status = kStatusDone;
    return false;
  }
  run.targets.InstallDir = arguments[0];
  return true;
}

// One run at a time changes the machine.
bool WaitForOtherRuns(Run& run) {
  if (WaitForRunLock(run.console, run.platform)) return true;
  run.status = kStatusBusy;
  return false;
}

// The archives to install, or why there are none.
bool ListArchives(Run& run) {
  run.ProgramDir = DirectoryPart(run.platform.ProgramFilePath(), run.platform.AnsiLeadBytes());
  run.found = FindArchives(run.platform, run.ProgramDir, run.targets);
  const ArchiveList& archives = run.found.List;
  if (archives.Count < 1) {
    // The note names what is installed there: this user may still lack the
    // mount table.
    const InstalledNote& note = run.found.Note;
    if (note.state == InstalledNote::State::kRead && !note.archives.empty()) {
      run.installed_already = true;
      return true;
    }
    run.console.WriteLine("Unable to find install files(*.bz2)!");
    run.status = kStatusDone;
    return false;
  }
  for (const std::string& line : run.found.Said) run.console.WriteLine(line);
  // A note that names nothing makes every archive new: the run says why,
  // once, and what becomes of the note.
  const InstalledNote::State note = run.found.Note.state;
  if (note == InstalledNote::State::kDamaged) {
    run.console.WriteLine("The note of installed archives in " + run.targets.InstallDir +
                          " is damaged: installing everything again.");
  } else if (note == InstalledNote::State::kForeign) {
    run.console.WriteLine("Unable to read the note of installed archives " +
                          InstalledNotePath(run.targets.InstallDir, run.platform.AnsiLeadBytes()) +
                          ": installing everything again, and leaving it as it is.");
  }
  run.console.WriteLine("Found the following archives:");
  for (int i = 0; i < archives.Count; ++i) run.console.WriteLine("  " + archives.Names[i]);
  run.console.WriteLine("");
  return true;
}

// Every file the run takes by bare name from the current directory. Missing
// ones are named: the run was started elsewhere, and nothing may change
// before it can succeed. The archives were listed in the program's own
// directory: from any other current directory the run would install other
// files than the ones it listed.
bool CheckRequiredFiles(Run& run) {
  if (run.installed_already) return true;
  const ArchiveList& archives = run.found.List;
  std::vector<std::string> required(archives.Names.begin(),
                                    archives.Names.begin() + archives.Count);
  required.insert(required.end(), {"tar.exe", "bzip2.exe"});
  for (const char* file : kInstallFiles) {
    if (std::find(required.begin(), required.end(), file) == required.end()) {
      required.push_back(file);
    }
  }
  // A directory among them is named alone: the run was started from the
  // right place, and only that entry is in the way.
  bool here = run.ProgramDir.empty() || run.platform.SameDirectory(".", run.ProgramDir);
  bool files = true;
  for (const std::string& file : required) {
    const EntryKind kind = run.platform.KindOf(file);
    if (kind == EntryKind::kFile) continue;
    files = false;
    if (kind == EntryKind::kDirectory) {
      run.console.WriteLine(file + " is a directory, not a file");
      continue;
    }
    run.console.WriteLine("Unable to find " + file + " in the current directory");
    here = false;
  }
  if (here && files) return true;
  if (!here) run.console.WriteLine("Run install from the directory that holds the install files.");
  run.console.WriteLine(kNothingChanged);
  return false;
}

// The install directory is named in a form Windows keeps: checked before
// any ending that writes, the one with nothing new to install too. The
// run's targets are worked out from it, once.
bool CheckInstallDir(Run& run) {
  const LeadBytes& lead = run.platform.AnsiLeadBytes();
  if (UsableInstallDir(run.targets.InstallDir, lead)) {
    run.targets = TargetsOf(run.targets.InstallDir,
                            FullInstallDir(run.platform, run.targets.InstallDir), lead);
    return true;
  }
  run.console.WriteLine("Unable to install to " + run.targets.InstallDir +
                        ": name the directory plainly, such as C:\\TOOLS");
  run.console.WriteLine(kNothingChanged);
  return false;
}

bool CreateInstallDir(Run& run) {
  if (run.installed_already) return true;
  run.console.WriteLine("Creating " + run.targets.InstallDir + " directory...");
  run.platform.CreateDirectory(run.targets.InstallDir);
  // Already there or made now; anything else (a missing parent, a file of
  // that name) would leave every later step without a place to work.
  if (run.platform.KindOf(run.targets.InstallDir) == EntryKind::kDirectory) return true;
  run.console.WriteLine("Unable to create " + run.targets.InstallDir + " directory");
  run.console.WriteLine(kNothingChanged);
  return false;
}

// What a killed run recorded is tidied, and this run's record begun. With
// everything installed already, nothing else is written there: the user's
// part needs no rights to the install directory.
bool BeginRecord(Run& run) { return BeginRunRecord(run.console, run.record, run.targets); }

// The user's mount table, their old settings tree saved first. With
// everything installed already, only a user who lacks it hears of it.
bool WriteRegistryEntries(Run& run) {
  return GiveMountTable(run.console, run.platform, run.targets.full_dir, !run.installed_already);
}

// The end of a run that finds everything installed already.
bool EndInstalledAlready(Run& run) {
  if (!run.installed_already) return true;
  run.console.WriteLine("pendrake is installed in " + run.targets.InstallDir +
                        ": nothing new to install.");
  run.status = kStatusDone;
  return false;
}

// The run goes on without setenv.bat, but is not complete: the user would be told to run a script
// that is not there.
bool WriteScript(Run& run) {
  run.console.WriteLine("Creating SETENV.BAT...");
  run.script_written =
      WriteEnvironmentScript(run.platform, run.targets.full_dir, run.targets.script);
  if (!run.script_written) run.console.WriteLine("Unable to create SETENV.BAT");
  return true;
}

// Each archive expanded in turn ("Installing : NAME").
bool ExpandArchives(Run& run) {
  run.console.WriteLine("Uncompressing to " + run.targets.InstallDir);
  const ArchiveList& archives = run.found.List;
  for (int i = 0; i < archives.Count; ++i) {
    const std::string& name = archives.Names[i];
    run.console.WriteLine("Installing : " + name);
    const int listed = run.found.Listed[static_cast<std::size_t>(i)];
    const ListedArchive* contents =
        listed >= 0 ? &run.found.Contents[static_cast<std::size_t>(listed)] : nullptr;
    const std::optional<FileStamp>& stamp = run.found.Stamps[static_cast<std::size_t>(i)];
    // What the list says the archive brings, for the note.
    InstalledArchive noted{name, stamp.value_or(FileStamp{}), {}, {}};
    if (contents != nullptr) {
      noted.digest = contents->digest;
      noted.members.reserve(contents->members.size());
      for (const ListedMember& member : contents->members) noted.members.push_back(member.line);
    }
    // Over an earlier install of the archive, what the user changed of it
    // is kept first: against what the list says it brings now, or without
    // a list against what it brought before, and against what the other
    // archives there brought.
    if (const InstalledArchive* old = run.found.Note.Find(name)) {
      std::vector<const InstalledArchive*> brought = {contents != nullptr ? &noted : old};
      for (const InstalledArchive& other : run.found.Note.archives) {
        if (&other != old) brought.push_back(&other);
      }
      if (!KeepChangedFiles(run.console, run.platform, run.targets.full_dir, name, *old, brought))
        continue;
    }
    if (!ExpandArchive(run.console, run.platform, run.targets.full_dir, name)) continue;
    run.expanded.push_back(name);
    if (stamp) run.noted.push_back(std::move(noted));
  }
  return true;
}

// Files that an archive's earlier version brought and its new one does
// not: removed once the new version is in place, unless the user changed
// them, and directories this leaves empty. Only where the release kit's
// list names the new version's files, and before the note forgets the old
// ones, so that a run stopped on the way is one rerun from the same end.
bool RemoveOldFiles(Run& run) {
  const std::vector<InstalledArchive>& noted = run.noted;
  const auto installed_now = [&](const std::string& name) {
    return std::any_of(noted.begin(), noted.end(), [&](const InstalledArchive& archive) {
      return SameArchiveName(archive.name, name);
    });
  };
  // What the note names once this run's archives are in it.
  std::vector<const InstalledArchive*> kept;
  for (const InstalledArchive& archive : run.found.Note.archives) {
    if (!installed_now(archive.name)) kept.push_back(&archive);
  }
  for (const InstalledArchive& archive : noted) kept.push_back(&archive);
  for (const InstalledArchive& archive : noted) {
    const InstalledArchive* old = run.found.Note.Find(archive.name);
    if (old == nullptr || archive.digest.empty()) continue;
    const LeftFiles left = RemoveLeftFiles(run.platform, run.targets.full_dir, *old, kept);
    for (const std::string& path : left.changed) {
      run.console.WriteLine("Keeping " + path + ": it changed since " + archive.name +
                            " was installed.");
    }
    for (const std::string& path : left.unremoved) {
      run.console.WriteLine("Unable to remove " + path);
      run.all_removed = false;
    }
  }
  return true;
}

bool CopyInstallFiles(Run& run) {
  run.console.WriteLine("Copying install files to " + run.targets.InstallDir);
  for (const char* file : kInstallFiles) {
    run.all_copied =
        CopyInstallFile(run.console, run.platform, file, file, run.targets.tools_bin_dir) &&
        run.all_copied;
  }
  return true;
}

// The note and the marks, which name only what is installed with
// everything around it.
bool NoteAndMark(Run& run) {
  const bool surrounded = run.script_written && run.all_copied && run.all_removed;
  // The note is put in place whole while the record still names its
  // temporary.
  if (surrounded) WriteInstalledNote(run.platform, run.targets.note, run.found.Note, run.noted);
  // Every file is in place or was never made: the record goes first, so
  // that a run killed after its marks leaves nothing of ours.
  run.record.End();
  if (surrounded) MarkInstalled(run.platform, run.expanded);
  return true;
}

// Complete when every archive expanded, setenv.bat is there and every
// install file in place, and no more archives remain than one run takes.
bool ReportEnd(Run& run) {
  if (run.expanded.size() != static_cast<std::size_t>(run.found.List.Count) ||
      !run.script_written || !run.all_copied || !run.all_removed) {
    run.console.WriteLine("Install Incomplete");
    run.status = kStatusIncomplete;
    return false;
  }
  if (run.found.More) {
    run.console.WriteLine("More archives remain than one install takes.");
    run.console.WriteLine("Run install again to install them.");
    run.status = kStatusMoreRemain;
    return false;
  }
  run.console.WriteLine("Install Complete");
  run.status = kStatusDone;
  return true;
}

// A run, step by step, each with the line that reports it.
constexpr Step kSteps[] = {
    ShowTitle,             // INSTALL - pendrake for Win95/NT Release 4
    ReadInstallDir,        // Usage: (unless one directory is named)
    CheckInstallDir,       // Unable to install to DIR: name the directory plainly...
    WaitForOtherRuns,      // Waiting for another install to finish...
    ListArchives,          // Found the following archives:
    CheckRequiredFiles,    // Unable to find NAME in the current directory
    CreateInstallDir,      // Creating DIR directory...
    BeginRecord,           // (silent unless no record can be kept)
    WriteRegistryEntries,  // Creating Registry Entries...
    EndInstalledAlready,   // pendrake is installed in DIR: nothing new to install.
    WriteScript,           // Creating SETENV.BAT...
    ExpandArchives,        // Uncompressing to DIR
    RemoveOldFiles,        // Keeping FILE: it changed since NAME was installed.
    CopyInstallFiles,      // Copying install files to DIR
    NoteAndMark,           // (silent)
    ReportEnd,             // Install Complete
};

int InstallSequence(Console& console, Platform& platform) {
  Run run(console, platform);
  for (const Step step : kSteps) {
    if (!step(run)) break;
  }
  return run.status;
}

}  // namespace

int RunInstall(Platform& platform) {
  return RunReportingFailures(platform, "install", InstallSequence);
}

}  // namespace pendrake
