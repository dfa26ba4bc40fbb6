// A run of one of the programs, ended by its failure report when a failure
// is raised anywhere in it.
#ifndef PENDRAKE_COMMON_RUN_FAILURE_H_
#define PENDRAKE_COMMON_RUN_FAILURE_H_

#include "common/console.h"
#include "platform/platform.h"

namespace pendrake {

/// The steps of a run: its exit status.
using RunSequence = int (*)(Console& console, Platform& platform);

/// Runs `sequence` with a console over `platform`. A failure raised while
/// it runs (platform/failure.h) ends the process instead, with status 1:
/// the failure report as the console's last line, then the records of what
/// the run made beside its targets, whose temporaries go.
int RunReportingFailures(Platform& platform, RunSequence sequence);

}  // namespace pendrake

#endif  // PENDRAKE_COMMON_RUN_FAILURE_H_
