// The install directory's note of the archives installed whole into it, by
// which a later run, from a distribution that is never marked (a share, a
// CD-ROM), expands only what is new.
#ifndef PENDRAKE_SETUP_INSTALLED_ARCHIVES_H_
#define PENDRAKE_SETUP_INSTALLED_ARCHIVES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pendrake {

/// The note's file name in the install directory.
inline constexpr char kInstalledNoteName[] = "installed-archives.txt";
/// The largest note that is read; a larger file is none of this program's.
/// As large as the release kit's largest list, whose members it holds.
inline constexpr std::size_t kInstalledNoteLimit = std::size_t{16} << 20;

/// One archive installed whole: its bare name and the size and last-write
/// time it had, so that an archive replaced under the same name is new;
/// from the release kit's list, when one named it, the SHA-256 digest of
/// its bytes and its members' lines, as the list gives them.
struct InstalledArchive {
  std::string name;
  FileStamp stamp;
  std::string digest;
  std::vector<std::string> members;
};

/// The note as a run finds it.
struct InstalledNote {
  enum class State {
    /// Nothing has the note's name.
    kMissing,
    /// The note, as this program writes it.
    kRead,
    /// A note of this program's that is not whole (cut short, or damaged
    /// after its first line): it names nothing, and the run's own note
    /// replaces it.
    kDamaged,
    /// Something else has the name (a user's file, a directory, a file that
    /// cannot be read or is larger than any note): it names nothing, and
    /// stays.
    kForeign,
  };
  State state = State::kMissing;
  std::vector<InstalledArchive> archives;

  /// What the note says of the archive `name`: installed whole, with the
  /// size and time it had and, from the release kit's list, its digest and
  /// members; null when it names no such archive.
  const InstalledArchive* Find(const std::string& name) const;
};

/// The note's path in the directory `install_dir`, one "\" between them.
std::string InstalledNotePath(const std::string& install_dir, const LeadBytes& lead);

/// The note's text for `archives`: a fixed header, then one line for each,
/// "<size> <last-write time> <name>", each number as 16 lower-case
/// hexadecimal digits; after it, for an archive a list named, " sha256 " and
/// its digest, then " " and each member's line. Lines end in CR LF. A name
/// that a line cannot hold (empty, or holding a CR or LF) is left out.
std::string InstalledNoteText(const std::vector<InstalledArchive>& archives);

/// The archives a note's text names; false when the text is not, byte for
/// byte, one that InstalledNoteText writes (with no name twice).
bool ParseInstalledNote(const std::string& text, std::vector<InstalledArchive>* archives);

/// The note at `path`, as found.
InstalledNote ReadInstalledNote(Platform& platform, const std::string& path);

/// Puts the note at `path` in place, whole (PutBytesInPlace): what `note`
/// named, with each archive of `installed` in place of an entry of its name
/// or added (one whose name a line cannot hold is left out, and a later run
/// installs it again); a damaged note is replaced by one of `installed`
/// alone. Nothing is written over a file that is not the note (kForeign),
/// nor when `installed` is empty. False when the note could not be put in
/// place.
bool WriteInstalledNote(Platform& platform, const std::string& path, const InstalledNote& note,
                        const std::vector<InstalledArchive>& installed);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_INSTALLED_ARCHIVES_H_
