// How the Windows probe programs meet the test that starts them: a file the
// probe makes once it holds what it holds, and a file the test makes when
// the probe is to let go.
#ifndef PENDRAKE_TESTS_WINE_SIGNAL_FILES_H_
#define PENDRAKE_TESTS_WINE_SIGNAL_FILES_H_

#include <windows.h>

namespace pendrake {

/// Makes the file `ready`: the probe holds what it was started to hold.
inline void SignalReady(const char* ready) {
  const HANDLE file =
      CreateFileA(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

/// Returns once the file `release` is there, or after `seconds` at most, so
/// that a test that dies never leaves a probe behind for long.
inline void AwaitRelease(const char* release, int seconds) {
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (GetFileAttributesA(release) != INVALID_FILE_ATTRIBUTES) return;
    Sleep(100);
  }
}

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_WINE_SIGNAL_FILES_H_
