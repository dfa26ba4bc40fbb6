// Small file helpers shared by the POSIX backend's parts.
#ifndef PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
#define PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace pendrake {

/// An open file descriptor, closed when its holder goes; -1 holds none.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Closes it now, holding none after; whether the system reported
  /// success (true when there was none to close).
  bool Close();

 private:
  int fd_ = -1;
};

/// Writes all `size` bytes, going on after interruptions and short writes.
bool WriteAll(int fd, const char* bytes, std::size_t size);

/// Reads a whole regular file; nothing when it cannot be opened or read, or
/// is no regular file (a FIFO or a device is never waited on).
std::optional<std::string> ReadRegularFile(const std::string& path);

/// Renames without ever replacing: false, changing nothing, when `to` exists.
/// Where the file system has neither the no-replace rename nor hard links,
/// the name is first taken with an exclusive create and then renamed over.
bool RenameNoReplace(const std::string& from, const std::string& to);

/// Puts a new file in `target`'s place, whole or not at all: the temporary
/// file beside it (TemporaryNameFor), created with `mode` and filled by
/// `fill` (given its descriptor; false when it could not), is put on disk
/// and then renamed over `target`, or, without `replace`, to a `target` that
/// does not exist. The temporary is locked (flock) for as long as it exists,
/// so that another run can tell it from one a killed run left: that one is
/// removed first, while a live run's is waited for. This one is removed
/// when anything fails.
bool WriteBeside(const std::string& target, mode_t mode, bool replace,
                 const std::function<bool(int fd)>& fill);

/// Removes the temporary beside `target` (TemporaryNameFor) when a killed
/// run left it; a live run's, locked by its writer, stays.
void SweepLeftover(const std::string& target);

/// Puts the directory holding `path` on disk, with the names in it (after a
/// rename into it); false when the system reports an error.
bool SyncDirectoryOf(const std::string& path);

/// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
