// An in-memory platform for the install logic's tests. It models a Windows
// machine as strictly as the backends behave: one tree of entries (drives,
// directories and files with their contents, dates and read-only flag), a
// current directory, the current user's registry and programs that can be
// started. It records every call, fails or raises at the calls a test names,
// and reports misuse (a call the real services would not take) as a test
// failure.
#ifndef PENDRAKE_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define PENDRAKE_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_placement.h"
#include "platform/platform.h"
#include "platform/regedit4.h"

namespace pendrake {

/// The platform operations, as the fake records and fails them.
enum class Op {
  kCommandLine,
  kProgramFilePath,
  kStdoutIsConsole,
  kReadConsoleLine,
  kOnSharedDrive,
  kTakeRunLock,
  kCreateDirectory,
  kFindFirstFile,
  kFindNextFile,
  kFindClose,
  kFullPath,
  kToOemText,
  kShortPath,
  kSameDirectory,
  kFindEntry,
  kOpenedFileDate,
  // The file primitives (FilePrimitives), through which every file is put
  // in place, copied, renamed, looked at and read.
  kInspect,
  kWriteNew,
  kCopyNew,
  kRename,
  kRemoveFile,
  kRemoveDirectory,
  kAppendDurably,
  kReadWhole,
  kReadPieces,
  kRegOpen,
  kRegListSubkeys,
  kRegListValues,
  kRegDeleteTree,
  kRegCreateKey,
  kRegWriteInteger,
  kRegWriteString,
  kRegFlush,
  kRegClose,
  kRunAndWait,
  kAppendShared,
};

/// The operation's name as the call log shows it.
const char* OpName(Op op);

/// One call as the fake received it.
struct Call {
  Op op;
  /// Its arguments as text, for the log; empty when it takes none.
  std::string arguments;
};

/// "Name arguments", as in the call log.
std::string ToString(const Call& call);

/// One entry of the fake's file system.
/// What the fake's EndProcess throws: the test goes on where it started the
/// run, with the status the process would have ended with.
struct ProcessEnded {
  int status;
};

/// What a failure raised outside a run throws in the tests, where the
/// program would end.
struct FailureRaised {
  std::string class_name;
  std::string message;
};

/// RunInstall, or the status a failure ended its process with.
int RunToItsEnd(Platform& platform);

struct FakeEntry {
  std::string path;  // full path, spelled as it was created
  bool directory = false;
  std::string contents;
  bool read_only = false;
  /// The last-write time as a DOS date-time; nothing for a date a DOS date
  /// cannot hold (before 1980).
  std::optional<std::uint32_t> date;
  /// Held by a running program (a loaded DLL): never replaced.
  bool in_use = false;
  /// When the entry was made, counted up from the fake's start.
  std::uint64_t made = 0;
};

class FakePlatform : public Platform {
 public:
  static constexpr std::uint32_t kCodeOffset = 0x0040A1B2;
  /// A DOS date-time (the fake's clock, taken as UTC) as a directory entry
  /// gives a last-write time: 100-nanosecond steps since 1601.
  static std::uint64_t WriteTimeOf(std::uint32_t date);
  /// The contents that make a file the probe program: started, it writes the
  /// arguments it got to probe-args.txt in the current directory, one a line,
  /// and exits with the status its first argument names (0 without one).
  static constexpr const char* kProbeProgram = "[probe program]";
  /// The date every file gets that is written without one.
  static constexpr std::uint32_t kNow = (46u << 9 | 6u << 5 | 1u) << 16 | (12u << 11);

  /// A machine with a C: drive, the distribution directory C:\DIST, the
  /// current directory, and the user's profile directory C:\PROFILE.
  FakePlatform();
  ~FakePlatform() override;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // What the machine looks like.
  std::string command_line = "install C:\\TOOLS";
  std::string program_file_path = "C:\\DIST\\install.exe";
  bool is_console = false;
  /// Whether the directory search also matches names through a short 8.3
  /// alias, as Windows volumes with short names do: "a.bz2x" (alias A~1.BZ2)
  /// then matches "*.bz2".
  bool short_name_aliases = false;
  /// Whether the directory search lists entries in the order they were made,
  /// as FAT volumes do, instead of sorted as NTFS (and Wine) lists them.
  bool search_in_making_order = false;
  /// How a started program that is not the probe ends; by default it exits
  /// with 0.
  std::function<ProcessResult(const std::string& application, const std::string& command_line)>
      run = [](const std::string&, const std::string&) {
        return ProcessResult{true, 0};
      };

