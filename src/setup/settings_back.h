// A user's settings tree put back as it was before pendrake was installed
// for them, from the oldest copy an install saved (registry_backup.h).
#ifndef PENDRAKE_SETUP_SETTINGS_BACK_H_
#define PENDRAKE_SETUP_SETTINGS_BACK_H_

#include <string>

#include "platform/platform.h"

namespace pendrake {

/// How putting the settings tree back ended.
enum class SettingsBack {
  /// Put back from the copy, or deleted where there was no tree before.
  kPutBack,
  /// As it was before already; nothing was changed.
  kAsBefore,
  /// Neither this program's table for the install directory nor what it
  /// was before: the user changed it since. It stays as it is.
  kChanged,
  /// The tree, the copy or the note of a restore under way cannot be read
  /// or written: the tree stays as it is.
  kUnreadable,
};

struct SettingsOutcome {
  SettingsBack how = SettingsBack::kUnreadable;
  /// The copy it was put back from; empty where there was none.
  std::string copy;
  /// What could not be read or written, for kUnreadable: the registry, or
  /// the file named.
  std::string unreadable;
};

/// Puts the current user's settings tree back as their oldest copy holds it
/// (no tree where they have no copy), while the tree holds exactly this
/// program's table for `install_dir` (its full form) and nothing else. A
/// restore stopped half way (a kill, a power cut) is finished by the next
/// call: a note beside the copies, made before the tree is touched and
/// removed once it is on disk, says that one is under way. Raises
/// ERegistryException when a key or value cannot be written.
SettingsOutcome PutSettingsBack(Platform& platform, const std::string& install_dir);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_SETTINGS_BACK_H_
