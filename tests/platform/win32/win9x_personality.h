// Windows 95 as the Win32 backend meets it, for the tests under Wine, which
// implements every call Windows 95 lacks. Linked into a test program (never
// into the program that ships), win9x_personality.cc takes the place of
// these imports:
//
// - MoveFileExA fails with ERROR_CALL_NOT_IMPLEMENTED, as on Windows 95, 98
//   and ME;
// - every W function the program imports (CreateSemaphoreW) fails as the
//   Windows 95 stub does: nothing made, ERROR_CALL_NOT_IMPLEMENTED;
// - MoveFileA, DeleteFileA, FlushFileBuffers, RegSetValueExA and
//   RegFlushKey do what Windows does, and are recorded, and a test can
//   make a chosen call of one of them fail.
#ifndef PENDRAKE_TESTS_PLATFORM_WIN32_WIN9X_PERSONALITY_H_
#define PENDRAKE_TESTS_PLATFORM_WIN32_WIN9X_PERSONALITY_H_

#include <string>
#include <vector>

namespace pendrake::win9x {

/// The calls made since the last Reset, in order: the function's name and,
/// for the file calls, their paths ("MoveFileA a -> b", "DeleteFileA a",
/// "FlushFileBuffers", "RegSetValueExA name", "RegFlushKey").
const std::vector<std::string>& Calls();

/// Makes call number `nth` (from 1, counted from the last Reset) of the
/// function `name` fail with the system error `error`, changing nothing.
void FailCall(const std::string& name, int nth, unsigned long error);

/// Makes every call recorded as `call` from now on ("MoveFileA setenv.~pd ->
/// setenv.bat": the move of a temporary onto its target) fail with the
/// system error `error`, changing nothing: a call chosen by what it does.
void FailWhere(const std::string& call, unsigned long error);

/// Forgets the calls and the failures to come.
void Reset();

/// Has `hook` called with the function's name at each recorded call, before
/// the call is made or failed; nullptr stops it. Reset leaves it in place.
/// The crash drill's program ends itself there.
void OnEachCall(void (*hook)(const char* name));

}  // namespace pendrake::win9x

#endif  // PENDRAKE_TESTS_PLATFORM_WIN32_WIN9X_PERSONALITY_H_
