// Putting a whole file in the place of another: one way, for every backend.
//
// The new file is made beside its target under a name of its own, put on
// disk, and then takes the target's name, so that a failure (a full disk) or
// a power cut leaves the earlier file as it was. Where the system cannot
// replace a file in one step (Windows 95, 98 and ME), the old file is set
// aside first and removed only once the new one has the name; when the new
// one cannot take it, the old one comes back.
//
// Every name a run makes beside a target is written in the run's record, on
// disk, before the file is made, and so is what the file holds once it is
// whole; the next run tidies exactly what a killed run recorded and left,
// and nothing else. A file that merely looks like one of ours (a user's
// "tar.~pd"), or stands at a name a run recorded but has long since left, is
// never touched: the run writes beside it under another name. Runs on one
// machine take the run lock first, so that no run meets another's files;
// where the system cannot make the lock at all (no HOME on Linux, a failing
// CreateMutexA), a run goes on without it, and a second run at that moment
// could take the first one's temporaries for a killed run's.
//
// The backends give the few operations below, as their systems do them; the
// rest is here, the same for all of them.
#ifndef PENDRAKE_PLATFORM_FILE_PLACEMENT_H_
#define PENDRAKE_PLATFORM_FILE_PLACEMENT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace pendrake {

/// What stands at a path, as putting a file there sees it.
enum class PlaceEntry {
  kMissing,
  /// A file that may be replaced; a link, which is replaced itself.
  kFile,
  /// A read-only file: its owner keeps it on purpose.
  kReadOnlyFile,
  /// A directory, or a link to one.
  kDirectory,
  /// A device, a FIFO or anything else that is neither.
  kOther,
  /// Something whose kind cannot be read (access to it is refused).
  kUnreadable,
};

/// How a rename ended.
enum class RenameResult {
  kRenamed,
  kFailed,
  /// A running program holds the file that was to be renamed or replaced.
  kInUse,
  /// The system cannot replace a file in one step (Windows 9x); nothing
  /// changed.
  kCannotReplace,
};

/// How making a new file at a free name, unnamed until it is whole, ended.
enum class WholeResult {
  kMade,
  kFailed,
  /// The system or the file system makes no unnamed files; nothing was made.
  kCannot,
};

/// What putting a file in place does when an entry has the name already.
enum class IfExists {
  /// Fails, changing nothing.
  kFail,
  /// Replaces a file there, whole or not at all.
  kReplace,
};

/// How the system's file calls take a path, as a backend states it.
struct SystemPaths {
  /// Whether "/" is the system's only separator, which every "\" becomes
  /// (POSIX); otherwise a path goes to the system as it is spelled.
  bool slashes_only = false;
  /// The most characters a path may hold (MAX_PATH less its closing NUL on
  /// Windows, where some calls take longer ones and others do not); 0 for
  /// no limit.
  std::size_t most_characters = 0;
  /// The bytes that begin a two-byte character in the system's ANSI code
  /// page, by which paths are read and their characters counted: the
  /// backend's own, which it keeps for as long as it gives its primitives;
  /// none when null (systems without code pages).
  const LeadBytes* lead = nullptr;
  /// Whether names that differ only in the case of their ASCII letters name
  /// one file (Windows), so that a record's lines are compared that way.
  bool names_ignore_case = false;
};

