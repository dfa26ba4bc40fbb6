// The benchmark's baseline for the shipped program's fixed cost: starts
// tar.exe from the current directory N times in a row, as the installer
// does (CreateProcessA, then WaitForSingleObject), and waits for each.
//
//   spawn_children_win32 N
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  for (int i = 0; i < count; ++i) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    char command_line[] = "tar";
    if (!CreateProcessA("tar.exe", command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return 1;
    }
    DWORD exit_code = 1;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended || exit_code != 0) return 1;
  }
  return 0;
}
