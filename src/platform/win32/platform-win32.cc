// The Win32 backend: the installer's services through the ANSI Windows calls
// that Windows 95 and NT 4.0 already had.
#include <windows.h>

// windows.h maps these names to their A or W functions; the platform's own
// operations bear the plain names, and this file calls the A functions.
#undef CreateDirectory
#undef MoveFile
#undef FindFirstFile
#undef CopyFile
#undef ReplaceFile

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hex_text.h"
#include "platform/system_platform.h"
#include "platform/temporary_names.h"
#include "platform/win32/registry-win32.h"

// The program image's first byte, as the linker names it.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace pendrake {
namespace {

class Win32Search : public DirectorySearch {
 public:
  explicit Win32Search(HANDLE handle) : handle_(handle) {}
  ~Win32Search() override { FindClose(handle_); }
  Win32Search(const Win32Search&) = delete;
  Win32Search& operator=(const Win32Search&) = delete;

  bool Next(std::string* name) override {
    WIN32_FIND_DATAA entry;
    if (!FindNextFileA(handle_, &entry)) return false;
    *name = entry.cFileName;
    return true;
  }

 private:
  HANDLE handle_;
};

// Writes all bytes, going on after short writes.
bool WriteAll(HANDLE handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Whether the ANSI calls can take `path`: at most MAX_PATH - 1 characters.
// Checked before writing, so that every Windows (and Wine, which takes some
// longer paths) fails the same way, on the target itself.
bool FitsPathLimit(const std::string& path, const LeadBytes& lead) {
  return CharacterCount(path, lead) < MAX_PATH;
}

// Whether `attributes` (of GetFileAttributesA) name something that may be
// replaced: nothing at all, or a file that is not read-only.
bool Replaceable(DWORD attributes) {
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a file of our own, also when it took a read-only attribute from
// the file it copies. A file that a live run still holds open (it shares no
// deletion) stays. Whether the name is free afterwards.
bool RemoveOurFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::string FullPathOf(const std::string& path) {
  char* file_part = nullptr;
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, &file_part);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed + 1);
  const DWORD length =
      GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &file_part);
  if (length == 0 || length >= buffer.size()) return std::string();
  return std::string(buffer.data(), length);
}

// Runs on one machine take turns at a temporary's name. Each holds a named
// mutex for the name from before it clears the name until its file is in
// place or removed, and the system lets go of the mutex of a process that
// ends, killed or not; so a temporary found while holding the turn is a dead
// run's, even in the moments when its writer has closed it to rename it. The
// mutex is named by the full path, letters upper-cased; a run on another
// machine, over a network share, is seen only while it holds its temporary
// open (see ClearLeftover).
class TemporaryTurn {
 public:
  TemporaryTurn(const std::string& temp, DWORD wait_ms) {
    std::uint32_t hash = 2166136261U;  // FNV-1a
    for (char c : FullPathOf(temp)) {
      hash =
          (hash ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) * 16777619U;
    }
    const std::string name = "pendrake temporary " + HexText(hash, 8, HexCase::kUpper);
    mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex_ == nullptr) return;
    const DWORD waited = WaitForSingleObject(mutex_, wait_ms);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~TemporaryTurn() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  TemporaryTurn(const TemporaryTurn&) = delete;
  TemporaryTurn& operator=(const TemporaryTurn&) = delete;

