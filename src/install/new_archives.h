// Which of the distribution's archives a run installs: those that are not
// installed whole into the install directory already.
#ifndef PENDRAKE_INSTALL_NEW_ARCHIVES_H_
#define PENDRAKE_INSTALL_NEW_ARCHIVES_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "archives/find_archives.h"
#include "platform/platform.h"
#include "setup/installed_archives.h"

namespace pendrake {

/// The archives a run is to install, and what it knows of them.
struct NewArchives {
  /// The new or replaced archives, at most MaxArchives, in search order.
  ArchiveList List;
  /// The size and time of each listed archive, by its index in `List`;
  /// nothing where they could not be read.
  std::array<std::optional<FileStamp>, MaxArchives> Stamps;
  /// Whether more new archives are left than one run takes.
  bool More = false;
  /// Where the install directory's note is, and what it held.
  std::string NotePath;
  InstalledNote Note;
};

/// Finds the archives beside the program (`program_dir`, ending in a path
/// delimiter) that the note in `install_dir` (its full form) does not name
/// with their present size and time. Reads only: nothing is changed.
NewArchives FindNewArchives(Platform& platform, const std::string& program_dir,
                            const std::string& install_dir);

}  // namespace pendrake

#endif  // PENDRAKE_INSTALL_NEW_ARCHIVES_H_
