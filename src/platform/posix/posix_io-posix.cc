#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_io.h"
#include "platform/temporary_names.h"

namespace pendrake {
namespace {

// Takes the lock on `fd` without waiting; false when a live writer holds it.
bool TryLock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether `fd` is still the file at `path`: a file that was renamed away or
// removed since it was opened is not.
bool StillAt(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Frees the name `temp` of a temporary that its maker left behind, and only
// then: every writer holds a lock on its temporary for as long as the
// temporary exists, and the system drops the lock of a process that is
// gone, so a temporary that can be locked is a dead run's. One that cannot
// is a live run's, written right now: this run waits for it to be renamed
// into place, for up to `waits` steps. False when the name is still taken
// after the wait, or holds something that is no regular file.
bool ClearLeftover(const std::string& temp, int waits = kLeftoverWaits) {
  for (int step = 0; step < waits; ++step) {
    FileDescriptor fd(open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const bool dead = TryLock(fd.get());
    // Still at its name while locked: its maker is gone and nobody else can
    // take it now.
    const bool removed = dead && StillAt(fd.get(), temp) && unlink(temp.c_str()) == 0;
    fd.Close();
    if (removed) return true;
    if (!dead && step + 1 < waits) usleep(static_cast<useconds_t>(kLeftoverWaitMs) * 1000);
  }
  return false;
}

// Makes `temp` new and locked: the lock is taken right after the file is
// made, and a sweeper that came in between (it found the file unlocked and
// removed it) is noticed and the file made again.
FileDescriptor CreateLocked(const std::string& temp, mode_t mode) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!ClearLeftover(temp)) return FileDescriptor();
    FileDescriptor fd(
        open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;  // another run made it meanwhile
      return fd;
    }
    if (TryLock(fd.get()) && StillAt(fd.get(), temp)) return fd;
  }
  return FileDescriptor();
}

}  // namespace

bool FileDescriptor::Close() {
  if (fd_ < 0) return true;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  return closed;
}

void SweepLeftover(const std::string& target) { ClearLeftover(TemporaryNameFor(target), 1); }

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text;
  text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done == text.size()) text.resize(text.size() + 65536);  // it grew meanwhile
    const ssize_t got = read(fd.get(), &text[done], text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails on an
  // existing name just as well.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) return false;
  // Nor hard links: the name is taken first, exclusively, so that nobody
  // else's entry can be there, and then the file is renamed over that empty
  // placeholder of our own.
  struct stat source {};
  if (lstat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
  if (!FileDescriptor(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)).valid()) {
    return false;
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

bool WriteBeside(const std::string& target, mode_t mode, bool replace,
                 const std::function<bool(int fd)>& fill) {
  const std::string temp = TemporaryNameFor(target);
  FileDescriptor fd = CreateLocked(temp, mode);
  if (!fd.valid()) return false;
  bool written = fill(fd.get()) && fsync(fd.get()) == 0;
  // rename() replaces a link at the name itself, never what it points to.
  // The lock is held until the temporary has taken the name (or is gone).
  if (written) {
    written = replace ? rename(temp.c_str(), target.c_str()) == 0 : RenameNoReplace(temp, target);
  }
  if (!written) unlink(temp.c_str());
  return fd.Close() && written;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncDirectoryOf(const std::string& path) {
  const FileDescriptor directory(
      open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.valid() && fsync(directory.get()) == 0;
}

}  // namespace pendrake