  // Whether another run is at the name now (its turn outlasted the wait).
  bool Busy() const { return mutex_ != nullptr && !held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

constexpr DWORD kLeftoverWaitAll = static_cast<DWORD>(kLeftoverWaits) * kLeftoverWaitMs;

// Frees the name `temp`: a file that a killed run left there is removed; one
// that a run still going holds open (sharing no deletion) is never removed
// but waited for, as that run puts it in place within moments, for up to
// `waits` steps. False when the name is still taken after the wait.
bool ClearLeftover(const std::string& temp, int waits = kLeftoverWaits) {
  for (int step = 0; step < waits; ++step) {
    if (RemoveOurFile(temp)) return true;
    // Windows 95 answers a file held open with ERROR_ACCESS_DENIED.
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
    if (step + 1 < waits) Sleep(kLeftoverWaitMs);
  }
  return false;
}

// What a run that ended between setting an old `target` aside and removing
// it left behind (see PutInPlace): the old file goes back to its name when
// nothing took it, and is removed when the new one did.
void RecoverAside(const std::string& target) {
  const std::string aside = AsideNameFor(target);
  if (!Exists(aside)) return;
  if (Exists(target)) {
    RemoveOurFile(aside);
  } else {
    MoveFileA(aside.c_str(), target.c_str());
  }
}

// Puts the whole file `temp` in the place of `target`, which may exist.
// MoveFileExA does it in one step. Windows 95, 98 and ME export it, but it
// fails there (ERROR_CALL_NOT_IMPLEMENTED): then the old file is first set
// aside, the new one takes the name, and only then is the old one removed;
// when the new one cannot take the name the old one comes back. At every
// moment one of the two is whole, and after a failure it is the old one.
bool PutInPlace(const std::string& temp, const std::string& target) {
  if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  if (MoveFileA(temp.c_str(), target.c_str())) return true;  // nothing to replace
  if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return false;
  const std::string aside = AsideNameFor(target);
  if (!MoveFileA(target.c_str(), aside.c_str())) return false;
  if (!MoveFileA(temp.c_str(), target.c_str())) {
    MoveFileA(aside.c_str(), target.c_str());
    return false;
  }
  RemoveOurFile(aside);
  return true;
}

// Makes the file `temp` writable, unless it must stay as it is, and puts its
// contents on disk: FlushFileBuffers needs a handle that may write.
bool PutOnDisk(const std::string& temp) {
  const DWORD attributes = GetFileAttributesA(temp.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (!SetFileAttributesA(temp.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) {
      return false;
    }
  }
  const HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  return CloseHandle(file) != 0 && flushed;
}

// A new file `temp` holding exactly `bytes`, on disk, or false.
bool WriteNewFile(const std::string& temp, const std::string& bytes) {
  if (!ClearLeftover(temp)) return false;
  // Shared with no one while it is written.
  const HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
  return CloseHandle(file) != 0 && written;
}

// A last-write time as a local DOS date-time, date word high; nothing when
// it lies outside what a DOS date can hold.
std::optional<std::uint32_t> DosDateTime(const FILETIME& written) {
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(date) << 16 | time;
}

// Whether a program holds the existing file `path` so that it cannot take a
// new file's place: a running program's image, a DLL it has loaded, a file
// it keeps open without delete sharing. None of them lets the file be opened
// by a second handle that shares nothing.
bool InUse(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The run lock's name. Windows 2000 and later keep a namespace of named
// objects for each logged-on session; "Global\" puts the lock in the one
// that all sessions share, since they share the install directory and the
// distribution. Windows 95 and NT 4.0 know no such namespaces and take no
// backslash in the name.
std::string RunLockName() {
  const DWORD version = GetVersion();
  const bool nt = (version & 0x80000000U) == 0;
  const bool sessions = nt && (version & 0xFFU) >= 5;
  return sessions ? "Global\\pendrake install" : "pendrake install";
}

// The lead bytes of the ANSI code page, which is set for the whole run.
LeadBytes ReadLeadBytes() {
  LeadBytes lead;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    lead.bytes[static_cast<std::size_t>(byte)] =
        IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) != 0;
  }
  return lead;
}

class Win32Platform : public Platform {
 public:
  Win32Platform() = default;
  ~Win32Platform() override {
    if (run_lock_held_) ReleaseMutex(run_lock_);
    if (run_lock_ != nullptr) CloseHandle(run_lock_);
  }
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  std::string CommandLine() override {
    const char* line = GetCommandLineA();
    return line != nullptr ? line : "";
  }

  std::string ProgramFilePath() override {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD size = static_cast<DWORD>(buffer.size());
      const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
      if (length == 0) return std::string();
      if (length < size) return std::string(buffer.data(), length);
      buffer.resize(buffer.size() * 2);  // cut short: try again with more room
    }
  }

  bool StdoutIsConsole() override {
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
  }

  bool WriteStdout(const std::string& bytes) override {
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }

  void ReadConsoleLine() override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
      char c = 0;
      DWORD got = 0;
      if (!ReadFile(in, &c, 1, &got, nullptr) || got != 1 || c == 26) return;
      if (c == '\r') {
        // The line feed of a CR LF pair belongs to this line.
        ReadFile(in, &c, 1, &got, nullptr);
        return;
      }
    }
  }

  std::uint32_t CodeOffset(const void* code_address) override {
    if (code_address == nullptr) return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_address) -
                                      reinterpret_cast<std::uintptr_t>(&__ImageBase));
  }

  LeadBytes AnsiLeadBytes() override { return lead_; }

  bool CreateDirectory(const std::string& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  EntryKind KindOf(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory : EntryKind::kFile;
  }

  bool OnSharedDrive(const std::string& path) override {
    const std::string full = FullPathOf(path);
    // A UNC path names a share on another machine.
    if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') return true;
    if (!IsDrivePath(full)) return false;
    const std::string root = full.substr(0, 3);
    const UINT type = GetDriveTypeA(root.c_str());
    return type == DRIVE_REMOTE || type == DRIVE_CDROM;
  }

  RunLock TakeRunLock(bool wait) override {
    if (run_lock_held_) return RunLock::kTaken;
    if (run_lock_ == nullptr) {
      run_lock_ = CreateMutexA(nullptr, FALSE, RunLockName().c_str());
      if (run_lock_ == nullptr) return RunLock::kFailed;
    }
    // A lock that a killed run held is given up by the system (abandoned):
    // this run takes it over.
    const DWORD got = WaitForSingleObject(run_lock_, wait ? INFINITE : 0);
    run_lock_held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    if (run_lock_held_) return RunLock::kTaken;
    return got == WAIT_TIMEOUT ? RunLock::kBusy : RunLock::kFailed;
  }

  bool MoveFile(const std::string& from, const std::string& to) override {
    return MoveFileA(from.c_str(), to.c_str()) != 0;
  }

  std::unique_ptr<DirectorySearch> FindFirstFile(const std::string& pattern,
                                                 std::string* first_name) override {
    WIN32_FIND_DATAA entry;
    const HANDLE handle = FindFirstFileA(pattern.c_str(), &entry);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    *first_name = entry.cFileName;
    return std::make_unique<Win32Search>(handle);
  }

  std::string FullPath(const std::string& path) override { return FullPathOf(path); }

  ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes) override {
    if (!FitsPathLimit(path, lead_)) return ReplaceResult::kFailed;
    const std::string temp = TemporaryNameFor(path);
    const TemporaryTurn turn(temp, kLeftoverWaitAll);
    if (turn.Busy()) return ReplaceResult::kFailed;
    RecoverAside(path);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ReplaceResult::kKeptReadOnly;
    }
    if (!Replaceable(attributes)) return ReplaceResult::kFailed;
    if (!WriteNewFile(temp, bytes) || !PutInPlace(temp, path)) {
      RemoveOurFile(temp);
      return ReplaceResult::kFailed;
    }
    return ReplaceResult::kReplaced;
  }

  std::optional<std::string> ToOemText(const std::string& text) override {
    if (text.empty()) return text;
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (wide_size <= 0) return std::nullopt;
    std::vector<wchar_t> wide(static_cast<std::size_t>(wide_size));
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wide_size);
    const int oem_size =
        WideCharToMultiByte(CP_OEMCP, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (oem_size <= 0) return std::nullopt;
    std::string oem(static_cast<std::size_t>(oem_size), '\0');
    BOOL used_default = FALSE;
    WideCharToMultiByte(CP_OEMCP, 0, wide.data(), wide_size, oem.data(), oem_size, nullptr,
                        &used_default);
    if (used_default) return std::nullopt;
    // A best-fit mapping ("S" for "\x8A") sets no flag: the OEM text must
    // read back as the same characters.
    std::vector<wchar_t> back(wide.size() + 1);
    const int back_size = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), oem_size, back.data(),
                                              static_cast<int>(back.size()));
    if (back_size != wide_size || !std::equal(wide.begin(), wide.end(), back.begin())) {
      return std::nullopt;
    }
    return oem;
  }

  std::string ShortPath(const std::string& path) override {
    const DWORD needed = GetShortPathNameA(path.c_str(), nullptr, 0);
    if (needed == 0) return std::string();
    std::vector<char> buffer(needed + 1);
    const DWORD length =
        GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return std::string();
    return std::string(buffer.data(), length);
  }

  std::optional<std::uint32_t> FindFileDate(const std::string& path) override {
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return DosDateTime(entry.ftLastWriteTime);
  }

  std::optional<std::uint32_t> FileDate(const std::string& path) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME written;
    const bool dated = GetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    if (!dated) return std::nullopt;
    return DosDateTime(written);
  }

  // Every copy is made beside its destination first and put on disk; then
  // it takes the name, replacing an earlier copy only when asked to. A copy
  // failing halfway (a full disk) or a power cut never costs the earlier
  // copy, nor leaves a cut one at the name.
  CopyResult CopyFile(const std::string& source, const std::string& destination,
                      bool fail_if_exists) override {
    if (!FitsPathLimit(destination, lead_)) return CopyResult::kFailed;
    const std::string temp = TemporaryNameFor(destination);
    const TemporaryTurn turn(temp, kLeftoverWaitAll);
    if (turn.Busy()) return CopyResult::kFailed;
    RecoverAside(destination);
    const DWORD attributes = GetFileAttributesA(destination.c_str());
    if (fail_if_exists ? attributes != INVALID_FILE_ATTRIBUTES : !Replaceable(attributes)) {
      return CopyResult::kFailed;
    }
    if (!ClearLeftover(temp)) return CopyResult::kFailed;
    if (!CopyFileA(source.c_str(), temp.c_str(), TRUE) || !PutOnDisk(temp)) {
      RemoveOurFile(temp);
      return CopyResult::kFailed;
    }
    if (fail_if_exists ? MoveFileA(temp.c_str(), destination.c_str()) != 0
                       : PutInPlace(temp, destination)) {
      return CopyResult::kCopied;
    }
    RemoveOurFile(temp);
    return !fail_if_exists && InUse(destination) ? CopyResult::kInUse : CopyResult::kFailed;
  }

  void SweepLeftovers(const std::string& target) override {
    const std::string temp = TemporaryNameFor(target);
    const TemporaryTurn turn(temp, 0);
    if (turn.Busy()) return;  // a live run is writing the target now
    RecoverAside(target);
    ClearLeftover(temp, 1);
  }

  std::unique_ptr<Registry> OpenRegistry() override { return OpenWin32Registry(); }

  ProcessResult RunAndWait(const std::string& application,
                           const std::string& command_line) override {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // CreateProcessA may write into the command line; it gets its own copy.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');

    ProcessResult result;
    if (!CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      return result;
    }
    result.started = true;
    // A wait that fails tells nothing of the child's end: not a success.
    DWORD exit_code = 1;
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &exit_code)) {
      result.exit_status = exit_code;
    } else {
      result.exit_status = 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
  }

 private:
  const LeadBytes lead_ = ReadLeadBytes();
  HANDLE run_lock_ = nullptr;
  bool run_lock_held_ = false;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform(int /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32Platform>();
}

}  // namespace pendrake
