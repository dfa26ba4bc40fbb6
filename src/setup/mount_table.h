// The tools' runtime mount table in the current user's registry.
#ifndef PENDRAKE_SETUP_MOUNT_TABLE_H_
#define PENDRAKE_SETUP_MOUNT_TABLE_H_

#include <string>

#include "platform/platform.h"
#include "platform/regedit4.h"

namespace pendrake {

/// The runtime's settings tree in HKEY_CURRENT_USER, as the registry takes
/// it: the tree WriteMountTable replaces.
inline constexpr char kSettingsTreePath[] = "Software\\Cygnus Solutions\\CYGWIN.DLL setup";

/// Replaces the runtime's settings tree in HKEY_CURRENT_USER with the five
/// mount entries, the root entry pointing at `install_dir` as the caller
/// gives it (the full form the run uses). The tree it deletes must have
/// been saved first, in a copy made now (SaveRegistryBackup). Raises ERegistryException when a
/// mount key cannot be created or a value cannot be set; what was written
/// before stays.
void WriteMountTable(Registry& registry, const std::string& install_dir);

/// Whether the current user's registry holds the five mount entries exactly
/// as WriteMountTable writes them for `install_dir`: each of their four
/// values with its type and data (the root entry naming `install_dir`).
/// What else the tree holds beside them is the user's. False when they
/// cannot be read.
bool HasMountTable(Registry& registry, const std::string& install_dir);

/// The settings tree as WriteMountTable leaves it for `install_dir`: the
/// five mount entries and the keys above them, nothing else.
RegistryTree MountTableTree(const std::string& install_dir);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_MOUNT_TABLE_H_
