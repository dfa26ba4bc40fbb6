// Holds a file open with no sharing, so that every other open, rename or
// deletion of it fails (ERROR_SHARING_VIOLATION) while it holds: how the
// Windows tests make putting a copy in place fail. It writes READY_FILE once it holds
// the file and lets go when RELEASE_FILE appears, or after a minute.
//
//   hold_file.exe FILE READY_FILE RELEASE_FILE
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HANDLE held =
      CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  const HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (int waited = 0; waited < 600; ++waited) {
    if (GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(held);
  return 0;
}
