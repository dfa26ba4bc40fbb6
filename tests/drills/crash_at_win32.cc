// Linked into a test build of the 32-bit program for the Windows crash drill
// (drills-wine.sh), to end it at a chosen call, as a kill from another
// program would:
// - PENDRAKE_CRASH_AT=N ends the process (TerminateProcess, exit code 137)
//   at its Nth call of one of the file, registry and process functions
//   below, before the call is made;
// - PENDRAKE_CRASH_COUNT=FILE (a Windows path) has the number of such calls
//   written to FILE when the process exits normally;
// - PENDRAKE_CRASH_CALL=FILE has the name of the function it ended at
//   written to FILE;
// - PENDRAKE_CRASH_CHANGES_ONLY=1 counts only the calls that change
//   something or make a handle, as the Linux drill does.
// An imported function is called through a pointer named
// __imp__<name>@<bytes of arguments>; defined here, it is taken instead of the
// import library's, and the real function is looked up at run time.
// WriteFile counts only for handles other than standard output and error:
// a console line changes nothing a kill could leave half done.
// Under Windows 95's personality (PENDRAKE_CRASH_UNDER_WIN9X), the calls the
// personality takes are counted through its hook instead.
#include <windows.h>

#include <string>

#include "platform/win32/win9x_personality.h"

