// The install directory as a run takes it from its command line: refused
// in a form Windows does not keep, and worked out in the one full form
// every path and setting is made from.
#ifndef PENDRAKE_SETUP_INSTALL_DIR_H_
#define PENDRAKE_SETUP_INSTALL_DIR_H_

#include <string>

#include "platform/platform.h"

namespace pendrake {

/// Whether Windows makes and names the install directory `install_dir` as
/// typed: false for a device path ("\\?\C:\TOOLS") and for a name with a
/// part ending in a space.
bool UsableInstallDir(const std::string& install_dir, const LeadBytes& lead);

/// The install directory `install_dir` in the one full form the system
/// gives it, without a trailing separator but at a root ("C:\"); as typed
/// when the system gives none.
std::string FullInstallDir(Platform& platform, const std::string& install_dir);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_INSTALL_DIR_H_
