// The operating-system services the installer uses, as one narrow interface.
//
// Everything above src/platform/ reaches the machine only through this class,
// so the install logic never includes an OS header and runs unchanged over the
// Win32 backend (the product), the POSIX backend and the tests' fake. The
// operations are shaped after the Windows calls they stand for: texts are
// 8-bit strings passed byte for byte, paths may use "\" as separator, and
// results that the installer ignores are still reported, so that a backend
// never has to decide what matters to its caller.
//
// Each kind of answer reports failure in one shape:
// - An action answers whether it was done (bool). One with more outcomes
//   than done and not done has its own enum (PlaceResult); one whose
//   failure nobody could act on answers nothing (ReadConsoleLine,
//   RunRecord::End).
// - A registry read answers a KeyRead, which tells a key that is not there
//   from one that could not be read, and fills its answer when read.
// - A path answers empty when there is none: an existing path is never
//   empty (ProgramFilePath, FullPath, ShortPath).
// - Any other answer that may be missing, and whose empty or zero form is a
//   real answer, is an std::optional (ToOemText, FindEntry, EntryDate,
//   EntryStamp, ReadSmallFile, OpenedFileDate).
// - An open search is a std::unique_ptr, null when nothing matched. The
//   registry object is always made; its operations fail when the registry
//   cannot be used.
// - Putting a file in place, by its bytes or as a copy, answers a
//   PlaceResult (file_placement.h), which tells a read-only file kept and a
//   file in use from any other failure.
// - A child process answers a ProcessResult, which tells "could not start"
//   from "started and failed".
//
// A backend gives primitives only: the virtual operations here and the file
// primitives (FilePrimitives, file_placement.h), and states as values what
// is a fact rather than an operation (the registry's name, the system's
// path rules, its file primitives). What is built from them, putting a file
// in place whole, copying, renaming without replacing, the kind of an
// entry, the dates and stamp of a directory entry, reading a small file and
// the run's record, is written once above them: the operations of Platform
// in platform.cc, putting a file in place and the record in
// file_placement.cc.
#ifndef PENDRAKE_PLATFORM_PLATFORM_H_
#define PENDRAKE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_placement.h"
#include "platform/paths.h"
#include "platform/registry_value.h"

namespace pendrake {

/// An open directory search; destroying it ends the search (FindClose).
class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  /// Moves to the next matching entry, the first one at the first call, and
  /// stores its bare name. False when no entry is left or the search fails;
  /// the search is over then.
  virtual bool Next(std::string* name) = 0;
};

/// How a child process ended, telling "could not start" apart from "started
/// and failed".
struct ProcessResult {
  bool started = false;
  /// The child's exit status; meaningful only when `started`.
  std::uint32_t exit_status = 0;
};

/// How reading a registry key ended.
enum class KeyRead {
  kRead,
  /// There is no such key.
  kMissing,
  /// The key is there but could not be read whole.
  kFailed,
};

/// The current user's registry (HKEY_CURRENT_USER) with at most one current
/// key; destroying it closes that key. Key paths are relative to the root,
/// components separated by "\".
class Registry {
 public:
  /// `store_name` is where the registry is kept, as a message names it.
  explicit Registry(std::string store_name = "HKEY_CURRENT_USER")
      : store_name_(std::move(store_name)) {}
  virtual ~Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  /// The names of the key's subkeys, in the registry's order (RegEnumKeyExA).
  /// A registry link (Windows NT) among them is left out: it is no key of
  /// the tree, and what it names lies elsewhere. A name without an exact
  /// form in the ANSI code page reads as kFailed. The current key stays.
  virtual KeyRead ListSubkeys(const std::string& path, std::vector<std::string>* names) = 0;
  /// The key's values in the registry's order, with their types and bytes as
  /// stored (RegEnumValueA), a REG_SZ without its closing NUL; the default
  /// value has the empty name. Texts are in the system's ANSI code page: on
  /// Windows NT, which keeps them in Unicode, a key whose value name or
  /// text has no exact form there (a Greek letter under code page 1252)
  /// reads as kFailed, never as a look-alike or "?". The current key stays.
  virtual KeyRead ListValues(const std::string& path, std::vector<RegistryValue>* values) = 0;
  /// Deletes the key with every key below it, at any depth; a key that cannot
  /// be deleted is left with what is below it. Returns whether the key itself
  /// was deleted.
  virtual bool DeleteTree(const std::string& path) = 0;
  /// Creates the key, with any missing keys above it, or opens it, and makes
  /// it the current key. On failure the current key stays as it was.
  virtual bool CreateKey(const std::string& path) = 0;
  /// Sets a value, its type and bytes as given (a REG_SZ without its
  /// closing NUL, which the registry adds), on the current key
  /// (RegSetValueExA); false without a current key.
  virtual bool WriteValue(const RegistryValue& value) = 0;
  /// Sets a REG_DWORD value on the current key; false without a current key.
  bool WriteInteger(const std::string& name, std::uint32_t value);
  /// Sets a REG_SZ value on the current key; false without a current key.
  bool WriteString(const std::string& name, const std::string& text);
  /// Whose registry this is, so that what is kept of it can be named after
  /// it: the computer's name, then the user's. On Windows NT the user is
  /// named by their security identifier ("S-1-5-21-..."), which no other
  /// account shares; on Windows 9x by the logon name, which with user
  /// profiles has a registry of its own. Empty where the system keeps one
  /// registry for everyone (Windows 9x with nobody logged on).
  virtual std::vector<std::string> Owner() = 0;
  /// The existing directory where copies of this registry are kept: one
  /// that only its user may write where the system has file security (the
  /// user's profile directory on Windows NT, the store's own directory on
  /// POSIX), and the Windows directory on Windows 9x, which has none. Empty
  /// when there is none.
  virtual std::string CopiesDir() = 0;
  /// Puts every change made so far on disk before it returns (RegFlushKey),
  /// so that a power cut after the next step loses none of them; false when
  /// the system reports that it could not.
  virtual bool Flush() = 0;
  /// Where the registry is kept, as a message names it: HKEY_CURRENT_USER,
  /// or the POSIX store's file.
  const std::string& StoreName() const { return store_name_; }

