// Copies of the install files in the tools bin directory.
#ifndef PENDRAKE_SETUP_INSTALL_FILES_H_
#define PENDRAKE_SETUP_INSTALL_FILES_H_

#include <string>

#include "common/console.h"
#include "platform/platform.h"

namespace pendrake {

/// Copies `source` to `destination_dir`\`name`. A copy already there is
/// replaced unless its date is later than the source's; then it is kept and
/// the line "Newer <name> exists!" says so. A copy there is also kept when
/// the source is missing or has no date. Otherwise, when the file is not put
/// in place (the copy failed, or a directory or a file whose date a DOS date
/// cannot hold stands in its place), the line "Unable to copy <name>" says
/// so and the result is false; when a running program holds the copy in
/// place, a line says that it is in use and what mends it. The copy in
/// place is dated from its directory entry, so one held open is still kept
/// when it is newer.
bool CopyInstallFile(Console& console, Platform& platform, const std::string& source,
                     const std::string& name, const std::string& destination_dir);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_INSTALL_FILES_H_
