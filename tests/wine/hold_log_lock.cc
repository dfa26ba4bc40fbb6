// Holds the lock that each run takes to append its line to a shared log
// (the one byte at 0x7FFFFFF0, LockFile), as a run on another machine
// appending at that moment holds it: the test of a log that others keep
// busy. It writes READY_FILE once it holds the lock and lets go when
// RELEASE_FILE appears, or after two minutes.
//
//   hold_log_lock.exe FILE READY_FILE RELEASE_FILE
#include <windows.h>

#include <cstdio>

#include "signal_files.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HANDLE log =
      CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE || LockFile(log, 0x7FFFFFF0, 0, 1, 0) == 0) {
    std::printf("cannot lock %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  pendrake::SignalReady(argv[2]);
  pendrake::AwaitRelease(argv[3], 120);
  UnlockFile(log, 0x7FFFFFF0, 0, 1, 0);
  CloseHandle(log);
  return 0;
}
