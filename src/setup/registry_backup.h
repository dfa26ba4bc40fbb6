// The copies of a user's settings tree that an install keeps before it
// changes the tree: REGEDIT4 files that regedit imports to put the tree
// back. They are kept where only that user writes (Registry::CopiesDir),
// each made new by the run that relies on it and numbered in the order they
// were made, so that no file that merely stands at such a name is ever
// taken for a copy, and no copy ever replaces another.
#ifndef PENDRAKE_SETUP_REGISTRY_BACKUP_H_
#define PENDRAKE_SETUP_REGISTRY_BACKUP_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pendrake {

/// What every copy's file name begins with.
inline constexpr char kRegistryBackupPrefix[] = "registry-before-install";

/// The file name of copy number `number` of the registry of `owner`
/// (Registry::Owner): "registry-before-install", then "." and each part of
/// the owner, then "." and the number, then ".reg". In a part, ASCII letters,
/// digits and "-" stand as they are and every other byte as "_" and two
/// hexadecimal digits, so that any name makes one every file system takes
/// (no separator, no space, nothing beyond ASCII) and, as "." is never
/// left in a part, two owners or two numbers never share one.
std::string RegistryBackupName(const std::vector<std::string>& owner, unsigned number);

/// The path of the file `name` in the directory `dir`, one "\" between them.
std::string PathIn(const std::string& dir, const std::string& name, const LeadBytes& lead);

/// What the key `path` of HKEY_CURRENT_USER and every key below it hold, as
/// a REGEDIT4 text that restores it, written in the code page whose lead
/// bytes are `lead`. For a key that is not there, the header and a comment
/// saying so: restoring then means deleting the key. Nothing when the tree
/// cannot be read whole or a name cannot be written in REGEDIT4.
std::optional<std::string> RegistryBackupText(Registry& registry, const std::string& path,
                                              const LeadBytes& lead);

/// Saves the tree at `path` of `registry`, the current user's, as a new copy
/// in the registry's CopiesDir: a file this call makes where nothing stood,
/// numbered after every copy of this owner's there, then read back and found
/// to hold the tree as it is now. Stores the copy's path in `file` (the
/// number it was to have when it was not saved; empty when there is no
/// directory for copies). False when the tree cannot be read or written
/// exactly, or the copy cannot be made or read back whole: then no copy of
/// this call's is left, and the tree must stay as it is.
bool SaveRegistryBackup(Platform& platform, Registry& registry, const std::string& path,
                        std::string* file);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_REGISTRY_BACKUP_H_