  /// Sets the current directory, which must exist.
  void SetCurrentDirectory(const std::string& path);
  const std::string& current_directory() const { return current_directory_; }
  /// Adds a drive's root, such as "N:".
  void AddDrive(const std::string& drive);
  /// Adds a directory; its parent must exist.
  void AddDirectory(const std::string& path);
  /// Adds or replaces a file; its parent must exist.
  void AddFile(const std::string& path, const std::string& contents = "",
               std::optional<std::uint32_t> date = kNow);
  /// Adds the files a run takes from the current directory besides the
  /// archives (tar.exe, bzip2.exe, install.exe, cygwinb19.dll), each holding
  /// its own name, to the existing directory `dir`.
  void AddInstallFiles(const std::string& dir = "C:\\DIST");
  /// Removes an existing file.
  void Remove(const std::string& path);
  /// Marks an existing entry read-only.
  void SetReadOnly(const std::string& path);
  /// Makes the file as one a running program holds.
  void SetInUse(const std::string& path);
  /// Gives an existing entry a last-write time (nothing: before 1980).
  void SetDate(const std::string& path, std::optional<std::uint32_t> date);
  /// The entry a path names, resolved as the platform resolves it; null when
  /// there is none.
  const FakeEntry* Find(const std::string& path) const;
  /// The contents of the file a path names; nothing for a directory or no
  /// entry.
  std::optional<std::string> FileContents(const std::string& path) const;
  /// Every entry's full path, in search order below each directory.
  std::vector<std::string> Entries() const;

  /// The short 8.3 forms of paths that have one, by the path as given.
  std::map<std::string, std::string> short_paths;
  /// The console code page the fake converts to: code page 437's forms of
  /// the few ANSI (1252) letters the tests use (e, u, a, o with accents, ss,
  /// A and O with umlaut); every other byte above 127 has none.
  static std::optional<std::string> Oem437(const std::string& ansi);

  /// The ANSI code page's lead bytes: none (code page 1252) unless a test
  /// sets them, such as Cp932LeadBytes() for Japanese Windows.
  LeadBytes lead_bytes;
  static LeadBytes Cp932LeadBytes();
  /// The longest full path, with its terminating NUL, that the ANSI calls
  /// take (MAX_PATH); files are written only below it.
  static constexpr std::size_t kMaxPath = 260;

  /// Drives (as "D:") or UNC shares (as "\\SERVER\SHARE") that many
  /// machines read or that are read-only: network drives and CD-ROMs.
  std::set<std::string> shared_drives;
  /// Whether another run holds the run lock: a try without waiting answers
  /// kBusy, and a wait takes it once that run has ended.
  bool run_lock_busy = false;
  /// Whether that run never ends (it hangs): a wait, however long, answers
  /// kBusy too.
  bool run_lock_hung = false;
  /// Whether this run holds the run lock.
  bool run_lock_held = false;
  /// Windows 95, 98 and ME: a file cannot be replaced in one step, and the
  /// old one is set aside first.
  bool replace_in_one_step = true;
  /// Linux: a file that nothing has the name of is made unnamed and given
  /// the name once whole (WriteWholeFrom, CopyWhole); Windows cannot.
  bool makes_unnamed_files = false;
  /// Renames that fail, by what they do (from, to): a full disk, a network
  /// that went away.
  std::function<bool(const std::string& from, const std::string& to)> refuse_rename =
      [](const std::string&, const std::string&) { return false; };

  /// The clock, in UTC; the environment; who runs the program.
  UtcTime now_utc{2026, 12, 14, 9, 5, 7};
  std::map<std::string, std::string> environment;
  std::string computer_name = "PC1";
  std::string user_name = "ann";
  /// Shared files whose append lock another machine holds for longer than
  /// any wait: an append to one answers kBusy.
  std::set<std::string> held_shared_files;

  /// Key creation at or below this registry key is refused, as an access
  /// check refuses it on Windows.
  std::set<std::string> refused_keys;

