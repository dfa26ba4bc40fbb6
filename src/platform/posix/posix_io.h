// Small file helpers shared by the POSIX backend's parts.
#ifndef PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
#define PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_placement.h"

namespace pendrake {

/// `path` as the system takes it: "\" and "/" both separate path
/// components, and the system only knows "/".
std::string NativePath(std::string path);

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

/// Reads a whole regular file; nothing when it cannot be opened or read, is
/// no regular file (a FIFO or a device is never waited on) or holds more than
/// `limit` bytes.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit = SIZE_MAX);

/// Renames without ever replacing: false, changing nothing, when `to` exists.
/// Where the file system has neither the no-replace rename nor hard links,
/// the name is first taken with an exclusive create and then renamed over.
bool RenameNoReplace(const std::string& from, const std::string& to);

/// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);

/// Files put in place as this system does it: an exclusive create, fsync,
/// rename (which replaces a link itself), and an fsync of the directory
/// before the next name is given; at a free name, an unnamed file (O_TMPFILE)
/// linked there once it is on disk.
class PosixFiles : public FilePrimitives {
 public:
  /// "/" alone separates, and a path may be as long as the system takes.
  /// Names are bytes, and no byte of a UTF-8 character beyond ASCII is a
  /// "\": there are no lead bytes.
  PosixFiles() : FilePrimitives(SystemPaths{true, 0, nullptr, false}) {}
  /// The names given last go on disk as the program ends, before its exit
  /// status: the last file of a run is as durable as the first.
  ~PosixFiles() override { SyncPending(); }
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;
  PlaceEntry Inspect(const std::string& path) override;
  bool WriteNewFrom(const std::string& path, const Produce& produce, const std::string& model,
                    const std::function<bool()>& made) override;
  bool CopyNew(const std::string& source, const std::string& path,
               const std::function<bool()>& made) override;
  WholeResult WriteWholeFrom(const std::string& path, const Produce& produce,
                             const std::string& model) override;
  WholeResult CopyWhole(const std::string& source, const std::string& path) override;
  RenameResult Rename(const std::string& from, const std::string& to, IfExists if_exists) override;
  bool Remove(const std::string& path) override;
  bool RemoveEmptyDirectory(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  void SyncDirectory(const std::string& path) override;
  bool AppendDurably(const std::string& path, const std::string& text) override;
  std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) override;
  bool ReadPieces(const std::string& path,
                  const std::function<void(std::string_view)>& consume) override;
  /// Puts the directories of the names given since the last call on disk.
  void SyncPending();

 private:
  /// Gives the unnamed file `fd`, whole and on disk, the free name `path`.
  WholeResult Name(int fd, const std::string& path);

  /// Directories whose names are not yet on disk, each once.
  std::vector<std::string> pending_;
};

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
