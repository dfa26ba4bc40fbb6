// tar.exe of the Windows end-to-end tests: a Windows program that stands in
// for the distribution's archive tool by running GNU tar on the Unix side.
//
// Wine starts a Unix script from CreateProcessA but hands back no process
// handle, so nothing can wait for it. This program starts tar-unix.sh, which
// lies beside it (or where PENDRAKE_TAR_SCRIPT names, when the distribution
// is a CD image that holds only what ships), with its own command line, waits for the status file
// the script writes last, and exits with that status, so the installer sees a child that runs, ends
// and reports like the real tool.
#include <windows.h>

#include <string>
#include <vector>

int main() {
  char self[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 126;
  std::string dir(self, length);
  dir.erase(dir.find_last_of("\\/") + 1);

  // The status file goes to the temporary directory: the distribution may
  // be on a read-only medium. The script is told its Unix name.
  char temp[MAX_PATH];
  const DWORD temp_length = GetTempPathA(sizeof temp, temp);
  if (temp_length == 0 || temp_length >= sizeof temp) return 126;
  const std::string status_path =
      std::string(temp, temp_length) + "tar-status." + std::to_string(GetCurrentProcessId());
  DeleteFileA(status_path.c_str());
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  wchar_t wide[MAX_PATH];
  if (unix_name == nullptr ||
      MultiByteToWideChar(CP_ACP, 0, status_path.c_str(), -1, wide, MAX_PATH) == 0) {
    return 126;
  }
  const char* status_unix = unix_name(wide);
  if (status_unix == nullptr) return 126;
  SetEnvironmentVariableA("PENDRAKE_TAR_STATUS", status_unix);

  char named[MAX_PATH];
  const DWORD named_length = GetEnvironmentVariableA("PENDRAKE_TAR_SCRIPT", named, sizeof named);
  const std::string script = named_length > 0 && named_length < sizeof named
                                 ? std::string(named, named_length)
                                 : dir + "tar-unix.sh";
  std::string command_line = GetCommandLineA();
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof process);
  if (!CreateProcessA(script.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 127;
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);

  for (;;) {
    const HANDLE file = CreateFileA(status_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char text[16] = {};
      DWORD got = 0;
      ReadFile(file, text, sizeof text - 1, &got, nullptr);
      CloseHandle(file);
      DeleteFileA(status_path.c_str());
      return atoi(text);
    }
    Sleep(20);
  }
}
