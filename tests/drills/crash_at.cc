// Preloaded into the installer by the crash drill to end it at a chosen
// file-system call, as a crash or a kill would:
// - PENDRAKE_CRASH_AT=N kills the process (SIGKILL) at its Nth call of one
//   of the functions below, before the call is made;
// - PENDRAKE_CRASH_COUNT=FILE writes the number of such calls a run made to
//   FILE when the process exits normally;
// - PENDRAKE_UNFLUSHED=FILE appends to FILE a line for each step that a
//   power cut right after it could make wrong, as the disk may keep any
//   change not yet flushed and lose any other:
//   - a file renamed or linked to a name while bytes written to it are not
//     yet on disk (written, and no fsync since): each new file must be
//     flushed before it takes its name;
//   - a file made under a name of its own (an exclusive create) while the
//     run's record (pendrake.~pr) holds bytes not on disk, or was made and
//     its directory not flushed since: the record names a temporary on
//     disk before the temporary exists;
//   - a name given or taken away (rename, link, unlink) while a file took a
//     name before and its directory was not flushed since: names reach the
//     disk in the order they are given, so that a saved file is there before
//     what it saves changes, and every file of a run is there before its
//     record goes and before an archive is marked (the marks themselves are
//     not put on disk);
//   - the process ending while a name it gave is not on disk.
// Only install.exe (and remove.exe) counts: the tar it starts runs
// untouched. Calls that only
// look (stat, readdir) are no crash points: a crash there is a crash right
// after the call before.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

long calls = 0;

bool IsInstaller() {
  static const bool installer = [] {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    return std::strcmp(name, "install.exe") == 0 || std::strcmp(name, "remove.exe") == 0;
  }();
  return installer;
}

