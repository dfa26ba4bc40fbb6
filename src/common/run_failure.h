// A run of one of the programs, ended by its failure report when a failure
// is raised anywhere in it.
#ifndef PENDRAKE_COMMON_RUN_FAILURE_H_
#define PENDRAKE_COMMON_RUN_FAILURE_H_

#include "common/console.h"
#include "platform/platform.h"

namespace pendrake {

/// The steps of a run: its exit status.
using RunSequence = int (*)(Console& console, Platform& platform);

/// Runs `sequence` of the program `program` ("install", "remove") with a
/// console over `platform`, and then adds the run's line to the log the
/// environment names (run_log.h). A failure raised while it runs
/// (platform/failure.h) ends the process instead, with status 1: the
/// failure report as the console's last line, then the records of what the
/// run made beside its targets, whose temporaries go, and the log's line.
int RunReportingFailures(Platform& platform, const char* program, RunSequence sequence);

}  // namespace pendrake

#endif  // PENDRAKE_COMMON_RUN_FAILURE_H_
