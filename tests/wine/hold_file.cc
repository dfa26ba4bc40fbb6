// Holds a file open with no sharing, so that every other open, rename or
// deletion of it fails (ERROR_SHARING_VIOLATION) while it holds: how the
// Windows tests make putting a copy in place fail. It writes READY_FILE once it holds
// the file and lets go when RELEASE_FILE appears, or after a minute.
//
//   hold_file.exe FILE READY_FILE RELEASE_FILE
#include <windows.h>

#include <cstdio>

#include "signal_files.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HANDLE held =
      CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  pendrake::SignalReady(argv[2]);
  pendrake::AwaitRelease(argv[3], 60);
  CloseHandle(held);
  return 0;
}
