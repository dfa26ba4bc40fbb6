// The POSIX backend: the installer's services on Linux and other POSIX
// systems, behaving as the Windows calls they stand for do where the
// installer can tell the difference.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_arguments.h"
#include "platform/directory_search.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/registry_store.h"
#include "platform/system_platform.h"

extern "C" char** environ;
// The program image's first byte, as GNU ld names it.
extern "C" char __executable_start;  // NOLINT(bugprone-reserved-identifier)

namespace pendrake {
namespace {

// argv joined back into one command line that the installer's own splitting
// rules take apart into the same arguments. Those rules know no escape for a
// double quote and drop every quote character, so quotes are left out here
// too; an argument with a separator or an empty one goes between quotes.
std::string JoinCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& raw : argv) {
    std::string argument;
    bool needs_quotes = raw.empty();
    for (char c : raw) {
      if (c == '"') continue;
      const auto code = static_cast<unsigned char>(c);
      if (code >= 1 && code <= 32) needs_quotes = true;
      argument += c;
    }
    if (!line.empty()) line += ' ';
    line += needs_quotes ? "\"" + argument + "\"" : argument;
  }
  return line;
}

class ListedSearch : public DirectorySearch {
 public:
  explicit ListedSearch(std::vector<std::string> names) : names_(std::move(names)) {}

  bool Next(std::string* name) override {
    if (next_ >= names_.size()) return false;
    *name = names_[next_++];
    return true;
  }

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};

// A last-write time as a DOS date-time in local time, date word high;
// nothing outside 1980 to 2107.
std::optional<std::uint32_t> DosDateTime(time_t time) {
  struct tm local {};
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  const auto date =
      static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  const auto clock =
      static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
  return date << 16 | clock;
}

bool ReadByte(char* c) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, c, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

// The byte of a shared file that each append locks, as the Windows program
// locks it, and how often a locked one is tried again.
constexpr off_t kSharedLockOffset = 0x7FFFFFF0;
constexpr std::uint32_t kSharedRetryMilliseconds = 50;

class PosixPlatform : public Platform {
 public:
  // The store is the current user's registry; where it lies is settled once,
  // when the platform is made.
  PosixPlatform(std::vector<std::string> argv, std::string store_path)
      : Platform(std::make_unique<PosixFiles>()),
        argv_(std::move(argv)),
        store_path_(std::move(store_path)) {
    // The store is put in place as the install's files are.
  }

  std::string CommandLine() override { return JoinCommandLine(argv_); }

