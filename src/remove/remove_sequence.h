// The remove program's whole control flow, from the banner to the exit
// status: the tools taken out of an install directory, what the user made
// or changed there kept, and the user's settings tree put back.
#ifndef PENDRAKE_REMOVE_REMOVE_SEQUENCE_H_
#define PENDRAKE_REMOVE_REMOVE_SEQUENCE_H_

#include "platform/platform.h"

namespace pendrake {

/// Runs the removal the command line describes and returns the exit status:
/// 0 at the usage screen and once everything of pendrake is gone (the
/// user's own files kept); 1 when something is left to a rerun (a file a
/// running program holds, a directory without rights to it, settings that
/// cannot be read) or refused before any change, or after the failure
/// report.
int RunRemove(Platform& platform);

}  // namespace pendrake

#endif  // PENDRAKE_REMOVE_REMOVE_SEQUENCE_H_
