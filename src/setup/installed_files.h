// The files an installed archive brought, as the note names them, against
// what the disk holds now: whether one is gone, and, once a new version of
// the archive is in place, which files only the old one brought.
#ifndef PENDRAKE_SETUP_INSTALLED_FILES_H_
#define PENDRAKE_SETUP_INSTALLED_FILES_H_

#include <optional>
#include <string>
#include <vector>

#include "archives/contents_list.h"
#include "common/console.h"
#include "platform/platform.h"
#include "setup/installed_archives.h"

namespace pendrake {

/// A member's path on disk: the install directory `install_dir` (its full
/// form) and the member's path below it, "\" between the parts.
std::string MemberPath(const std::string& install_dir, const std::string& member_path);

/// Whether a file whose directory entry gives `stamp` is still what the
/// list says `member` was: the same size, and the same time as the file
/// system keeps it (FAT, in two-second steps, is at most a second off, and
/// an hour more after the clocks changed for daylight saving time).
bool Unchanged(const FileStamp& stamp, const ListedMember& member);

/// Whether two directory entries' stamps are one version of a file: the
/// same size, and times as Unchanged compares them (a copy on FAT of a file
/// on a CD keeps its time in two-second steps, and an hour off once the
/// clocks change).
bool SameStamp(const FileStamp& a, const FileStamp& b);

/// A file that an installed archive brought and the disk no longer holds as
/// it did.
struct GoneFile {
  /// Its path on disk.
  std::string path;
  /// Emptied (no bytes where it had some) rather than missing.
  bool emptied = false;
};

/// The first file `archive` brought into `install_dir` that is missing, or
/// that is empty where it had bytes; nothing when each is there. A file the
/// user changed (another size or time, not empty) is there, as is anything
/// that stands at its name and is no file, and anything that cannot be
/// read: none of them is put back over.
std::optional<GoneFile> FirstGoneFile(Platform& platform, const std::string& install_dir,
                                      const InstalledArchive& archive);

/// The name beside a file that keeps the user's version of it while an
/// archive puts its own back: NAME.mine, or where that is taken NAME.mine2
/// and on up to NAME.mine9.
inline constexpr char kKeptChangeSuffix[] = ".mine";
inline constexpr int kKeptChangeNames = 9;

/// Before the archive `name` is expanded over `old`, its earlier install:
/// each file of `old` that the archive brings again, as the first of
/// `brought` gives its members (the release kit's list, or where there is
/// none `old` itself), and that the user changed (another size or time
/// than `old` and every archive of `brought` give it, not emptied) is
/// renamed NAME.mine, with a line, so that the archive's version can take
/// its place and nothing the user made is lost. The rest of `brought` are
/// the other archives installed there, whose version of a shared file is
/// no change of the user's. Nothing is kept where `brought` is empty. False,
/// after a line saying why, when one cannot be renamed (every kept name is
/// taken, or a running program holds the file): the archive is then not
/// expanded.
bool KeepChangedFiles(Console& console, Platform& platform, const std::string& install_dir,
                      const std::string& name, const InstalledArchive& old,
                      const std::vector<const InstalledArchive*>& brought);

/// What removing an old version's files left.
struct LeftFiles {
  /// Files the old version brought that changed since, and stay.
  std::vector<std::string> changed;
  /// Files that could not be removed (a running program holds one).
  std::vector<std::string> unremoved;
};

/// Removes from `install_dir` each file that `old`, an archive's earlier
/// version, brought and none of `kept` brings, when it is unchanged since
/// it was installed; then each directory `old` brought that none of `kept`
/// brings and that this leaves empty. Every other entry stays as it is, and
/// everything does while an archive of `kept` has no known members (it may
/// hold any file), and at a path through a link.
LeftFiles RemoveLeftFiles(Platform& platform, const std::string& install_dir,
                          const InstalledArchive& old,
                          const std::vector<const InstalledArchive*>& kept);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_INSTALLED_FILES_H_
