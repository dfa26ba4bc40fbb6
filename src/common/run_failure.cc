#include "common/run_failure.h"

#include <string>

#include "common/failure_report.h"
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

// The run that a failure ends: its console and platform, while it lasts.
Console* failing_console = nullptr;
Platform* failing_platform = nullptr;

// Ends the run on a failure raised anywhere in it: the report, then the
// records of what the run made beside its targets, whose temporaries go,
// and the process, status 1.
void EndRunWithReport(const char* class_name, const std::string& message, const void* address) {
  ReportFailure(*failing_console, *failing_platform, class_name, message, address);
  failing_console->Flush();
  PlacementRecord::EndAll();
  failing_platform->EndProcess(1);
}

}  // namespace

int RunReportingFailures(Platform& platform, RunSequence sequence) {
  Console console(platform);
  failing_console = &console;
  failing_platform = &platform;
  // What ended failures before the run ends them again after it.
  const FailureEnd before = SetFailureEnd(EndRunWithReport);
  const int status = sequence(console, platform);
  SetFailureEnd(before);
  console.Flush();
  return status;
}

}  // namespace pendrake