  // Faults to inject, by operation: `nth` counts that operation's calls from
  // 1, and 0 means every call.
  void Fail(Op op, int nth = 0);
  /// The named call raises a Failure of this class and message.
  void RaiseAt(Op op, int nth, std::string class_name, std::string message);

  // What happened.
  /// Every call, in order.
  std::vector<Call> calls;
  /// The calls as text ("FindFirstFile C:\DIST\*.bz2"), in order.
  std::vector<std::string> CallLog() const;
  /// How many calls of the operation were made.
  int CallCount(Op op) const;
  /// Each write to standard output, as it was made.
  std::vector<std::string> stdout_writes;
  /// What standard output had received when standard input was read.
  std::string stdout_at_read;
  /// The current user's registry as the registry objects left it.
  RegistryTree registry;
  /// Whose registry it is (Registry::Owner); none by default, as on
  /// Windows 9x with nobody logged on.
  std::vector<std::string> registry_owner;
  /// Where copies of the registry are kept (Registry::CopiesDir): the
  /// user's profile directory, which the fake makes; empty for none.
  std::string registry_copies_dir = "C:\\PROFILE";
  /// All bytes written to standard output.
  std::string Transcript() const;
  /// Makes the fake the machine of a later run: its files and registry stay,
  /// what happened (calls, output, the run lock's hold) starts afresh.
  void NextRun();

  std::string CommandLine() override;
  std::string ProgramFilePath() override;
  bool StdoutIsConsole() override;
  bool WriteStdout(const std::string& bytes) override;
  void ReadConsoleLine() override;
  std::uint32_t CodeOffset(const void* code_address) override;
  /// Throws ProcessEnded: the test goes on where it called the run.
  [[noreturn]] void EndProcess(int status) override;
  bool OnSharedDrive(const std::string& path) override;
  RunLock TakeRunLock(std::uint32_t wait_milliseconds) override;
  bool CreateDirectory(const std::string& path) override;
  std::unique_ptr<DirectorySearch> FindFirstFile(const std::string& pattern) override;
  std::string FullPath(const std::string& path) override;
  std::optional<std::string> ToOemText(const std::string& text) override;
  std::string ShortPath(const std::string& path) override;
  std::optional<FoundEntry> FindEntry(const std::string& path) override;
  std::optional<std::uint32_t> OpenedFileDate(const std::string& path) override;
  bool SameDirectory(const std::string& a, const std::string& b) override;
  UtcTime NowUtc() override;
  std::optional<std::string> EnvironmentValue(const std::string& name) override;
  std::string ComputerName() override;
  std::string UserName() override;
  SharedAppend AppendShared(const std::string& path, std::uint32_t wait_milliseconds,
                            const ComposeAppend& compose) override;
  std::unique_ptr<Registry> OpenRegistry() override;
  ProcessResult RunAndWait(const std::string& application,
                           const std::string& command_line) override;

  /// Records a call; raises when it is the one to raise at. Returns whether
  /// the operation is to fail. For the fake's own search, file and registry
  /// objects.
  bool Record(Op op, const std::string& arguments = "");
  /// Registry objects open now; the installer never holds two.
  int open_registries = 0;

 private:
  struct Fault {
    Op op;
    int nth;
    bool raise;
    std::string class_name;
    std::string message;
  };

  /// The full path of `path`, resolved against the current directory, with
  /// "\" separators and without "." and ".." components.
  std::string Resolve(const std::string& path) const;
  /// The entry at `path`, for a test to change; a test failure when there
  /// is none.
  FakeEntry* Lookup(const std::string& path);
  /// Whether the parent of a full path is an existing directory.
  bool ParentIsDirectory(const std::string& full) const;
  bool FitsPathLimit(const std::string& full) const;
  std::vector<const FakeEntry*> Children(const std::string& full) const;

  class FakeFiles;
  friend class FakeFiles;

  std::string current_directory_ = "C:\\DIST";
  /// Every entry by its upper-cased full path: names compare without regard
  /// to case, as on Windows.
  std::map<std::string, FakeEntry> entries_;
  std::vector<Fault> faults_;
  std::map<Op, int> call_counts_;
  std::uint64_t made_ = 0;
};

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_FAKE_PLATFORM_H_
