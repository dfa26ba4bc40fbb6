#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_io.h"

namespace pendrake {

std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool FileDescriptor::Close() {
  if (fd_ < 0) return true;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  return closed;
}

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

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::nullopt;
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
    if (done > limit) return std::nullopt;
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

namespace {

// Copies the open file `in` into the open file `out`.
bool CopyContents(int in, int out) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

PlaceEntry PosixFiles::Inspect(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PlaceEntry::kMissing : PlaceEntry::kUnreadable;
  }
  // A link to a directory stands for that directory, as a Windows junction
  // does; any other link is replaced itself, never written through.
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    const bool to_directory = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return to_directory ? PlaceEntry::kDirectory : PlaceEntry::kFile;
  }
  if (S_ISDIR(info.st_mode)) return PlaceEntry::kDirectory;
  if (!S_ISREG(info.st_mode)) return PlaceEntry::kOther;
  // A file without write permission stands for a read-only one, which
  // Windows will not replace, not even for an administrator.
  return (info.st_mode & S_IWUSR) != 0 ? PlaceEntry::kFile : PlaceEntry::kReadOnlyFile;
}

bool PosixFiles::WriteNewFrom(const std::string& path, const Produce& produce,
                              const std::string& model) {
  const FileDescriptor fd(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  // Through a buffer: a few large writes, whatever the pieces.
  std::string buffer;
  bool written = true;
  produce([&](std::string_view piece) {
    buffer.append(piece);
    if (buffer.size() >= 65536) {
      written = written && WriteAll(fd.get(), buffer.data(), buffer.size());
      buffer.clear();
    }
  });
  written = written && WriteAll(fd.get(), buffer.data(), buffer.size());
  struct stat existing {};
  if (written && stat(model.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    written = fchmod(fd.get(), existing.st_mode & 07777) == 0;
    // Written by root over someone else's file, it stays theirs.
    if (written && existing.st_uid != geteuid()) {
      written = fchown(fd.get(), existing.st_uid, existing.st_gid) == 0;
    }
  }
  return written && fsync(fd.get()) == 0;
}

bool PosixFiles::CopyNew(const std::string& source, const std::string& path) {
  const FileDescriptor in(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!in.valid() || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const FileDescriptor out(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return false;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // Writable by its owner, even from a read-only medium: a later run must
  // be able to replace it.
  return CopyContents(in.get(), out.get()) &&
         fchmod(out.get(), (info.st_mode & 07777) | S_IWUSR) == 0 &&
         futimens(out.get(), times) == 0 && fsync(out.get()) == 0;
}

// A file in use is replaced all the same here: a program keeps what it
// opened, and a rename takes only the name.
RenameResult PosixFiles::Rename(const std::string& from, const std::string& to,
                                IfExists if_exists) {
  const bool renamed = if_exists == IfExists::kReplace ? rename(from.c_str(), to.c_str()) == 0
                                                       : RenameNoReplace(from, to);
  return renamed ? RenameResult::kRenamed : RenameResult::kFailed;
}

bool PosixFiles::Remove(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PosixFiles::SyncDirectory(const std::string& path) { return SyncDirectoryOf(path); }

bool PosixFiles::AppendDurably(const std::string& path, const std::string& text) {
  struct stat info {};
  const bool made = lstat(path.c_str(), &info) != 0;
  const FileDescriptor fd(
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  return fd.valid() && WriteAll(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0 &&
         (!made || SyncDirectoryOf(path));
}

std::optional<std::string> PosixFiles::ReadWhole(const std::string& path, std::size_t limit) {
  return ReadRegularFile(path, limit);
}

}  // namespace pendrake
