// The POSIX backend's HKEY_CURRENT_USER: a REGEDIT4 file.
#ifndef PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_
#define PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_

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

/// Takes the store's lock (flock on its lock file, made with the store's
/// directory when missing) and answers the descriptor that holds it until it
/// is closed; none when it could not be had, with `busy` set when another
/// process holds it and `wait` was false.
FileDescriptor LockStore(const std::string& store_path, bool wait, bool* busy);

/// A registry object over the store file at `store_path` (a link's target,
/// when it is a symbolic link, whose mode and owner it keeps). It holds the
/// store's lock from its opening to its release, so that concurrent
/// installers take turns; `held_lock_fd`, when not -1, is a descriptor by
/// which this process already holds it (LockStore), and the object shares
/// that hold. Each change is in the file when it returns; on
/// release the store is rewritten compact and is on disk. A store that does
/// not parse, or is no regular file, is never written: every operation on it
/// fails.
std::unique_ptr<Registry> OpenRegistryStore(const std::string& store_path, int held_lock_fd = -1);

/// The tree the store holds, read as a writer reads it (a last section that
/// a killed writer cut short left out) but without taking its lock: an
/// empty hive when there is no store, nothing when it does not parse.
std::optional<RegistryTree> ReadRegistryStore(const std::string& store_path);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_POSIX_REGISTRY_STORE_H_
