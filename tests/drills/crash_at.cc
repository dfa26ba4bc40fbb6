// Preloaded into the installer by the crash drill to end it at a chosen
// file-system call, as a crash or a kill would:
// - PENDRAKE_CRASH_AT=N kills the process (SIGKILL) at its Nth call of one
//   of the functions below, before the call is made;
// - PENDRAKE_CRASH_COUNT=FILE writes the number of such calls a run made to
//   FILE when the process exits normally;
// - PENDRAKE_UNFLUSHED=FILE appends to FILE the name of every file that is
//   renamed while bytes written to it are not yet on disk (written, and no
//   fsync since): each new file must be flushed before it takes its name.
// Only install.exe counts: the tar it starts runs untouched. Calls that only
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
    return std::strcmp(name != nullptr ? name + 1 : path, "install.exe") == 0;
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

// The files written to and not flushed since, by device and inode.
std::set<std::pair<dev_t, ino_t>>& Unflushed() {
  static std::set<std::pair<dev_t, ino_t>> files;
  return files;
}

void Written(int fd) {
  struct stat info {};
  if (IsInstaller() && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    Unflushed().insert({info.st_dev, info.st_ino});
  }
}

void Flushed(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0) Unflushed().erase({info.st_dev, info.st_ino});
}

// Notes a file that takes a name with bytes not yet on disk.
void Renaming(const char* from) {
  const char* file = std::getenv("PENDRAKE_UNFLUSHED");
  struct stat info {};
  if (file == nullptr || !IsInstaller() || lstat(from, &info) != 0 ||
      Unflushed().count({info.st_dev, info.st_ino}) == 0) {
    return;
  }
  using OpenFunction = int (*)(const char*, int, ...);
  using WriteFunction = ssize_t (*)(int, const void*, size_t);
  static const auto real_open = Next<OpenFunction>("open");
  static const auto real_write = Next<WriteFunction>("write");
  const int fd = real_open(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string line = std::string(from) + "\n";
  real_write(fd, line.data(), line.size());
  close(fd);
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
PASS_THROUGH(int, link, (const char* from, const char* to), (from, to))
PASS_THROUGH(int, mkdir, (const char* path, mode_t mode), (path, mode))
PASS_THROUGH(int, unlink, (const char* path), (path))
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
  return real(path, flags, mode);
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
  return real(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) {
  using Function = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto real = Next<Function>("renameat2");
  Point();
  if (from_dir == AT_FDCWD) Renaming(from);
  return real(from_dir, from, to_dir, to, flags);
}
