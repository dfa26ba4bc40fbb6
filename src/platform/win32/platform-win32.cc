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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_placement.h"
#include "platform/system_platform.h"
#include "platform/win32/registry-win32.h"

// The program image's first byte, as the linker names it.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace pendrake {
namespace {

class Win32Search : public DirectorySearch {
 public:
  Win32Search(HANDLE handle, std::string first) : handle_(handle), first_(std::move(first)) {}
  ~Win32Search() override { FindClose(handle_); }
  Win32Search(const Win32Search&) = delete;
  Win32Search& operator=(const Win32Search&) = delete;

  bool Next(std::string* name) override {
    if (first_) {
      *name = std::move(*first_);
      first_.reset();
      return true;
    }
    WIN32_FIND_DATAA entry;
    if (!FindNextFileA(handle_, &entry)) return false;
    *name = entry.cFileName;
    return true;
  }

 private:
  HANDLE handle_;
  std::optional<std::string> first_;  // found by FindFirstFileA, not yet given
};

// Writes all bytes, going on after short writes.
bool WriteAll(HANDLE handle, std::string_view bytes) {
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

// Removes a file of our own, also when it took a read-only attribute from
// the file it copies. Whether the name is free afterwards.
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

// The volume and file index of the directory `path`; nothing where a
// directory cannot be opened (Windows 95, 98 and ME open no handle to one).
std::optional<std::uint64_t> DirectoryIdentity(const std::string& path, DWORD* volume) {
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  *volume = info.dwVolumeSerialNumber;
  return static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// A directory's name in one spelling: its full form, in short 8.3 names where
// it has them, without a trailing separator, with its ASCII letters in upper
// case (whole one-byte characters only).
std::string DirectoryKey(const std::string& path, const LeadBytes& lead) {
  std::string key = FullPathOf(path);
  if (key.empty()) return key;
  std::vector<char> buffer(key.size() + MAX_PATH + 1);
  const DWORD length =
      GetShortPathNameA(key.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length != 0 && length < buffer.size()) key.assign(buffer.data(), length);
  while (key.size() > 3 && AfterLastOf(key, "\\/", lead) == key.size()) key.pop_back();
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (lead.Starts(key[i])) {
      ++i;
    } else if (key[i] >= 'a' && key[i] <= 'z') {
      key[i] = static_cast<char>(key[i] - 'a' + 'A');
    }
  }
  return key;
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

// The directory entry of the file `path` as a search finds it; false when
// there is none or it is a directory.
bool FindFileEntry(const std::string& path, WIN32_FIND_DATAA* entry) {
  const HANDLE search = FindFirstFileA(path.c_str(), entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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

// Files put in place through the ANSI calls. MoveFileExA replaces in one
// step, the new name written through to disk; Windows 95, 98 and ME export
// it, but it fails there (ERROR_CALL_NOT_IMPLEMENTED), and the portable part
// then sets the old file aside (file_placement.h). A rename puts its name on
// disk itself, so there is no directory to flush.
// The bytes read at a time from a file copied or read in pieces: few calls
// for a large file.
constexpr DWORD kCopyPiece = 1 << 16;

class Win32Files : public FilePrimitives {
 public:
  // Paths go to the system as they are spelled, of at most MAX_PATH - 1
  // characters in the ANSI code page `lead` reads.
  explicit Win32Files(const LeadBytes& lead)
      : FilePrimitives(SystemPaths{false, MAX_PATH - 1, &lead, true}) {}

  PlaceEntry Inspect(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                 ? PlaceEntry::kMissing
                 : PlaceEntry::kUnreadable;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PlaceEntry::kDirectory;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? PlaceEntry::kReadOnlyFile
                                                       : PlaceEntry::kFile;
  }

  bool WriteNewFrom(const std::string& path, const Produce& produce, const std::string& /*model*/,
                    const std::function<bool()>& made) override {
    // Shared with no one while it is written.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = !made || made();
    if (written) {
      produce([&](std::string_view piece) { written = written && WriteAll(file, piece); });
    }
    written = written && FlushFileBuffers(file) != 0;
    if (CloseHandle(file) != 0 && written) return true;
    // Made new just now (CREATE_NEW): the name is this call's own.
    DeleteFileA(path.c_str());
    return false;
  }

  // Byte by byte rather than by CopyFileA, so that the new file is known
  // (`made`) before anything is in it; never read-only, as CopyFileA would
  // copy it from a CD.
  bool CopyNew(const std::string& source, const std::string& path,
               const std::function<bool()>& made) override {
    const HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    FILETIME written;
    if (GetFileType(in) != FILE_TYPE_DISK || GetFileTime(in, nullptr, nullptr, &written) == 0) {
      CloseHandle(in);
      return false;
    }
    // Shared with no one while it is written.
    const HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      CloseHandle(in);
      return false;
    }
    bool copied = !made || made();
    std::string buffer(kCopyPiece, '\0');
    DWORD got = 0;
    while (copied && (copied = ReadFile(in, buffer.data(), kCopyPiece, &got, nullptr) != 0) &&
           got > 0) {
      copied = WriteAll(out, std::string_view(buffer.data(), got));
    }
    copied =
        copied && SetFileTime(out, nullptr, nullptr, &written) != 0 && FlushFileBuffers(out) != 0;
    CloseHandle(in);
    if (CloseHandle(out) != 0 && copied) return true;
    // Made new just now (CREATE_NEW): the name is this call's own.
    DeleteFileA(path.c_str());
    return false;
  }

  RenameResult Rename(const std::string& from, const std::string& to, IfExists if_exists) override {
    if (if_exists == IfExists::kReplace) {
      if (MoveFileExA(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return RenameResult::kRenamed;
      }
      if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) return RenameResult::kCannotReplace;
    } else if (MoveFileA(from.c_str(), to.c_str()) != 0) {
      return RenameResult::kRenamed;
    }
    // Only a refused access can come from a program that holds a file; a
    // name that is taken cannot.
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_LOCK_VIOLATION) {
      return RenameResult::kFailed;
    }
    return InUse(from) || InUse(to) ? RenameResult::kInUse : RenameResult::kFailed;
  }

  bool Remove(const std::string& path) override { return RemoveOurFile(path); }

  bool IsLink(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

  bool RemoveEmptyDirectory(const std::string& path) override {
    // A junction or a link to a directory is left: RemoveDirectoryA would
    // take the link itself. Windows 9x has neither, and sets no such bit.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return false;
    }
    return RemoveDirectoryA(path.c_str()) != 0;
  }

  // The rename wrote the name through (MOVEFILE_WRITE_THROUGH); Windows 9x
  // has no way to.
  void SyncDirectory(const std::string& /*path*/) override {}

  bool AppendDurably(const std::string& path, const std::string& text) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                         WriteAll(file, text) && FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && written;
  }

  // A file on disk only, never a device or a pipe.
  bool ReadPieces(const std::string& path,
                  const std::function<void(std::string_view)>& consume) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool read = GetFileType(file) == FILE_TYPE_DISK;
    std::string buffer(kCopyPiece, '\0');
    DWORD got = 0;
    while (read && (read = ReadFile(file, buffer.data(), kCopyPiece, &got, nullptr) != 0) &&
           got > 0) {
      consume(std::string_view(buffer.data(), got));
    }
    CloseHandle(file);
    return read;
  }

  // A file on disk only, never a device or a pipe, and its size from its
  // handle before a byte is read: a larger file is never read.
  std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    bool read = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) <= limit;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (read && (read = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
      if (got > limit - text.size()) {
        read = false;  // it grew meanwhile: never held whole
        break;
      }
      text.append(buffer, got);
    }
    CloseHandle(file);
    if (!read) return std::nullopt;
    return text;
  }
};