namespace {

long calls = 0;

// A number from the environment; 0 when unset or not a number.
long EnvironmentNumber(const char* name) {
  char text[32];
  const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
  if (length == 0 || length >= sizeof text) return 0;
  long number = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// With every function of ADVAPI32 taken here, nothing imports from it: it
// is loaded here, and stays loaded, for its functions to be looked up (by
// Windows 95's personality too).
template <typename Function>
Function Real(const char* module, const char* name) {
  // Through void*, as GetProcAddress gives every function one type.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(module), name)));
}

// Writes `text` to the file the environment variable `variable` names, by
// the real functions: this is no call of the program's.
void WriteTo(const char* variable, const std::string& text) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(variable, path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  const auto create_file = Real<decltype(&CreateFileA)>("kernel32.dll", "CreateFileA");
  const auto write_file = Real<decltype(&WriteFile)>("kernel32.dll", "WriteFile");
  const auto close_handle = Real<decltype(&CloseHandle)>("kernel32.dll", "CloseHandle");
  const HANDLE file =
      create_file(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  write_file(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  close_handle(file);
}

// Whether `name` only looks: a crash there is a crash right after the call
// before it, so with PENDRAKE_CRASH_CHANGES_ONLY set such calls are no
// crash points.
bool OnlyLooks(const char* name) {
  static const char* const kLooks[] = {"ReadFile",           "GetFileAttributesA",
                                       "GetFileTime",        "FindFirstFileA",
                                       "FindNextFileA",      "FindClose",
                                       "GetShortPathNameA",  "GetDriveTypeA",
                                       "SetFilePointer",     "RegCloseKey",
                                       "RegEnumKeyExA",      "RegEnumValueA",
                                       "RegOpenKeyExA",      "RegQueryInfoKeyA",
                                       "RegQueryValueExA",   "WaitForSingleObject",
                                       "GetExitCodeProcess", "GetFileInformationByHandle"};
  for (const char* look : kLooks) {
    if (std::string(name) == look) return true;
  }
  return false;
}

// Counts one call; the process ends here when it is the one to crash at,
// with the function's name in PENDRAKE_CRASH_CALL's file, if set.
void Point(const char* name) {
  static const long at = EnvironmentNumber("PENDRAKE_CRASH_AT");
  static const bool changes_only = EnvironmentNumber("PENDRAKE_CRASH_CHANGES_ONLY") != 0;
  if (changes_only && OnlyLooks(name)) return;
  ++calls;
  if (calls != at) return;
  WriteTo("PENDRAKE_CRASH_CALL", std::string(name) + "\n");
  TerminateProcess(GetCurrentProcess(), 137);
}

// At a normal exit (exit(), which main's return reaches), the count.
struct CountWriter {
  CountWriter() {
    LoadLibraryA("advapi32.dll");
#ifdef PENDRAKE_CRASH_UNDER_WIN9X
    pendrake::win9x::OnEachCall(&Point);
#endif
  }
  CountWriter(const CountWriter&) = delete;
  CountWriter& operator=(const CountWriter&) = delete;
  ~CountWriter() { WriteTo("PENDRAKE_CRASH_COUNT", std::to_string(calls) + "\n"); }
} count_writer;

}  // namespace

// Each function counts its call and then does what the system's does.
#define CRASH_POINT(module, result, name, bytes, params, args)                \
  namespace {                                                                 \
  result WINAPI name##Counted params {                                        \
    static const auto real = Real<decltype(&name)>(module, #name);            \
    Point(#name);                                                             \
    return real args;                                                         \
  }                                                                           \
  }                                                                           \
  extern "C" void* const k##name##Import __asm__("__imp__" #name "@" #bytes); \
  void* const k##name##Import = reinterpret_cast<void*>(&name##Counted);

#define KERNEL32 "kernel32.dll"
#define ADVAPI32 "advapi32.dll"

// Files.
CRASH_POINT(KERNEL32, HANDLE, CreateFileA, 28,
            (LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
             DWORD disposition, DWORD flags, HANDLE model),
            (path, access, share, security, disposition, flags, model))
CRASH_POINT(KERNEL32, BOOL, ReadFile, 20,
            (HANDLE file, LPVOID bytes, DWORD size, LPDWORD got, LPOVERLAPPED overlapped),
            (file, bytes, size, got, overlapped))
CRASH_POINT(KERNEL32, BOOL, CloseHandle, 4, (HANDLE handle), (handle))
CRASH_POINT(KERNEL32, BOOL, SetFileTime, 16,
            (HANDLE file, const FILETIME* created, const FILETIME* accessed,
             const FILETIME* written),
            (file, created, accessed, written))
CRASH_POINT(KERNEL32, BOOL, CreateDirectoryA, 8, (LPCSTR path, LPSECURITY_ATTRIBUTES security),
            (path, security))
CRASH_POINT(KERNEL32, BOOL, SetFileAttributesA, 8, (LPCSTR path, DWORD attributes),
            (path, attributes))
CRASH_POINT(KERNEL32, DWORD, GetFileAttributesA, 4, (LPCSTR path), (path))
CRASH_POINT(KERNEL32, BOOL, GetFileTime, 16,
            (HANDLE file, LPFILETIME created, LPFILETIME accessed, LPFILETIME written),
            (file, created, accessed, written))
CRASH_POINT(KERNEL32, HANDLE, FindFirstFileA, 8, (LPCSTR pattern, LPWIN32_FIND_DATAA found),
            (pattern, found))
CRASH_POINT(KERNEL32, BOOL, FindNextFileA, 8, (HANDLE search, LPWIN32_FIND_DATAA found),
            (search, found))
CRASH_POINT(KERNEL32, BOOL, FindClose, 4, (HANDLE search), (search))
CRASH_POINT(KERNEL32, DWORD, GetShortPathNameA, 12, (LPCSTR path, LPSTR short_path, DWORD size),
            (path, short_path, size))
CRASH_POINT(KERNEL32, UINT, GetDriveTypeA, 4, (LPCSTR root), (root))
CRASH_POINT(KERNEL32, DWORD, SetFilePointer, 16,
            (HANDLE file, LONG distance, PLONG distance_high, DWORD method),
            (file, distance, distance_high, method))

// Registry.
CRASH_POINT(ADVAPI32, LONG, RegCloseKey, 4, (HKEY key), (key))
CRASH_POINT(ADVAPI32, LONG, RegCreateKeyExA, 36,
            (HKEY key, LPCSTR name, DWORD reserved, LPSTR type, DWORD options, REGSAM access,
             LPSECURITY_ATTRIBUTES security, PHKEY made, LPDWORD disposition),
            (key, name, reserved, type, options, access, security, made, disposition))
CRASH_POINT(ADVAPI32, LONG, RegDeleteKeyA, 8, (HKEY key, LPCSTR name), (key, name))
CRASH_POINT(ADVAPI32, LONG, RegEnumKeyExA, 32,
            (HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPSTR type,
             LPDWORD type_size, PFILETIME written),
            (key, index, name, name_size, reserved, type, type_size, written))
CRASH_POINT(ADVAPI32, LONG, RegEnumValueA, 32,
            (HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPDWORD type,
             LPBYTE data, LPDWORD data_size),
            (key, index, name, name_size, reserved, type, data, data_size))
CRASH_POINT(ADVAPI32, LONG, RegOpenKeyExA, 20,
            (HKEY key, LPCSTR name, DWORD options, REGSAM access, PHKEY opened),
            (key, name, options, access, opened))
CRASH_POINT(ADVAPI32, LONG, RegQueryInfoKeyA, 48,
            (HKEY key, LPSTR type, LPDWORD type_size, LPDWORD reserved, LPDWORD keys,
             LPDWORD key_name_size, LPDWORD type_name_size, LPDWORD values, LPDWORD value_name_size,
             LPDWORD value_size, LPDWORD security_size, PFILETIME written),
            (key, type, type_size, reserved, keys, key_name_size, type_name_size, values,
             value_name_size, value_size, security_size, written))
CRASH_POINT(ADVAPI32, LONG, RegQueryValueExA, 24,
            (HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size),
            (key, name, reserved, type, data, size))

// Processes and the run lock.
CRASH_POINT(KERNEL32, BOOL, CreateProcessA, 40,
            (LPCSTR application, LPSTR line, LPSECURITY_ATTRIBUTES process_security,
             LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags, LPVOID environment,
             LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process),
            (application, line, process_security, thread_security, inherit, flags, environment,
             directory, startup, process))
CRASH_POINT(KERNEL32, DWORD, WaitForSingleObject, 8, (HANDLE handle, DWORD ms), (handle, ms))
CRASH_POINT(KERNEL32, BOOL, GetExitCodeProcess, 8, (HANDLE process, LPDWORD code), (process, code))
CRASH_POINT(KERNEL32, HANDLE, CreateMutexA, 12,
            (LPSECURITY_ATTRIBUTES security, BOOL owned, LPCSTR name), (security, owned, name))
CRASH_POINT(KERNEL32, BOOL, ReleaseMutex, 4, (HANDLE mutex), (mutex))
CRASH_POINT(KERNEL32, BOOL, RemoveDirectoryA, 4, (LPCSTR path), (path))

// Those Windows 95's personality takes in its build, counted through its hook
// there.
#ifndef PENDRAKE_CRASH_UNDER_WIN9X
CRASH_POINT(KERNEL32, BOOL, FlushFileBuffers, 4, (HANDLE file), (file))
CRASH_POINT(KERNEL32, BOOL, MoveFileA, 8, (LPCSTR from, LPCSTR to), (from, to))
CRASH_POINT(KERNEL32, BOOL, MoveFileExA, 12, (LPCSTR from, LPCSTR to, DWORD flags),
            (from, to, flags))
CRASH_POINT(KERNEL32, BOOL, DeleteFileA, 4, (LPCSTR path), (path))
CRASH_POINT(ADVAPI32, LONG, RegSetValueExA, 24,
            (HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size),
            (key, name, reserved, type, data, size))
CRASH_POINT(ADVAPI32, LONG, RegFlushKey, 4, (HKEY key), (key))
#endif

// Console lines are no crash points (see above); the rest of WriteFile's are.
namespace {
BOOL WINAPI WriteFileCounted(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  static const auto real = Real<decltype(&WriteFile)>(KERNEL32, "WriteFile");
  if (file != GetStdHandle(STD_OUTPUT_HANDLE) && file != GetStdHandle(STD_ERROR_HANDLE))
    Point("WriteFile");
  return real(file, bytes, size, written, overlapped);
}
}  // namespace
extern "C" void* const kWriteFileImport __asm__("__imp__WriteFile@20");
void* const kWriteFileImport = reinterpret_cast<void*>(&WriteFileCounted);