/// The file operations a backend gives for putting files in place. They
/// take paths in the system's own form (SystemPath).
class FilePrimitives {
 public:
  explicit FilePrimitives(const SystemPaths& paths) : paths_(paths) {}
  virtual ~FilePrimitives() = default;
  FilePrimitives(const FilePrimitives&) = delete;
  FilePrimitives& operator=(const FilePrimitives&) = delete;
  /// How the system's file calls take a path, as the backend stated it.
  const SystemPaths& Paths() const { return paths_; }
  /// A path as the installer spells it ("\" between components, "/" too)
  /// in the system's own form.
  std::string SystemPath(const std::string& path) const;
  /// What stands at `path`.
  virtual PlaceEntry Inspect(const std::string& path) = 0;
  /// Whether the system's file calls take `path`, checked before anything
  /// is written, so that every system (and Wine, which takes some longer
  /// paths) fails the same way, on the target itself.
  bool FitsPathLimit(const std::string& path) const;
  /// Gives a new file's bytes, piece by piece, to `write`, so that a large
  /// file is never whole in memory.
  using Produce = std::function<void(const std::function<void(std::string_view)>& write)>;
  /// Makes the new file `path`, never over an existing entry, holding what
  /// `produce` gives, and puts it on disk. Where files have modes and
  /// owners, it takes those of the file `model` when there is one (`model`
  /// may be empty). `made`, when given, is called once the file exists,
  /// before a byte is written to it; when it answers false, the call fails.
  /// A file it made but could not fill is removed: when it fails, nothing of
  /// its making is left.
  virtual bool WriteNewFrom(const std::string& path, const Produce& produce,
                            const std::string& model, const std::function<bool()>& made) = 0;
  /// WriteNewFrom with the bytes at hand.
  bool WriteNew(const std::string& path, const std::string& bytes, const std::string& model) {
    return WriteNewFrom(
        path, [&](const std::function<void(std::string_view)>& write) { write(bytes); }, model,
        nullptr);
  }
  /// Makes the new file `path` as a copy of `source`, its contents and
  /// last-write time, never read-only, and puts it on disk; `made` as for
  /// WriteNewFrom, and nothing of a failed copy's making is left.
  virtual bool CopyNew(const std::string& source, const std::string& path,
                       const std::function<bool()>& made) = 0;
  /// WriteNewFrom and CopyNew for a `path` where nothing stands, with the
  /// file made unnamed, put on disk whole, and only then given `path`: a
  /// kill or a power cut at any moment leaves the name free, and nothing
  /// beside it. kCannot, nothing made, where the system cannot.
  /// A system without unnamed files (Windows) need not give them: the
  /// file is then made beside its target and recorded.
  virtual WholeResult WriteWholeFrom(const std::string& /*path*/, const Produce& /*produce*/,
                                     const std::string& /*model*/) {
    return WholeResult::kCannot;
  }
  virtual WholeResult CopyWhole(const std::string& /*source*/, const std::string& /*path*/) {
    return WholeResult::kCannot;
  }
  /// Renames the file or directory `from` to `to`. With kReplace, over an
  /// existing file in one step; with kFail, failing when `to` exists. The
  /// names given before are on disk first (SyncDirectory).
  virtual RenameResult Rename(const std::string& from, const std::string& to,
                              IfExists if_exists) = 0;
  /// Removes a file that this program made, read-only or not; true when the
  /// name is free afterwards. The names given before are on disk first.
  virtual bool Remove(const std::string& path) = 0;
  /// Whether `path` itself is a link (a symbolic link; on Windows a
  /// junction or any other reparse point), which what takes things away
  /// never goes through. False where nothing can be read.
  virtual bool IsLink(const std::string& path) = 0;
  /// Removes the directory `path` when it is empty; false when it holds
  /// anything, is no directory (a link to one among them) or cannot be
  /// removed.
  virtual bool RemoveEmptyDirectory(const std::string& path) = 0;
  /// The names just given in the directory holding `path` go on disk before
  /// any later name is given or taken away (Rename, WriteWholeFrom,
  /// CopyWhole, Remove), so that names reach the disk in the order they
  /// were given; where the rename itself writes them through, at once.
  virtual void SyncDirectory(const std::string& path) = 0;
  /// Appends `text` to the file `path`, made when missing, and puts it on
  /// disk.
  virtual bool AppendDurably(const std::string& path, const std::string& text) = 0;
  /// The whole file `path`; nothing when it cannot be read, is no file (a
  /// directory, a device, a pipe) or holds more than `limit` bytes, which
  /// are never read.
  virtual std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) = 0;
  /// Gives the bytes of the file `path`, piece by piece, to `consume`, so
  /// that a large file is never whole in memory; false when it is no file
  /// on disk (a directory, a device, a pipe) or cannot be read to its end.
  virtual bool ReadPieces(const std::string& path,
                          const std::function<void(std::string_view)>& consume) = 0;

  /// The lead bytes by which its paths are read (SystemPaths).
  const LeadBytes& Lead() const;
  /// Whether `a` and `b` name one file as the system compares names: byte
  /// for byte, or without regard to case (SystemPaths).
  bool SameName(const std::string& a, const std::string& b) const;

 private:
  const SystemPaths paths_;
};

/// The record of what one run makes beside its targets: temporaries and old
/// files set aside. Without Begin, nothing is recorded.
///
/// Each line names a file and says what stands there: a temporary about to
/// be made (where nothing stands but, after a kill, an empty file), made and
/// being filled, whole with a size and digest of its bytes, or removed; an
/// old file set aside, with its target and the size and digest of its
/// bytes. The last line about a name is the one that holds. So a file at a
/// recorded name counts as ours only when its bytes are what the run wrote
/// there, or a beginning of them: a temporary long since renamed, whose name
/// a user took afterwards, is left alone.
///
/// A record is read back by the next run, and anyone who can write its
/// directory could have written it: it is trusted only as far as this
/// program could have written it. A line is acted on only when it names
/// exactly one of the names beside one of the run's targets (a temporary,
/// or an old file set aside together with its own target), and only when a
/// plain file stands there that holds what the line says: a directory, a
/// read-only file and every other name are never touched. A record larger
/// than any run could write is not ours, and a run never writes one.
class PlacementRecord {
 public:
  explicit PlacementRecord(FilePrimitives& files) : files_(files) {}
  ~PlacementRecord() { Unlist(); }
  PlacementRecord(const PlacementRecord&) = delete;
  PlacementRecord& operator=(const PlacementRecord&) = delete;

  /// Ends every record begun and not yet ended: a failure ends the run at
  /// once, and what its records name is tidied as at their end.
  static void EndAll();

  /// The name of the record's file in the directory it is kept in.
  static std::string PathIn(const std::string& dir);

