// The copy of a user's settings tree that an install keeps before it first
// deletes the tree: a REGEDIT4 file in the install directory that regedit
// imports to put the tree back. Each user's registry has a copy of its own,
// named after its owner, so that one user's is never taken for another's.
#ifndef PENDRAKE_SETUP_REGISTRY_BACKUP_H_
#define PENDRAKE_SETUP_REGISTRY_BACKUP_H_

#include <optional>
#include <string>

#include "platform/platform.h"

namespace pendrake {

/// The copy's file name where the system keeps one registry for everyone
/// (Registry::Owner empty).
inline constexpr char kRegistryBackupName[] = "registry-before-install.reg";

/// The copy's file name for the registry of `owner` (Registry::Owner):
/// "registry-before-install-OWNER.reg", the owner's ASCII letters, digits
/// and "-" as they are and every other byte as "_" and two hexadecimal
/// digits, so that any user name makes a name every file system takes
/// (no separator, no space, nothing beyond ASCII) and two owners never
/// share one; kRegistryBackupName for no owner.
std::string RegistryBackupName(const std::string& owner);

/// The path of the file `name` in the directory `dir`, one "\" between them.
std::string PathIn(const std::string& dir, const std::string& name, const LeadBytes& lead);

/// What the key `path` of HKEY_CURRENT_USER and every key below it hold, as
/// a REGEDIT4 text that restores it, written in the code page whose lead
/// bytes are `lead`. For a key that is not there, the header and a comment
/// saying so: restoring then means deleting the key. Nothing when the tree
/// cannot be read whole or a name cannot be written in REGEDIT4.
std::optional<std::string> RegistryBackupText(Registry& registry, const std::string& path,
                                              const LeadBytes& lead);

/// Makes sure that the current user's copy of the tree at `path` in the
/// directory `dir` holds the tree as it was before this user's first
/// install: when there is no entry of its name, the tree is written there
/// now, never replacing a file; a file there already is the state an
/// earlier run saved and stays as it is. Stores the copy's file name in
/// `name`. False when neither holds (the tree cannot be read or written
/// exactly, the file cannot be placed, a directory has its name): then the
/// tree must stay.
bool SaveRegistryBackup(Platform& platform, const std::string& path, const std::string& dir,
                        std::string* name);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_REGISTRY_BACKUP_H_