// Counts one call; the process ends here when it is the one to crash at.
void Point() {
  if (!IsInstaller()) return;
  ++calls;
  const char* at = std::getenv("PENDRAKE_CRASH_AT");
  if (at != nullptr && calls == std::atol(at)) raise(SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A file or directory, by device and inode.
using Node = std::pair<dev_t, ino_t>;

// The files written to and not flushed since.
std::set<Node>& Unflushed() {
  static std::set<Node> files;
  return files;
}

void Written(int fd) {
  struct stat info {};
  if (IsInstaller() && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    Unflushed().insert({info.st_dev, info.st_ino});
  }
}

// Writes `line` to the file PENDRAKE_UNFLUSHED names.
void Report(const std::string& line) {
  const char* file = std::getenv("PENDRAKE_UNFLUSHED");
  if (file == nullptr) return;
  using OpenFunction = int (*)(const char*, int, ...);
  using WriteFunction = ssize_t (*)(int, const void*, size_t);
  static const auto real_open = Next<OpenFunction>("open");
  static const auto real_write = Next<WriteFunction>("write");
  const int fd = real_open(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  real_write(fd, text.data(), text.size());
  close(fd);
}

// Notes a file that takes a name with bytes not yet on disk; `info` is
// the file's.
void Naming(const char* from, const struct stat& info) {
  if (IsInstaller() && Unflushed().count({info.st_dev, info.st_ino}) != 0) {
    Report(std::string("renamed before flushed: ") + from);
  }
}

void Renaming(const char* from) {
  struct stat info {};
  if (lstat(from, &info) == 0) Naming(from, info);
}

// The directory holding `path`, as a node; none when it cannot be read.
std::optional<Node> DirectoryOf(const char* path) {
  std::string dir = path;
  const std::size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return std::nullopt;
  return Node{info.st_dev, info.st_ino};
}

// Directories in which a file took a name since they were last flushed.
// Never destroyed: the check as the process ends reads it after the
// library's static objects are gone.
std::set<Node>& NamesNotOnDisk() {
  static auto* const directories = new std::set<Node>;
  return *directories;
}

// The run's record, once it writes one, and whether it was made and its
// directory not flushed since.
std::optional<Node> record;
std::optional<Node> record_directory_unflushed;

bool IsRecord(const char* path) {
  const char* name = std::strrchr(path, '/');
  return std::strcmp(name != nullptr ? name + 1 : path, "pendrake.~pr") == 0;
}

// Before a name is given or taken away at `path`: every name given earlier
// is on disk.
void ChangingName(const char* path) {
  if (IsInstaller() && !NamesNotOnDisk().empty()) {
    Report(std::string("a name changed while an earlier one is not on disk: ") + path);
  }
}

// After a file took the name `path`. An archive's mark is not put on disk:
// losing it only makes the next run install that archive again.
void ChangedName(const char* path) {
  const std::size_t length = std::strlen(path);
  const std::size_t suffix = std::strlen(".installed");
  if (!IsInstaller() ||
      (length > suffix && std::strcmp(path + length - suffix, ".installed") == 0)) {
    return;
  }
  if (const std::optional<Node> dir = DirectoryOf(path)) NamesNotOnDisk().insert(*dir);
}

void Flushed(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  const Node node{info.st_dev, info.st_ino};
  Unflushed().erase(node);
  if (S_ISDIR(info.st_mode)) {
    NamesNotOnDisk().erase(node);
    if (record_directory_unflushed == node) record_directory_unflushed.reset();
  }
}

__attribute__((destructor)) void WriteCount() {
  const char* file = std::getenv("PENDRAKE_CRASH_COUNT");
  if (file == nullptr || !IsInstaller()) return;
  using OpenFunction = int (*)(const char*, int, ...);
  using WriteFunction = ssize_t (*)(int, const void*, size_t);
  static const auto real_open = Next<OpenFunction>("open");
  static const auto real_write = Next<WriteFunction>("write");
  const int fd = real_open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const std::string text = std::to_string(calls) + "\n";
  real_write(fd, text.data(), text.size());
  close(fd);
}

// As the installer ends, after its own objects are gone: every name it gave
// is on disk before its exit status reports the run.
__attribute__((destructor)) void CheckNamesAtExit() {
  if (IsInstaller() && !NamesNotOnDisk().empty()) Report("ended with a name not on disk");
}

}  // namespace

// Each function counts its call and then does what the C library does.
#define PASS_THROUGH(result, name, params, args)    \
  extern "C" result name params {                   \
    using Function = result(*) params;              \
    static const auto real = Next<Function>(#name); \
    Point();                                        \
    return real args;                               \
  }

PASS_THROUGH(ssize_t, read, (int fd, void* bytes, size_t size), (fd, bytes, size))
PASS_THROUGH(ssize_t, pread, (int fd, void* bytes, size_t size, off_t at), (fd, bytes, size, at))
PASS_THROUGH(ssize_t, pwrite, (int fd, const void* bytes, size_t size, off_t at),
             (fd, bytes, size, at))
PASS_THROUGH(int, close, (int fd), (fd))
PASS_THROUGH(int, ftruncate, (int fd, off_t size), (fd, size))
PASS_THROUGH(int, fchmod, (int fd, mode_t mode), (fd, mode))
PASS_THROUGH(int, fchown, (int fd, uid_t owner, gid_t group), (fd, owner, group))
PASS_THROUGH(int, futimens, (int fd, const struct timespec* times), (fd, times))
// The C library's flock() shares its name with fcntl.h's struct flock.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
PASS_THROUGH(int, flock, (int fd, int operation), (fd, operation))
#pragma GCC diagnostic pop
extern "C" int link(const char* from, const char* to) {
  using Function = int (*)(const char*, const char*);
  static const auto real = Next<Function>("link");
  Point();
  ChangingName(to);
  const int linked = real(from, to);
  if (linked == 0) ChangedName(to);
  return linked;
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  using Function = int (*)(int, const char*, int, const char*, int);
  static const auto real = Next<Function>("linkat");
  Point();
  struct stat info {};
  if ((flags & AT_EMPTY_PATH) != 0 ? fstat(from_dir, &info) == 0
                                   : fstatat(from_dir, from, &info, 0) == 0) {
    Naming(to, info);
  }
  ChangingName(to);
  const int linked = real(from_dir, from, to_dir, to, flags);
  if (linked == 0 && to_dir == AT_FDCWD) ChangedName(to);
  return linked;
}
PASS_THROUGH(int, mkdir, (const char* path, mode_t mode), (path, mode))
extern "C" int unlink(const char* path) {
  using Function = int (*)(const char*);
  static const auto real = Next<Function>("unlink");
  Point();
  ChangingName(path);
  return real(path);
}
extern "C" int rmdir(const char* path) {
  using Function = int (*)(const char*);
  static const auto real = Next<Function>("rmdir");
  Point();
  ChangingName(path);
  return real(path);
}
PASS_THROUGH(DIR*, opendir, (const char* path), (path))
PASS_THROUGH(int, posix_spawn,
             (pid_t * child, const char* path, const posix_spawn_file_actions_t* actions,
              const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]),
             (child, path, actions, attributes, argv, envp))

extern "C" int open(const char* path, int flags, ...) {
  using Function = int (*)(const char*, int, ...);
  static const auto real = Next<Function>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  Point();
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (IsInstaller() && exclusive &&
      (!record || Unflushed().count(*record) != 0 || record_directory_unflushed)) {
    Report(std::string("made before its record was on disk: ") + path);
  }
  struct stat before {};
  const bool existed = lstat(path, &before) == 0;
  const int fd = real(path, flags, mode);
  if (fd >= 0 && IsInstaller() && IsRecord(path)) {
    struct stat info {};
    if (fstat(fd, &info) == 0) record = Node{info.st_dev, info.st_ino};
    if (!existed) record_directory_unflushed = DirectoryOf(path);
  }
  return fd;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  using Function = ssize_t (*)(int, const void*, size_t);
  static const auto real = Next<Function>("write");
  Point();
  const ssize_t written = real(fd, bytes, size);
  if (written > 0) Written(fd);
  return written;
}

extern "C" int fsync(int fd) {
  using Function = int (*)(int);
  static const auto real = Next<Function>("fsync");
  Point();
  const int synced = real(fd);
  if (synced == 0) Flushed(fd);
  return synced;
}

extern "C" int rename(const char* from, const char* to) {
  using Function = int (*)(const char*, const char*);
  static const auto real = Next<Function>("rename");
  Point();
  Renaming(from);
  ChangingName(to);
  const int renamed = real(from, to);
  if (renamed == 0) ChangedName(to);
  return renamed;
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) {
  using Function = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto real = Next<Function>("renameat2");
  Point();
  if (from_dir == AT_FDCWD) Renaming(from);
  ChangingName(to);
  const int renamed = real(from_dir, from, to_dir, to, flags);
  if (renamed == 0 && to_dir == AT_FDCWD) ChangedName(to);
  return renamed;
}
