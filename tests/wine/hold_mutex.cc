// Holds a named mutex, as a run of the installer holds its run lock: how the
// Windows tests make a run wait for another. It writes READY_FILE once it
// holds the mutex and lets go when RELEASE_FILE appears, or after a minute.
//
//   hold_mutex.exe NAME READY_FILE RELEASE_FILE
#include <windows.h>

#include <cstdio>

#include "signal_files.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[1]);
  if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    std::printf("cannot hold %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  pendrake::SignalReady(argv[2]);
  pendrake::AwaitRelease(argv[3], 60);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
