// Preloaded into the installer by the fault drills to break the file system
// under it:
// - PENDRAKE_FAIL_RENAME_AT=N makes the Nth call of rename() fail with EIO;
// - PENDRAKE_FAIL_STORE_WRITE=1 makes every write() into the registry
//   store's new form (the file beside HKEY_CURRENT_USER.reg that takes its
//   place) fail with ENOSPC, as on a full disk;
// - PENDRAKE_NO_RENAMEAT2=1 makes renameat2() fail with EINVAL, as on a file
//   system without the no-replace rename;
// - PENDRAKE_NO_LINK=1 makes link() fail with EPERM, as on one without hard
//   links.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '1';
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static std::atomic<long> calls{0};
  using RenameFunction = int (*)(const char*, const char*);
  static const auto real = Next<RenameFunction>("rename");
  const char* at = std::getenv("PENDRAKE_FAIL_RENAME_AT");
  if (at != nullptr && ++calls == std::atol(at)) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) {
  using Renameat2Function = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto real = Next<Renameat2Function>("renameat2");
  if (Set("PENDRAKE_NO_RENAMEAT2")) {
    errno = EINVAL;
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

extern "C" int link(const char* from, const char* to) {
  using LinkFunction = int (*)(const char*, const char*);
  static const auto real = Next<LinkFunction>("link");
  if (Set("PENDRAKE_NO_LINK")) {
    errno = EPERM;
    return -1;
  }
  return real(from, to);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  using WriteFunction = ssize_t (*)(int, const void*, size_t);
  static const auto real = Next<WriteFunction>("write");
  if (Set("PENDRAKE_FAIL_STORE_WRITE")) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    target[length < 0 ? 0 : length] = '\0';
    const char* name = std::strrchr(target, '/');
    if (name != nullptr && std::strncmp(name, "/HKEY_CURRENT_USER.~p", 21) == 0) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fd, bytes, size);
}
