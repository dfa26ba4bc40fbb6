// The POSIX backend's HKEY_CURRENT_USER: a REGEDIT4 file.
#ifndef PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_
#define PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_io.h"
#include "platform/regedit4.h"

namespace pendrake {

/// Where the store lives: $XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg,
/// or under $HOME/.config when XDG_CONFIG_HOME is unset; empty when neither
/// is set.
std::string RegistryStorePath();

/// The store's lock file, beside it.
std::string StoreLockPath(const std::string& store_path);

/// Takes the run lock (flock on the store's lock file, made with the
/// store's directory when missing) and answers the descriptor that holds it until it
/// is closed; none when it could not be had, with `busy` set when another
/// process held it for all of `wait_milliseconds` (0: not waiting at all,
/// kWaitForever: until it lets go).
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
FileDescriptor LockStore(const std::string& store_path, std::uint32_t wait_milliseconds,
                         bool* busy);

/// A registry object over the store file at `store_path` (a link's target,
/// when it is a symbolic link, whose mode and owner it keeps). It takes no
/// lock of its own: installers take turns by the run lock (LockStore),
/// which the platform holds for the whole run. The store is read once;
/// changes are kept in memory, and the whole store is written (PutInPlace,
/// with `files` and a record of the store's own in its directory, where
/// only the user writes) by Flush and, when anything changed after it,
/// at the object's end. A store that does not parse, or is no regular file,
/// is never written: every operation on it fails.
std::unique_ptr<Registry> OpenRegistryStore(const std::string& store_path, FilePrimitives& files);

/// The file the store's path stands for, as a registry object writes it: a
/// symbolic link's target.
std::string RegistryStoreFile(const std::string& store_path);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_