  std::string ProgramFilePath() override {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length > 0) return std::string(buffer.data(), static_cast<std::size_t>(length));
    return argv_.empty() ? std::string() : argv_[0];
  }

  bool StdoutIsConsole() override {
    struct stat info {};
    return fstat(STDOUT_FILENO, &info) == 0 && S_ISCHR(info.st_mode);
  }

  bool WriteStdout(const std::string& bytes) override {
    return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  void ReadConsoleLine() override {
    // A terminal's Enter gives LF, a Windows console's CR LF; either ends
    // the line (the LF of a CR LF pair with it), as do Ctrl-Z, the end of
    // input and a failing read.
    char c = 0;
    while (ReadByte(&c)) {
      if (c == '\n' || c == 26) return;
      if (c == '\r') {
        ReadByte(&c);
        return;
      }
    }
  }

  // The names given last are on disk before the process ends, as when the
  // platform goes.
  [[noreturn]] void EndProcess(int status) override {
    static_cast<PosixFiles&>(Files()).SyncPending();
    _exit(status);
  }

  std::uint32_t CodeOffset(const void* code_address) override {
    if (code_address == nullptr) return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_address) -
                                      reinterpret_cast<std::uintptr_t>(&__executable_start));
  }

  bool CreateDirectory(const std::string& path) override {
    return mkdir(NativePath(path).c_str(), 0777) == 0;
  }

  // A network file system (many machines read it), or one mounted
  // read-only (a CD, a read-only share).
  bool OnSharedDrive(const std::string& path) override {
    const std::string native = NativePath(path);
    struct statvfs volume {};
    if (statvfs(native.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) return true;
    struct statfs system {};
    if (statfs(native.c_str(), &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
      case 0x6969UL:      // NFS
      case 0x517BUL:      // SMB
      case 0xFF534D42UL:  // CIFS
      case 0xFE534D42UL:  // SMB2
      case 0x73757245UL:  // Coda
      case 0x564C5A46UL:  // AFS
      case 0x6B414653UL:  // kAFS
      case 0x00C36400UL:  // Ceph
      case 0x01161970UL:  // GFS2
      case 0x47504653UL:  // GPFS
      case 0x19830326UL:  // FhGFS/BeeGFS
      case 0x0BD00BD0UL:  // Lustre
      case 0x9660UL:      // ISO 9660
      case 0x15013346UL:  // UDF
        return true;
      default:
        return false;
    }
  }

  RunLock TakeRunLock(std::uint32_t wait_milliseconds) override {
    if (run_lock_.valid()) return RunLock::kTaken;
    bool busy = false;
    run_lock_ = LockStore(store_path_, wait_milliseconds, &busy);
    if (run_lock_.valid()) return RunLock::kTaken;
    return busy ? RunLock::kBusy : RunLock::kFailed;
  }

  std::unique_ptr<DirectorySearch> FindFirstFile(const std::string& pattern) override {
    const std::string native = NativePath(pattern);
    const std::size_t slash = native.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? native : native.substr(slash + 1);

    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return nullptr;
    std::vector<std::string> names;
    // "." and ".." are entries too, as Windows lists them in every directory
    // but a drive's root.
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (MatchesWildcard(wildcard, name)) names.push_back(name);
    }
    closedir(listing);
    if (names.empty()) return nullptr;
    std::sort(names.begin(), names.end(), SearchesBefore);
    return std::make_unique<ListedSearch>(std::move(names));
  }

  // As GetFullPathNameA forms it: by name, "." and ".." and doubled
  // separators resolved without following links; a closing separator stays.
  std::string FullPath(const std::string& path) override {
    if (path.empty()) return std::string();
    std::string native = NativePath(path);
    if (native[0] != '/') {
      std::vector<char> buffer(PATH_MAX + 1);
      if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
      native = std::string(buffer.data()) + "/" + native;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= native.size()) {
      std::size_t end = native.find('/', start);
      if (end == std::string::npos) end = native.size();
      const std::string part = native.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty() || native.back() == '/') full += "/";
    return full;
  }

  // There are no code pages here: names and scripts are bytes.
  std::optional<std::string> ToOemText(const std::string& text) override { return text; }

  // Nor short names.
  std::string ShortPath(const std::string& /*path*/) override { return std::string(); }

  // One directory is one inode, by whatever name or link it is reached.
  bool SameDirectory(const std::string& a, const std::string& b) override {
    struct stat first {};
    struct stat second {};
    return stat(NativePath(a).c_str(), &first) == 0 && stat(NativePath(b).c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  std::optional<FoundEntry> FindEntry(const std::string& path) override {
    struct stat info {};
    if (stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // 100-nanosecond steps since 1601, as Windows counts them.
    constexpr std::uint64_t kSteps1601To1970 = 116444736000000000ULL;
    FoundEntry entry;
    entry.stamp.size = static_cast<std::uint64_t>(info.st_size);
    entry.stamp.written = kSteps1601To1970 +
                          static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 10000000ULL +
                          static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100U;
    entry.date = DosDateTime(info.st_mtime);
    return entry;
  }

  std::optional<std::uint32_t> OpenedFileDate(const std::string& path) override {
    // Without waiting on a FIFO, and without a date for anything but a
    // regular file: Windows opens no handle to a directory this way.
    const FileDescriptor fd(open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return DosDateTime(info.st_mtime);
  }

  UtcTime NowUtc() override {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr) return {};
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
  }

  std::optional<std::string> EnvironmentValue(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::string ComputerName() override {
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? host : "";
  }

  // The login name of the process's user; their number when it has none.
  std::string UserName() override {
    std::string name = "uid" + std::to_string(getuid());
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr) {
      name = found->pw_name;
    }
    return name;
  }

  // The same byte as the Windows program locks, with an fcntl lock: Wine
  // takes such a lock for a Windows program's LockFile, so that the
  // programs of both kinds, on any machine that shares the file, append in
  // turn. fcntl has no timed wait: the lock is tried again.
  SharedAppend AppendShared(const std::string& path, std::uint32_t wait_milliseconds,
                            const ComposeAppend& compose) override {
    FileDescriptor fd(open(NativePath(path).c_str(),
                           O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid()) return SharedAppend::kFailed;
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return SharedAppend::kRefused;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedLockOffset;
    lock.l_len = 1;
    for (std::uint32_t waited = 0; fcntl(fd.get(), F_SETLK, &lock) != 0;
         waited += kSharedRetryMilliseconds) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EACCES) return SharedAppend::kFailed;
      if (waited >= wait_milliseconds) return SharedAppend::kBusy;
      const timespec pause{0, static_cast<long>(kSharedRetryMilliseconds) * 1000000};
      nanosleep(&pause, nullptr);
    }
    // Unlocked when the descriptor closes.
    if (fstat(fd.get(), &status) != 0) return SharedAppend::kFailed;
    const auto size = static_cast<std::size_t>(status.st_size);
    std::string head(std::min(size, kSharedHeadBytes), '\0');
    char last = '\n';
    if (pread(fd.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
        (size > 0 && pread(fd.get(), &last, 1, status.st_size - 1) != 1)) {
      return SharedAppend::kFailed;
    }
    const std::optional<std::string> text = compose(head, last == '\n');
    if (!text) return SharedAppend::kRefused;
    if (!WriteAll(fd.get(), text->data(), text->size()) || fsync(fd.get()) != 0) {
      return SharedAppend::kFailed;
    }
    return fd.Close() ? SharedAppend::kAppended : SharedAppend::kFailed;
  }

  std::unique_ptr<Registry> OpenRegistry() override {
    return OpenRegistryStore(store_path_, Files());
  }

  ProcessResult RunAndWait(const std::string& application,
                           const std::string& command_line) override {
    // Like CreateProcessA, a bare application name means the current
    // directory, never the search path.
    std::string program = NativePath(application);
    if (program.find('/') == std::string::npos) program = "./" + program;

    std::vector<std::string> arguments = SplitChildCommandLine(command_line);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The child gets SIGPIPE back as a program expects it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    ProcessResult result;
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return result;
    result.started = true;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        result.exit_status = 1;
        return result;
      }
    }
    if (WIFEXITED(status)) {
      result.exit_status = static_cast<std::uint32_t>(WEXITSTATUS(status));
    } else {
      result.exit_status = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    }
    return result;
  }

 private:
  std::vector<std::string> argv_;
  const std::string store_path_;
  FileDescriptor run_lock_;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv) {
  // A console line that cannot be written is passed over, as WriteFile on a
  // closed pipe fails on Windows: a reader that went away must not end the
  // run between two steps.
  std::signal(SIGPIPE, SIG_IGN);
  // A parent that ignores SIGCHLD would have the children reaped unseen, and
  // no archive tool's end could be waited for.
  std::signal(SIGCHLD, SIG_DFL);
  return std::make_unique<PosixPlatform>(std::vector<std::string>(argv, argv + argc),
                                         RegistryStorePath());
}

}  // namespace pendrake
