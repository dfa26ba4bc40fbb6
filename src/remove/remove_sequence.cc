#include "remove/remove_sequence.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archives/contents_list.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/exit_status.h"
#include "common/run_failure.h"
#include "platform/paths.h"
#include "setup/environment_script.h"
#include "setup/install_dir.h"
#include "setup/installed_archives.h"
#include "setup/installed_files.h"
#include "setup/mount_table.h"
#include "setup/placed_files.h"
#include "setup/run_steps.h"
#include "setup/settings_back.h"

namespace pendrake {
namespace {

// How many of the files left to the user the console names one by one.
constexpr std::size_t kFilesNamed = 5;
// The most entries of the install directory looked at for what is left:
// far more than the tools hold.
constexpr std::size_t kEntriesLooked = 100000;

void ShowUsage(Console& console, Platform& platform) {
  console.WriteLine("Usage:");
  console.WriteLine("  remove install-directory");
  console.WriteLine("");
  console.WriteLine("This program will remove pendrake Release 4");
  console.WriteLine("from the install-directory.");
  console.WriteLine("");
  console.WriteLine("Press return to continue...");
  console.Flush();
  platform.ReadConsoleLine();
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
  RunRecord record;
  // Whether the install directory was there to take the tools from.
  bool there = false;
  // Whether everything of the tools is gone from it.
  bool all_removed = true;
  // Whether the user's settings could be dealt with.
  bool settings_done = false;
  // The files left in the install directory once the tools are gone.
  std::vector<std::string> left;
  std::size_t left_count = 0;
};

using Step = bool (*)(Run& run);

bool ShowTitle(Run& run) {
  run.console.WriteLine("REMOVE - pendrake for Win95/NT Release 4");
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
  run.ProgramDir = DirectoryPart(run.platform.ProgramFilePath(), run.platform.AnsiLeadBytes());
  return true;
}

bool CheckInstallDir(Run& run) {
  const LeadBytes& lead = run.platform.AnsiLeadBytes();
  if (UsableInstallDir(run.targets.InstallDir, lead)) {
    run.targets = TargetsOf(run.targets.InstallDir,
                            FullInstallDir(run.platform, run.targets.InstallDir), lead);
    return true;
  }
  run.console.WriteLine("Unable to remove from " + run.targets.InstallDir +
                        ": name the directory plainly, such as C:\\TOOLS");
  run.console.WriteLine(kNothingChanged);
  return false;
}

// One run at a time, install or remove.
bool WaitForOtherRuns(Run& run) {
  if (WaitForRunLock(run.console, run.platform)) return true;
  run.status = kStatusBusy;
  return false;
}

// A file that install wrote, removed while `ours` finds it as install put
// it there: anything else at its name is the user's. A read-only one its
// owner keeps.
void RemoveWritten(Run& run, const std::string& path, const std::function<bool()>& ours) {
  FilePrimitives& files = run.platform.Files();
  if (files.Inspect(files.SystemPath(path)) != PlaceEntry::kFile) return;
  if (!run.platform.PlainBelow(run.targets.full_dir, path) || !ours()) return;
  if (!run.platform.RemoveFile(path)) {
    run.console.WriteLine("Unable to remove " + path);
    run.all_removed = false;
  }
}

// The directories the tools brought, deepest first, each removed once it is
// empty; then the install directory itself.
void RemoveDirectories(Run& run, const std::vector<InstalledArchive>& archives) {
  std::vector<std::string> dirs = {MemberPath(run.targets.full_dir, "pendrake"),
                                   run.targets.tools_bin_dir};
  for (const InstalledArchive& archive : archives) {
    for (const std::string& line : archive.members) {
      const std::optional<ListedMember> member = ReadMember(line);
      if (member && member->directory)
        dirs.push_back(MemberPath(run.targets.full_dir, member->path));
    }
  }
  const auto depth = [](const std::string& path) {
    return std::count(path.begin(), path.end(), '\\');
  };
  std::stable_sort(dirs.begin(), dirs.end(),
                   [&](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
  for (const std::string& dir : dirs) {
    if (run.platform.PlainBelow(run.targets.full_dir, dir)) run.platform.RemoveEmptyDirectory(dir);
  }
}

// The files left below `dir`, found by walking it; the first few named.
void FindLeft(Run& run, const std::string& dir, int depth, std::size_t* looked) {
  std::unique_ptr<DirectorySearch> search = run.platform.FindFirstFile(dir + "\\*");
  std::string name;
  while (search && search->Next(&name) && *looked < kEntriesLooked) {
    if (name == "." || name == "..") continue;
    ++*looked;
    std::string path = dir;
    path += '\\';
    path += name;
    FilePrimitives& files = run.platform.Files();
    if (!files.IsLink(files.SystemPath(path)) &&
        run.platform.KindOf(path) == EntryKind::kDirectory) {
      if (depth < 32) FindLeft(run, path, depth + 1, looked);
      continue;
    }
    if (run.left.size() < kFilesNamed) run.left.push_back(path);
    ++run.left_count;
  }
}

// Everything the tools brought, as the note names it, and what install
// wrote: each removed while it is as it was put there. What the user made
// or changed stays, and so does the note while anything of the tools is
// left, so that a rerun finds it.
bool RemoveTools(Run& run) {
  Platform& platform = run.platform;
  if (platform.KindOf(run.targets.full_dir) != EntryKind::kDirectory) return true;
  run.there = true;
  run.console.WriteLine("Removing pendrake from " + run.targets.InstallDir + "...");
  if (!run.record.Begin(run.targets.full_dir, run.targets.Placed())) {
    run.console.WriteLine("Unable to remove the tools from " + run.targets.InstallDir +
                          ": the install there is not one this program can take apart");
    run.all_removed = false;
    return true;
  }
  const std::string& note_path = run.targets.note;
  const InstalledNote note = ReadInstalledNote(platform, note_path);
  bool unlisted = note.state != InstalledNote::State::kRead;
  for (const InstalledArchive& archive : note.archives) {
    if (archive.members.empty()) unlisted = true;
    const LeftFiles left = RemoveLeftFiles(platform, run.targets.full_dir, archive, {});
    for (const std::string& path : left.unremoved) {
      run.console.WriteLine("Unable to remove " + path);
      run.all_removed = false;
    }
  }
  // setenv.bat is install's while it holds the one line install writes.
  const std::string& script = run.targets.script;
  RemoveWritten(run, script, [&] {
    const std::optional<std::string> text = EnvironmentScriptText(platform, run.targets.full_dir);
    return text && platform.ReadSmallFile(script, text->size()) == text;
  });
  // A copy is install's while it is the distribution's file as copied: its
  // size and last-write time.
  for (std::size_t i = 0; i < kInstallFileCount; ++i) {
    const std::string& copy = run.targets.copies[i];
    RemoveWritten(run, copy, [&] {
      const std::optional<FileStamp> copied = platform.EntryStamp(copy);
      const std::optional<FileStamp> shipped =
          platform.EntryStamp(run.ProgramDir + kInstallFiles[i]);
      return copied && shipped && SameStamp(*copied, *shipped);
    });
  }
  RemoveDirectories(run, note.archives);
  // The archives' marks come off a distribution that keeps them, so that a
  // later install finds the archives again.
  // On disk before the note that names them goes: a power cut must not
  // leave a distribution with its archives marked and no note.
  // While anything is left, the note stays and so do the marks, which
  // agree with it.
  FilePrimitives& files = platform.Files();
  for (const InstalledArchive& archive : note.archives) {
    const std::string name = run.ProgramDir + archive.name;
    // Never over an entry of that name: the rename does not replace.
    if (run.all_removed && platform.MoveFile(name + ".installed", name)) {
      files.SyncDirectory(files.SystemPath(name));
    }
  }
  run.record.End();
  if (run.all_removed && note.state != InstalledNote::State::kForeign &&
      note.state != InstalledNote::State::kMissing) {
    platform.RemoveFile(note_path);
  }
  if (unlisted && note.state != InstalledNote::State::kMissing) {
    run.console.WriteLine(
        "Without the release kit's list the files the archives brought cannot "
        "be told from yours: they are left in " +
        MemberPath(run.targets.full_dir, "pendrake") + ".");
  }
  platform.RemoveEmptyDirectory(run.targets.full_dir);
  std::size_t looked = 0;
  if (platform.KindOf(run.targets.full_dir) == EntryKind::kDirectory)
    FindLeft(run, run.targets.full_dir, 0, &looked);
  for (const std::string& path : run.left) run.console.WriteLine("Kept " + path);
  if (run.left_count > run.left.size()) {
    run.console.WriteLine("... and " + std::to_string(run.left_count - run.left.size()) + " more");
  }
  return true;
}

// The user's settings tree as it was before pendrake was installed for
// them; every user of the machine in turn, also once the files are gone.
bool PutSettings(Run& run) {
  const SettingsOutcome outcome = PutSettingsBack(run.platform, run.targets.full_dir);
  switch (outcome.how) {
    case SettingsBack::kPutBack:
      run.console.WriteLine(
          "Your registry entries are back as they were before pendrake was "
          "installed.");
      run.settings_done = true;
      break;
    case SettingsBack::kAsBefore:
      run.settings_done = true;
      break;
    case SettingsBack::kChanged:
      run.console.WriteLine(std::string("Your registry entries under HKEY_CURRENT_USER\\") +
                            kSettingsTreePath +
                            " changed since pendrake was installed: they stay as they are.");
      run.settings_done = true;
      break;
    case SettingsBack::kUnreadable:
      run.console.WriteLine("Unable to put back your registry entries (" + outcome.unreadable +
                            "): they stay as they are.");
      break;
  }
  return true;
}

bool ReportEnd(Run& run) {
  if (!run.all_removed || !run.settings_done) {
    run.console.WriteLine("Remove Incomplete: run remove again once no program runs from " +
                          run.targets.InstallDir + ".");
    run.status = kStatusIncomplete;
    return false;
  }
  if (run.left_count > 0) {
    run.console.WriteLine("pendrake is removed from " + run.targets.InstallDir + "; " +
                          std::to_string(run.left_count) +
                          (run.left_count == 1 ? " file" : " files") + " of yours " +
                          (run.left_count == 1 ? "is" : "are") + " left there.");
  } else {
    run.console.WriteLine("pendrake is removed from " + run.targets.InstallDir + ".");
  }
  run.status = kStatusDone;
  return true;
}

constexpr Step kSteps[] = {
    ShowTitle,         // REMOVE - pendrake for Win95/NT Release 4
    ReadInstallDir,    // Usage: (unless one directory is named)
    CheckInstallDir,   // Unable to remove from DIR: name the directory plainly...
    WaitForOtherRuns,  // Waiting for another install to finish...
    RemoveTools,       // Removing pendrake from DIR...
    PutSettings,       // Your registry entries are back as they were...
    ReportEnd,         // pendrake is removed from DIR.
};

int RemoveSequence(Console& console, Platform& platform) {
  Run run(console, platform);
  for (const Step step : kSteps) {
    if (!step(run)) break;
  }
  return run.status;
}

}  // namespace

int RunRemove(Platform& platform) {
  return RunReportingFailures(platform, "remove", RemoveSequence);
}

}  // namespace pendrake