// The lead bytes of the ANSI code page, which is set for the whole run.
LeadBytes ReadLeadBytes() {
  LeadBytes lead;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    lead.bytes[static_cast<std::size_t>(byte)] =
        IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) != 0;
  }
  return lead;
}

// The byte of a shared file that each append locks, and how often a
// locked one is tried again.
constexpr DWORD kSharedLockOffset = 0x7FFFFFF0;
constexpr std::uint32_t kSharedRetryMilliseconds = 50;

class Win32Platform : public Platform {
 public:
  Win32Platform() : Platform(std::make_unique<Win32Files>(lead_)) {}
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

  // A rename writes its name through: nothing waits to be put on disk. The
  // run lock, a mutex, is given up with the process.
  [[noreturn]] void EndProcess(int status) override { ExitProcess(static_cast<UINT>(status)); }

  std::uint32_t CodeOffset(const void* code_address) override {
    if (code_address == nullptr) return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_address) -
                                      reinterpret_cast<std::uintptr_t>(&__ImageBase));
  }

  bool CreateDirectory(const std::string& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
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

  RunLock TakeRunLock(std::uint32_t wait_milliseconds) override {
    if (run_lock_held_) return RunLock::kTaken;
    if (run_lock_ == nullptr) {
      run_lock_ = CreateMutexA(nullptr, FALSE, RunLockName().c_str());
      if (run_lock_ == nullptr) return RunLock::kFailed;
    }
    // A lock that a killed run held is given up by the system (abandoned):
    // this run takes it over.
    const DWORD got = WaitForSingleObject(run_lock_, wait_milliseconds);
    run_lock_held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    if (run_lock_held_) return RunLock::kTaken;
    return got == WAIT_TIMEOUT ? RunLock::kBusy : RunLock::kFailed;
  }

  std::unique_ptr<DirectorySearch> FindFirstFile(const std::string& pattern) override {
    WIN32_FIND_DATAA entry;
    const HANDLE handle = FindFirstFileA(pattern.c_str(), &entry);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32Search>(handle, entry.cFileName);
  }

  std::string FullPath(const std::string& path) override { return FullPathOf(path); }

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

  // By file identity where directories can be opened (NT): also a mapped
  // drive and its share's UNC name, or a junction, are one directory there.
  // Elsewhere by name, in the one spelling DirectoryKey gives.
  bool SameDirectory(const std::string& a, const std::string& b) override {
    const DWORD attributes_a = GetFileAttributesA(a.c_str());
    const DWORD attributes_b = GetFileAttributesA(b.c_str());
    if (attributes_a == INVALID_FILE_ATTRIBUTES || attributes_b == INVALID_FILE_ATTRIBUTES ||
        !(attributes_a & FILE_ATTRIBUTE_DIRECTORY) || !(attributes_b & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
    DWORD volume_a = 0;
    DWORD volume_b = 0;
    const std::optional<std::uint64_t> id_a = DirectoryIdentity(a, &volume_a);
    const std::optional<std::uint64_t> id_b = DirectoryIdentity(b, &volume_b);
    if (id_a && id_b) return volume_a == volume_b && *id_a == *id_b;
    const std::string key_a = DirectoryKey(a, lead_);
    return !key_a.empty() && key_a == DirectoryKey(b, lead_);
  }

  std::optional<FoundEntry> FindEntry(const std::string& path) override {
    WIN32_FIND_DATAA found;
    if (!FindFileEntry(path, &found)) return std::nullopt;
    FoundEntry entry;
    entry.stamp.size = static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    entry.stamp.written = static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32 |
                          found.ftLastWriteTime.dwLowDateTime;
    entry.date = DosDateTime(found.ftLastWriteTime);
    return entry;
  }

  std::optional<std::uint32_t> OpenedFileDate(const std::string& path) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME written;
    const bool dated = GetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    if (!dated) return std::nullopt;
    return DosDateTime(written);
  }

  UtcTime NowUtc() override {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }

  std::optional<std::string> EnvironmentValue(const std::string& name) override {
    std::string value(256, '\0');
    DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), 256);
    if (length >= 256) {
      value.resize(length);
      length = GetEnvironmentVariableA(name.c_str(), value.data(), length);
    }
    if (length == 0 || length >= value.size()) return std::nullopt;
    value.resize(length);
    return value;
  }

  std::string ComputerName() override { return ComputerNameOf(); }
  std::string UserName() override { return LogonName(); }

  // Every process takes the lock on the one byte kSharedLockOffset, far
  // beyond what the file holds, so that nobody is kept from reading it;
  // Windows 95 has no LockFileEx to wait with, so the lock is tried again.
  // A file that another program holds without write sharing is waited for
  // as well.
  SharedAppend AppendShared(const std::string& path, std::uint32_t wait_milliseconds,
                            const ComposeAppend& compose) override {
    HANDLE file = INVALID_HANDLE_VALUE;
    for (std::uint32_t waited = 0;; waited += kSharedRetryMilliseconds) {
      if (file == INVALID_HANDLE_VALUE) {
        file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      }
      if (file != INVALID_HANDLE_VALUE && LockFile(file, kSharedLockOffset, 0, 1, 0) != 0) break;
      const DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return SharedAppend::kFailed;
      }
      if (waited >= wait_milliseconds) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return SharedAppend::kBusy;
      }
      Sleep(kSharedRetryMilliseconds);
    }
    SharedAppend outcome = SharedAppend::kRefused;
    DWORD size = 0;
    if (GetFileType(file) == FILE_TYPE_DISK &&
        (size = GetFileSize(file, nullptr)) < kSharedLockOffset) {
      std::string head(std::min<std::size_t>(size, kSharedHeadBytes), '\0');
      char last = '\n';
      DWORD got = 0;
      outcome = SharedAppend::kFailed;
      if (ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr) != 0 &&
          got == head.size() &&
          (size == 0 || (SetFilePointer(file, static_cast<LONG>(size - 1), nullptr, FILE_BEGIN) !=
                             INVALID_SET_FILE_POINTER &&
                         ReadFile(file, &last, 1, &got, nullptr) != 0 && got == 1))) {
        const std::optional<std::string> text = compose(head, last == '\n');
        if (!text) {
          outcome = SharedAppend::kRefused;
        } else if (SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                   WriteAll(file, *text) && FlushFileBuffers(file) != 0) {
          outcome = SharedAppend::kAppended;
        }
      }
    }
    UnlockFile(file, kSharedLockOffset, 0, 1, 0);
    CloseHandle(file);
    return outcome;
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
  // Read once: the code page is set for the whole run. The file primitives
  // read paths by them.
  const LeadBytes lead_ = ReadLeadBytes();
  HANDLE run_lock_ = nullptr;
  bool run_lock_held_ = false;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform(int /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32Platform>();
}

}  // namespace pendrake