 private:
  const std::string store_name_;
};

/// What tells one version of a file from another, as a directory search
/// gives it: its size, and its last-write time as the file system keeps it
/// (in 100-nanosecond steps since 1601, UTC, so that no change of the
/// clock's time zone or daylight saving time moves it).
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t written = 0;
  bool operator==(const FileStamp& other) const {
    return size == other.size && written == other.written;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

/// A file's directory entry, as a search of that one entry gives it
/// (FindFirstFileA).
struct FoundEntry {
  FileStamp stamp;
  /// Its last-write time in local time as a DOS date-time (as the file
  /// dates of Platform are); nothing when a DOS date cannot hold it.
  std::optional<std::uint32_t> date;
};

/// What stands at a path.
enum class EntryKind { kMissing, kFile, kDirectory };

/// How a try at the run lock ended.
enum class RunLock {
  kTaken,
  /// Another run holds it.
  kBusy,
  /// The system could not make the lock; the run goes on without it.
  kFailed,
};

/// A moment as a calendar gives it, in UTC (SYSTEMTIME).
struct UtcTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// How an append to a shared file ended.
enum class SharedAppend {
  kAppended,
  /// Others held the file for the whole wait.
  kBusy,
  /// What is there is not a file to append to (a directory, a device), or
  /// the bytes already there are not ones to append after.
  kRefused,
  /// The file could not be opened, read or written.
  kFailed,
};

/// What to append to a shared file, given the first bytes it holds (at
/// most kSharedHeadBytes; none when it is empty) and whether it ends a line
/// (or is empty); nothing to append nothing.
using ComposeAppend =
    std::function<std::optional<std::string>(const std::string& head, bool at_line_start)>;
inline constexpr std::size_t kSharedHeadBytes = 256;

class Platform {
 public:
  /// `files` are the backend's file primitives, which go with the platform.
  explicit Platform(std::unique_ptr<FilePrimitives> files) : files_(std::move(files)) {}
  virtual ~Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Process start-up and console.

  /// The whole command line as one text (GetCommandLineA).
  virtual std::string CommandLine() = 0;
  /// The full path of the running program file (GetModuleFileNameA); empty
  /// when it cannot be found.
  virtual std::string ProgramFilePath() = 0;
  /// Whether standard output is a character device (GetFileType).
  virtual bool StdoutIsConsole() = 0;
  /// Writes bytes to standard output as they are; false when it could not.
  virtual bool WriteStdout(const std::string& bytes) = 0;
  /// Reads one line of standard input and discards it. Returns at the line's
  /// end, at Ctrl-Z, at the end of input and when reading fails.
  virtual void ReadConsoleLine() = 0;
  /// The position of a code address inside the program's image, as the
  /// failure report shows it.
  virtual std::uint32_t CodeOffset(const void* code_address) = 0;
  /// Ends the process at once with `status`, once a failure report is
  /// written: the names the run gave last are put on disk first, and
  /// nothing else runs. Never returns.
  [[noreturn]] virtual void EndProcess(int status) = 0;
  /// The bytes that begin a two-byte character in the system's ANSI code
  /// page (IsDBCSLeadByteEx), by which paths are read character by
  /// character; none on systems without code pages. The backend states
  /// them once, with the rules of its paths (SystemPaths).
  LeadBytes AnsiLeadBytes() { return files_->Lead(); }

  // Files and directories.

  /// Creates one directory (CreateDirectoryA); false when it could not.
  virtual bool CreateDirectory(const std::string& path) = 0;
  /// Whether `path` lies where many machines read it or nothing may be
  /// written (GetDriveTypeA): a network drive, a UNC path, a CD-ROM. The
  /// distribution there is left exactly as it is.
  virtual bool OnSharedDrive(const std::string& path) = 0;
  /// Takes the lock by which one installer run at a time changes this
  /// machine (a named mutex; on POSIX an flock beside the registry store).
  /// It is held until the platform goes, and the system lets go of a killed
  /// run's. When another run holds it, waits until that run has ended, at
  /// most `wait_milliseconds` (0: not at all), and answers kBusy when it
  /// has not.
  virtual RunLock TakeRunLock(std::uint32_t wait_milliseconds) = 0;
  /// Starts a directory search for `pattern`, a directory followed by a
  /// wildcard name (FindFirstFileA). Null when nothing matches or the
  /// directory cannot be read; otherwise the search, whose Next gives every
  /// matching entry from the first.
  virtual std::unique_ptr<DirectorySearch> FindFirstFile(const std::string& pattern) = 0;
  /// The full form of a path, resolved against the current directory
  /// (GetFullPathNameA); empty when it cannot be formed.
  virtual std::string FullPath(const std::string& path) = 0;
  /// `text`, in the system's ANSI code page, in the console's (OEM) code
  /// page, the one batch files are read in; nothing when a character has no
  /// exact form there. Systems without code pages return the bytes as they
  /// are.
  virtual std::optional<std::string> ToOemText(const std::string& text) = 0;
  /// The short 8.3 form of an existing path (GetShortPathNameA); empty when
  /// there is none.
  virtual std::string ShortPath(const std::string& path) = 0;
  /// Whether `a` and `b` name one existing directory, however each is
  /// spelled: letter case, short 8.3 names, a trailing separator, links.
  virtual bool SameDirectory(const std::string& a, const std::string& b) = 0;

  // File dates are last-write times in local time as DOS date-times: the date
  // word in the high 16 bits, the time word in the low, so that later dates
  // are larger numbers. Only 1980 to 2107 can be held, in 2-second steps.

  /// The directory entry of the file `path` as a directory search of that
  /// one entry finds it (FindFirstFileA): also a file that a running
  /// program holds open. Nothing when there is no such file or it is a
  /// directory.
  virtual std::optional<FoundEntry> FindEntry(const std::string& path) = 0;
  /// The date of the file `path` as FindEntry finds it; nothing when there
  /// is no such file or its date cannot be held.
  std::optional<std::uint32_t> EntryDate(const std::string& path);
  /// The size and last-write time of the file `path` as FindEntry finds it.
  std::optional<FileStamp> EntryStamp(const std::string& path);
  /// The whole file `path`, when it is a file of at most `limit` bytes;
  /// nothing when there is no such file, it cannot be read whole, or it is
  /// larger, which is never read (ReadWhole).
  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit);
  /// The date of the existing file `path`, opened for reading (CreateFileA,
  /// GetFileTime); nothing when it cannot be opened or dated.
  virtual std::optional<std::uint32_t> OpenedFileDate(const std::string& path) = 0;

  // Putting files in place (file_placement.h).

  /// The backend's file primitives. Every file the run puts in place goes
  /// through them, by the operations below, which are written once for
  /// every backend.
  FilePrimitives& Files() { return *files_; }

  /// What stands at `path` (GetFileAttributesA): nothing, a file or a
  /// directory. A path that cannot be read, and an entry that is neither (a
  /// device), counts as nothing.
  EntryKind KindOf(const std::string& path);
  /// Renames a file or a directory, never replacing an existing entry
  /// (MoveFileA). The names go to the system as they are: an archive's bare
  /// name may hold a "\" that POSIX takes for part of the name.
  bool MoveFile(const std::string& from, const std::string& to);
  /// Whether every part of `path` after the directory `dir` (a prefix of
  /// it, the rest in ASCII) is a plain name, no link among them, so that
  /// what is done there stays below `dir`.
  bool PlainBelow(const std::string& dir, const std::string& path);
  /// Removes the file `path` (DeleteFileA), read-only or not; true when the
  /// name is free afterwards. A file a running program holds stays.
  bool RemoveFile(const std::string& path);
  /// Removes the directory `path` when it is empty (RemoveDirectoryA); a
  /// link to a directory stays.
  bool RemoveEmptyDirectory(const std::string& path);
  /// Puts a file holding exactly `bytes` at `path`, whole or not at all
  /// (PutInPlace): the bytes go into a new file beside it, which is put on
  /// disk and then takes the name, so that a failure (a full disk) or a
  /// power cut leaves an earlier file as it was. A link at that name is
  /// replaced itself, never written through. A read-only file at the name is
  /// kept (kKeptReadOnly); a directory there, a missing directory or a path
  /// beyond the system's limit fail, changing nothing, as does with kFail an
  /// existing entry at the name.
  PlaceResult PutBytesInPlace(const std::string& path, const std::string& bytes,
                              IfExists if_exists);
  /// Copies a file with its contents and last-write time (CopyFileA), put in
  /// place as PutBytesInPlace puts a file. The copy is never read-only, even
  /// from a read-only source such as a CD-ROM, so that a later run can
  /// replace it. A destination that a running program holds (a DLL it has
  /// loaded, a file open without delete sharing) answers kInUse, and stays
  /// as it was.
  PlaceResult CopyFile(const std::string& source, const std::string& destination,
                       IfExists if_exists);
  /// Makes a new file holding exactly `bytes` at `path`, where nothing
  /// stands, and puts it on disk: never over an entry, and outside the
  /// run's record, for a file kept where only its user writes (a copy of
  /// their registry). Where the system makes unnamed files, the name
  /// appears only once the file is whole; elsewhere a stop while it is
  /// written leaves it short, so its maker reads it back before relying on
  /// it. A file that could not be written whole is removed. False when
  /// anything stands at the name or it cannot be made.
  bool WriteNewFile(const std::string& path, const std::string& bytes);
  /// The run's record, in which every file put in place is noted before it
  /// is made; it records only while a RunRecord has begun it.
  PlacementRecord& Record();

  // The run's line in a shared log.

  /// The time now, in UTC (GetSystemTime).
  virtual UtcTime NowUtc() = 0;
  /// The value of the environment variable `name`
  /// (GetEnvironmentVariableA); nothing when it is not set.
  virtual std::optional<std::string> EnvironmentValue(const std::string& name) = 0;
  /// The computer's name (GetComputerNameA); empty when the system gives
  /// none.
  virtual std::string ComputerName() = 0;
  /// The name the user logged on with (GetUserNameA); empty when nobody
  /// logged on.
  virtual std::string UserName() = 0;
  /// Appends to the file `path`, made when missing, that other processes,
  /// also on other machines over a network, append to as well: each append
  /// holds a byte-range lock that all of them take (LockFile; on POSIX an
  /// fcntl lock on the same byte, which Wine takes too), waiting for it at
  /// most `wait_milliseconds`, so that no two appends mix or overwrite each
  /// other. Under the lock `compose` says what to append after what the
  /// file holds; the bytes go in one write at the end and on disk before
  /// the lock goes.
  virtual SharedAppend AppendShared(const std::string& path, std::uint32_t wait_milliseconds,
                                    const ComposeAppend& compose) = 0;

  // Registry.

  /// A registry object for the current user's registry, with no key open.
  virtual std::unique_ptr<Registry> OpenRegistry() = 0;

  // Processes.

  /// Starts `application` with `command_line` (CreateProcessA) and waits for
  /// it to end. An application name without a directory is looked up in the
  /// current directory only, never along the search path.
  virtual ProcessResult RunAndWait(const std::string& application,
                                   const std::string& command_line) = 0;

 private:
  friend class RunRecord;

  const std::unique_ptr<FilePrimitives> files_;
  std::unique_ptr<PlacementRecord> record_;
};

/// The run's record of what it makes beside its targets (PlacementRecord),
/// as one object with a beginning and an end: begun once, in the install
/// directory, and ended once, by End or, when a failure ends the run first,
/// as it goes. Before it begins, files are put in place without a record.
class RunRecord {
 public:
  explicit RunRecord(Platform& platform) : platform_(platform) {}
  ~RunRecord() { End(); }
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

  /// Begins the record in the directory `dir`, for a run that puts files in
  /// place at `targets` (by PutBytesInPlace and CopyFile, spelled as it
  /// passes them there). What is the user's own (the POSIX registry store,
  /// the copies of a user's tree) is never recorded here, so that a user
  /// needs no rights to `dir`. Only the names beside those can be recorded, and only they are
  /// tidied: what a killed run recorded of them is tidied first, and nothing
  /// else is ever touched. False, changing nothing, when a file of the
  /// record's name is not this program's record.
  bool Begin(const std::string& dir, const std::vector<std::string>& targets);
  /// Ends the record: it goes once nothing it names is left. Only the first
  /// call after Begin does anything.
  void End();

 private:
  Platform& platform_;
  bool begun_ = false;
};

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_PLATFORM_H_
