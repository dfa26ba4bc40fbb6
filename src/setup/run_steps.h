// The steps that a full install and a run that finds everything installed
// share: the run's record in the install directory, and the current user's
// registry entries.
#ifndef PENDRAKE_SETUP_RUN_STEPS_H_
#define PENDRAKE_SETUP_RUN_STEPS_H_

#include <string>

#include "common/console.h"
#include "platform/platform.h"
#include "setup/placed_files.h"

namespace pendrake {

/// The last line of a run that stopped before it changed anything.
inline constexpr char kNothingChanged[] = "Nothing was changed.";

/// One run at a time changes a machine: takes the run lock, which install
/// and remove share. A second run says why it stands still ("Waiting for
/// another install to finish..."), then goes on once the first has ended.
/// False, with its lines printed and nothing changed, when the other run
/// does not end within five minutes.
bool WaitForRunLock(Console& console, Platform& platform);

/// Begins `record`, the run's record of the files it places in the install
/// directory (`targets`), tidying what a killed run recorded there. False,
/// with its lines printed and nothing changed, when no record can be kept.
bool BeginRunRecord(Console& console, RunRecord& record, const RunTargets& targets);

/// The line of the step that gives the user the mount table.
inline constexpr char kRegistryEntriesLine[] = "Creating Registry Entries...";

/// The current user's mount table for `full_dir`, through one registry
/// object: a table that is there already, exactly, stays, with whatever
/// the user keeps beside it (nothing is deleted, rewritten or saved); any
/// other tree is saved as it is now, in a copy made and checked now, then
/// replaced by the table. The step's line comes first, always with
/// `say_always`, otherwise only when the table is missing. False, with its
/// lines printed and the tree left as it was, when the tree could not be
/// saved exactly.
bool GiveMountTable(Console& console, Platform& platform, const std::string& full_dir,
                    bool say_always);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_RUN_STEPS_H_
