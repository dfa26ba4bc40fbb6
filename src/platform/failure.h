// Failures that end the run with the failure report.
//
// The installer handles none of them: a failure raised anywhere ends the run
// at once through the one handler the run sets (RunInstall), which writes
// the report and ends the process with status 1. What was done before it
// stays done. The program has no C++ exceptions: nothing unwinds, and no
// code runs between the failure and the report but the handler.
#ifndef PENDRAKE_PLATFORM_FAILURE_H_
#define PENDRAKE_PLATFORM_FAILURE_H_

#include <string>

namespace pendrake {

/// What ends the run on a failure: the name of its class as the report
/// shows it, its message and the code address it was raised from. It does
/// not return; when it does, the process ends with status 1 all the same.
using FailureEnd = void (*)(const char* class_name, const std::string& message,
                            const void* address);

/// Sets what ends the run on a failure, and gives back what was set before
/// (none at first: a failure then ends the process with status 1 alone).
FailureEnd SetFailureEnd(FailureEnd end);

/// Ends the run with a failure of class `class_name`, recording the caller
/// as the place it was raised from.
[[noreturn]] void Raise(const char* class_name, const std::string& message);

/// Ends the run as memory exhausted ("EOutOfMemory") at `address`: from the
/// allocator and from the C++ library's checks of a length too large to
/// hold.
[[noreturn]] void RaiseOutOfMemory(const void* address);

/// Makes every failed allocation end the run as memory exhausted.
void InstallOutOfMemoryHandler();

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_FAILURE_H_
