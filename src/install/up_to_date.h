// The end of a run that finds everything installed already.
#ifndef PENDRAKE_INSTALL_UP_TO_DATE_H_
#define PENDRAKE_INSTALL_UP_TO_DATE_H_

#include <string>

#include "common/console.h"
#include "platform/platform.h"

namespace pendrake {

/// Ends a run in which every archive found is installed into the install
/// directory already (`InstallDir` as typed, `full_dir` its full form):
/// only the current user's mount table may be missing, and it is written
/// as a full run writes it, the user's old tree saved first. Nothing else
/// is touched but what a killed run recorded (RunRecord). Returns the
/// exit status: done, or refused, with nothing changed, when the record
/// cannot be kept or the old tree could not be saved.
int EndInstalledAlready(Console& console, Platform& platform, const std::string& InstallDir,
                        const std::string& full_dir);

}  // namespace pendrake

#endif  // PENDRAKE_INSTALL_UP_TO_DATE_H_