  /// Starts the record in the file `path`, for a run that puts files in
  /// place at `targets` (paths as the run passes them to PutInPlace). What a
  /// killed run recorded there for those targets is tidied first: its
  /// temporaries removed, an old file it set aside put back, or removed when
  /// a new one has the name. False, changing nothing, when `path` holds
  /// something that is no record of this program's.
  bool Begin(const std::string& path, const std::vector<std::string>& targets);
  /// Ends the record: what it names and is still there (a temporary that
  /// could not be removed) is tidied again, and the record goes once
  /// nothing it names is left; otherwise it stays for the next run. A run
  /// that made every file with no name beside it never wrote a record, and
  /// has none to end.
  void End();
  /// Writes, on disk, what stands at the temporary `temp` beside one of
  /// the run's targets: it is about to be made (NoteNew), has been made and
  /// is being filled (NoteMade), is whole and holds the bytes `stamp` (as
  /// StampOf gives it) describes (NoteWhole), or has been removed
  /// (NoteGone). True without a record; false, recording nothing, for a
  /// name that is none of the temporaries beside the run's targets, which
  /// is then not made, and when the record would grow past what a record of
  /// ours may hold. A line that the last line about the same name says
  /// already is not written again.
  bool NoteNew(const std::string& temp);
  bool NoteMade(const std::string& temp);
  bool NoteWhole(const std::string& temp, const std::string& stamp);
  bool NoteGone(const std::string& temp);
  /// Writes, on disk, that the file at `target`, which holds the bytes
  /// `stamp` describes, is about to be set aside at `aside`.
  bool NoteAside(const std::string& aside, const std::string& target, const std::string& stamp);
  /// The size and digest of the file at `path`, as the record holds them,
  /// read piece by piece; nothing when it cannot be read.
  static std::optional<std::string> StampOf(FilePrimitives& files, const std::string& path);
  /// Whether `target` may be put in place with no name made beside it: one
  /// of the run's targets, or any file without a record. A file the record
  /// could not name is not made at all.
  bool Places(const std::string& target) const;

 private:
  /// Whether `made` is one of the names beside a target: a temporary when
  /// `target` is empty, otherwise an old file set aside from `target`.
  bool IsOurs(const std::string& made, const std::string& target) const;
  /// Writes the line `made`, `target` and `state`, tab-separated (Note*).
  bool Write(const std::string& made, const std::string& target, const std::string& state);
  /// Whether the file at the name a whole line of a record names is ours,
  /// by what the line says stands there.
  bool HoldsWhatIsRecorded(const std::string& made, const std::string& state);
  /// Tidies what the lines `text` name; whether nothing of ours they name
  /// is left.
  bool Tidy(const std::string& text);
  /// Tidies what the record names; whether nothing of ours it names is left.
  bool TidyRecorded();
  /// Takes the record off the list of those begun (EndAll).
  void Unlist();

  /// The records begun and not yet ended, each linked to the next.
  static PlacementRecord* begun_;
  PlacementRecord* next_begun_ = nullptr;

  FilePrimitives& files_;
  std::string path_;  // empty: no record
  /// The files the run puts in place.
  std::vector<std::string> targets_;
  /// Every name and target pair the record may name for the targets: a
  /// temporary's name and a tab, or an aside name, a tab and the target it
  /// was set aside from.
  std::vector<std::string> ours_;
  /// The most a record of this program's can hold for these targets.
  std::size_t limit_ = 0;
  /// The bytes the record holds.
  std::size_t size_ = 0;
  /// The lines the record holds, in order.
  std::vector<std::string> lines_;
  /// The record ends in a line cut short, which the next line ends first.
  bool needs_break_ = false;
  /// The most a line that says a temporary is gone takes.
  std::size_t gone_room_ = 0;
  /// A record was left at the path when this one began, or this run has
  /// tried to write one: ending it tidies and removes it.
  bool kept_ = false;
};

/// How putting a file in place ended.
enum class PlaceResult {
  kPlaced,
  /// A read-only file has the name; it stays as it is.
  kKeptReadOnly,
  /// A running program holds the file at the name; it stays as it is.
  kInUse,
  kFailed,
};

/// Makes a new file at `path` for PutInPlace (WriteNewFrom or CopyNew),
/// passing `made` on.
using MakeFile = std::function<bool(const std::string& path, const std::function<bool()>& made)>;

/// Puts a new file in `target`'s place, whole or not at all. `make` makes
/// the new file at the path it is given. With
/// kReplace an existing file is replaced; with kFail, an existing entry
/// fails the call. A directory at the name, a path beyond the system's limit
/// and every failure change nothing; whatever was made beside is removed.
/// Where nothing stands at the target, `make_whole` (WriteWholeFrom or
/// CopyWhole), when given, makes it there with no name beside it; only
/// where the system cannot is it made beside, as for a replaced file.
PlaceResult PutInPlace(
    FilePrimitives& files, PlacementRecord& record, const std::string& target, IfExists if_exists,
    const MakeFile& make,
    const std::function<WholeResult(const std::string& path)>& make_whole = nullptr);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_FILE_PLACEMENT_H_
