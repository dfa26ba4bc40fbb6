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

namespace {

// Puts the directory `dir` on disk, with the names in it; false when the
// system reports an error.
bool SyncDirectoryAt(const std::string& dir) {
  const FileDescriptor directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.valid() && fsync(directory.get()) == 0;
}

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

namespace {

// Writes what `produce` gives to the open file `fd`, with the mode and owner
// of the file `model` when there is one, and puts it on disk.
bool Fill(int fd, const FilePrimitives::Produce& produce, const std::string& model) {
  // Through a buffer: a few large writes, whatever the pieces.
  std::string buffer;
  bool written = true;
  produce([&](std::string_view piece) {
    buffer.append(piece);
    if (buffer.size() >= 65536) {
      written = written && WriteAll(fd, buffer.data(), buffer.size());
      buffer.clear();
    }
  });
  written = written && WriteAll(fd, buffer.data(), buffer.size());
  struct stat existing {};
  if (written && stat(model.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    written = fchmod(fd, existing.st_mode & 07777) == 0;
    // Written by root over someone else's file, it stays theirs.
    if (written && existing.st_uid != geteuid()) {
      written = fchown(fd, existing.st_uid, existing.st_gid) == 0;
    }
  }
  return written && fsync(fd) == 0;
}

// Copies the open regular file `in`, whose entry `info` describes, into the
// open file `out`, with its last-write time, writable by its owner even from
// a read-only medium (a later run must be able to replace it), and puts it
// on disk.
bool FillCopy(int in, const struct stat& info, int out) {
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  return CopyContents(in, out) && fchmod(out, (info.st_mode & 07777) | S_IWUSR) == 0 &&
         futimens(out, times) == 0 && fsync(out) == 0;
}

// The source of a copy, open, and what it is; none unless a regular file.
FileDescriptor OpenSource(const std::string& source, struct stat* info) {
  FileDescriptor in(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid() || fstat(in.get(), info) != 0 || !S_ISREG(info->st_mode)) return {};
  return in;
}

// A new file with no name yet in the directory that is to hold `path`; none
// where the system or the file system makes no such files (*unsupported),
// or on any other failure.
FileDescriptor OpenUnnamed(const std::string& path, mode_t mode, bool* unsupported) {
  FileDescriptor fd(open(DirectoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  *unsupported = !fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
  return fd;
}

}  // namespace

bool PosixFiles::WriteNewFrom(const std::string& path, const Produce& produce,
                              const std::string& model, const std::function<bool()>& made) {
  const FileDescriptor fd(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  if ((!made || made()) && Fill(fd.get(), produce, model)) return true;
  // Made new just now (O_EXCL): the name is this call's own.
  unlink(path.c_str());
  return false;
}

bool PosixFiles::CopyNew(const std::string& source, const std::string& path,
                         const std::function<bool()>& made) {
  struct stat info {};
  const FileDescriptor in = OpenSource(source, &info);
  if (!in.valid()) return false;
  const FileDescriptor out(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return false;
  if ((!made || made()) && FillCopy(in.get(), info, out.get())) return true;
  // Made new just now (O_EXCL): the name is this call's own.
  unlink(path.c_str());
  return false;
}

WholeResult PosixFiles::WriteWholeFrom(const std::string& path, const Produce& produce,
                                       const std::string& model) {
  bool unsupported = false;
  const FileDescriptor fd = OpenUnnamed(path, 0666, &unsupported);
  if (!fd.valid()) return unsupported ? WholeResult::kCannot : WholeResult::kFailed;
  if (!Fill(fd.get(), produce, model)) return WholeResult::kFailed;
  return Name(fd.get(), path);
}

WholeResult PosixFiles::CopyWhole(const std::string& source, const std::string& path) {
  struct stat info {};
  const FileDescriptor in = OpenSource(source, &info);
  if (!in.valid()) return WholeResult::kFailed;
  bool unsupported = false;
  const FileDescriptor out = OpenUnnamed(path, 0600, &unsupported);
  if (!out.valid()) return unsupported ? WholeResult::kCannot : WholeResult::kFailed;
  if (!FillCopy(in.get(), info, out.get())) return WholeResult::kFailed;
  return Name(out.get(), path);
}

WholeResult PosixFiles::Name(int fd, const std::string& path) {
  SyncPending();
  // Through /proc, as anyone may; failing that, directly, as a process with
  // the capability to may. The name is never replaced.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
      (errno != EEXIST && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)) {
    return WholeResult::kMade;
  }
  // A name taken meanwhile is someone else's; without /proc and the
  // capability, the file is made beside its target instead.
  return errno == EEXIST ? WholeResult::kFailed : WholeResult::kCannot;
}

void PosixFiles::SyncPending() {
  for (const std::string& dir : pending_) SyncDirectoryAt(dir);
  pending_.clear();
}

// A file in use is replaced all the same here: a program keeps what it
// opened, and a rename takes only the name.
RenameResult PosixFiles::Rename(const std::string& from, const std::string& to,
                                IfExists if_exists) {
  SyncPending();
  const bool renamed = if_exists == IfExists::kReplace ? rename(from.c_str(), to.c_str()) == 0
                                                       : RenameNoReplace(from, to);
  return renamed ? RenameResult::kRenamed : RenameResult::kFailed;
}

bool PosixFiles::Remove(const std::string& path) {
  SyncPending();
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PosixFiles::IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool PosixFiles::RemoveEmptyDirectory(const std::string& path) {
  SyncPending();
  // rmdir takes no link: a link to a directory fails as a file would.
  return rmdir(path.c_str()) == 0;
}

void PosixFiles::SyncDirectory(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  if (std::find(pending_.begin(), pending_.end(), dir) == pending_.end()) pending_.push_back(dir);
}

bool PosixFiles::AppendDurably(const std::string& path, const std::string& text) {
  struct stat info {};
  const bool made = lstat(path.c_str(), &info) != 0;
  const FileDescriptor fd(
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  return fd.valid() && WriteAll(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0 &&
         (!made || SyncDirectoryAt(DirectoryOf(path)));
}

std::optional<std::string> PosixFiles::ReadWhole(const std::string& path, std::size_t limit) {
  return ReadRegularFile(path, limit);
}

bool PosixFiles::ReadPieces(const std::string& path,
                            const std::function<void(std::string_view)>& consume) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace pendrake
