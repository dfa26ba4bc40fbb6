#include "common/run_failure.h"

#include <string>

#include "common/exit_status.h"
#include "common/failure_report.h"
#include "common/run_log.h"
#include "platform/failure.h"
#include "platform/file_placement.h"
#include "platform/paths.h"

namespace pendrake {
namespace {

void ReportFailure(Console& console, Platform& platform, const std::string& class_name,
                   const std::string& message, const void* address) {
  console.WriteLine(
      FailureReport(class_name, FileNamePart(platform.ProgramFilePath(), platform.AnsiLeadBytes()),
                    platform.CodeOffset(address), message));
}

// The run that a failure ends: its console, platform and program, while it
// lasts.
Console* failing_console = nullptr;
Platform* failing_platform = nullptr;
const char* failing_program = nullptr;

// Ends the run on a failure raised anywhere in it: the report, then the
// records of what the run made beside its targets, whose temporaries go,
// the run's line in the log, and the process, status 1. A failure while
// the line is written ends the process with status 1 alone.
void EndRunWithReport(const char* class_name, const std::string& message, const void* address) {
  ReportFailure(*failing_console, *failing_platform, class_name, message, address);
  failing_console->Flush();
  PlacementRecord::EndAll();
  WriteRunLog(*failing_console, *failing_platform, failing_program, kStatusFailure);
  failing_platform->EndProcess(kStatusFailure);
}

}  // namespace

int RunReportingFailures(Platform& platform, const char* program, RunSequence sequence) {
  Console console(platform);
  failing_console = &console;
  failing_platform = &platform;
  failing_program = program;
  // What ended failures before the run ends them again after it.
  const FailureEnd before = SetFailureEnd(EndRunWithReport);
  const int status = sequence(console, platform);
  console.Flush();
  WriteRunLog(console, platform, program, status);
  SetFailureEnd(before);
  return status;
}

}  // namespace pendrake
