// Preloaded into the installer by the crash drill to end it at a chosen
// file-system call, as a crash or a kill would:
// - PENDRAKE_CRASH_AT=N kills the process (SIGKILL) at its Nth call of one
//   of the functions below, before the call is made;
// - PENDRAKE_CRASH_COUNT=FILE writes the number of such calls a run made to
//   FILE when the process exits normally.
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
#include <string>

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
PASS_THROUGH(ssize_t, write, (int fd, const void* bytes, size_t size), (fd, bytes, size))
PASS_THROUGH(ssize_t, pread, (int fd, void* bytes, size_t size, off_t at), (fd, bytes, size, at))
PASS_THROUGH(ssize_t, pwrite, (int fd, const void* bytes, size_t size, off_t at),
             (fd, bytes, size, at))
PASS_THROUGH(int, close, (int fd), (fd))
PASS_THROUGH(int, fsync, (int fd), (fd))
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
PASS_THROUGH(int, rename, (const char* from, const char* to), (from, to))
PASS_THROUGH(int, renameat2,
             (int from_dir, const char* from, int to_dir, const char* to, unsigned int flags),
             (from_dir, from, to_dir, to, flags))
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
