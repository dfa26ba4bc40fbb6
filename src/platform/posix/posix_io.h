// Small file helpers shared by the POSIX backend's parts.
#ifndef PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
#define PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pendrake {

/// Writes all `size` bytes, going on after interruptions and short writes.
bool WriteAll(int fd, const char* bytes, std::size_t size);

/// Reads a whole regular file; nothing when it cannot be opened or read, or
/// is no regular file (a FIFO or a device is never waited on).
std::optional<std::string> ReadRegularFile(const std::string& path);

/// Renames without ever replacing: false, changing nothing, when `to` exists.
/// Where the file system has neither the no-replace rename nor hard links,
/// the name is first taken with an exclusive create and then renamed over.
bool RenameNoReplace(const std::string& from, const std::string& to);

/// The name of this process's temporary file for `target`, beside it:
/// `target` followed by ".~pd" and the process id, so that a later run can
/// tell it from everything else and whose it was.
std::string TemporaryNameFor(const std::string& target);

/// Removes the temporary files (see TemporaryNameFor) in `directory` whose
/// processes are gone: what runs that were killed left behind.
void RemoveStaleTemporaries(const std::string& directory);

/// Puts a new file in `target`'s place, whole or not at all: this process's
/// temporary file beside it (see TemporaryNameFor), created with `mode` and
/// filled by `fill` (given its descriptor; false when it could not), is put
/// on disk and then renamed over `target`, or, without `replace`, to a
/// `target` that does not exist. Temporaries of runs that are gone are
/// removed first; this one is removed when anything fails.
bool WriteBeside(const std::string& target, mode_t mode, bool replace,
                 const std::function<bool(int fd)>& fill);

/// Puts the directory holding `path` on disk, with the names in it (after a
/// rename into it); false when the system reports an error.
bool SyncDirectoryOf(const std::string& path);

/// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_POSIX_POSIX_IO_H_
