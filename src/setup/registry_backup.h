// The copy of a registry tree that an install keeps before it deletes the
// tree: a REGEDIT4 file that regedit imports to put the tree back.
#ifndef PENDRAKE_SETUP_REGISTRY_BACKUP_H_
#define PENDRAKE_SETUP_REGISTRY_BACKUP_H_

#include <optional>
#include <string>

#include "platform/platform.h"

namespace pendrake {

/// The backup's file name in the install directory.
inline constexpr char kRegistryBackupName[] = "registry-before-install.reg";

/// The backup's path in the directory `install_dir`, one "\" between them.
std::string RegistryBackupPath(const std::string& install_dir, const LeadBytes& lead);

/// What the key `path` of HKEY_CURRENT_USER and every key below it hold, as
/// a REGEDIT4 text that restores it. For a key that is not there, the header
/// and a comment saying so: restoring then means deleting the key. Nothing
/// when the tree cannot be read whole.
std::optional<std::string> RegistryBackupText(Registry& registry, const std::string& path);

/// Makes sure the file `file` holds the state of the tree at `path` from
/// before the first install: when there is no entry of that name, the tree
/// is written there now; a file there already is the state an earlier run
/// saved and stays as it is. False when neither holds (the tree cannot be
/// read, the file cannot be written, a directory has its name): then the
/// tree must stay.
bool SaveRegistryBackup(Platform& platform, Registry& registry, const std::string& path,
                        const std::string& file);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_REGISTRY_BACKUP_H_
