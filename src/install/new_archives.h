// Which of the distribution's archives a run installs: those that are not
// installed whole into the install directory already.
#ifndef PENDRAKE_INSTALL_NEW_ARCHIVES_H_
#define PENDRAKE_INSTALL_NEW_ARCHIVES_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "archives/contents_list.h"
#include "archives/find_archives.h"
#include "platform/platform.h"
#include "setup/installed_archives.h"
#include "setup/placed_files.h"

namespace pendrake {

/// The archives a run is to install, and what it knows of them.
struct NewArchives {
  /// The new or replaced archives, at most MaxArchives, in search order.
  ArchiveList List;
  /// The size and time of each listed archive, by its index in `List`;
  /// nothing where they could not be read.
  std::array<std::optional<FileStamp>, MaxArchives> Stamps;
  /// Where in `Contents` the release kit's list describes each, by its
  /// index in `List`; -1 where no list names it as it is.
  std::array<int, MaxArchives> Listed{};
  /// The release kit's list beside the archives, when there is one that
  /// reads as the kit writes it.
  std::vector<ListedArchive> Contents;
  /// What the run says of the list before it lists the archives.
  std::vector<std::string> Said;
  /// Whether more new archives are left than one run takes.
  bool More = false;
  /// What the install directory's note held.
  InstalledNote Note;
};

/// Finds the archives beside the program (`program_dir`, ending in a path
/// delimiter) that the note in the install directory (`targets`) does not name
/// as they are: by the digest the release kit's list gives, where the list
/// names the archive with its present size; otherwise by its present size
/// and time. Reads only the list, the note and the directory's entries:
/// never an archive's bytes, and nothing is changed.
NewArchives FindArchives(Platform& platform, const std::string& program_dir,
                         const RunTargets& targets);

}  // namespace pendrake

#endif  // PENDRAKE_INSTALL_NEW_ARCHIVES_H_
