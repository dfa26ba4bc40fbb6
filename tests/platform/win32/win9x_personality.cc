// The Windows 95 personality (see win9x_personality.h). An imported function
// is called through a pointer named __imp__<name>@<bytes of arguments>,
// which the import library defines; defined here, it is taken instead, and
// the real function, where one is wanted, is looked up at run time.
#include "platform/win32/win9x_personality.h"

#include <windows.h>

#include <map>
#include <utility>

namespace pendrake::win9x {
namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> calls;
  return calls;
}

struct Failures {
  std::map<std::string, int> counts;
  std::map<std::pair<std::string, int>, DWORD> planned;
  std::map<std::string, DWORD> by_call;
};

Failures& Planned() {
  static Failures failures;
  return failures;
}

// Constant-initialized: set before any call is recorded.
void (*each_call)(const char* name) = nullptr;

// Records the call; true, with the planned error set, when it is to fail.
bool Record(const char* name, const std::string& arguments = "") {
  if (each_call != nullptr) each_call(name);
  const std::string call = arguments.empty() ? name : std::string(name) + " " + arguments;
  Log().push_back(call);
  Failures& failures = Planned();
  const auto by_call = failures.by_call.find(call);
  if (by_call != failures.by_call.end()) {
    SetLastError(by_call->second);
    return true;
  }
  const int nth = ++failures.counts[name];
  const auto planned = failures.planned.find({name, nth});
  if (planned == failures.planned.end()) return false;
  SetLastError(planned->second);
  return true;
}

template <typename Function>
Function Real(const char* module, const char* name) {
  // Through void*, as GetProcAddress gives every function one type.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(module), name)));
}

// What Windows 95 has in place of these: stubs.

BOOL WINAPI MoveFileExA95(LPCSTR from, LPCSTR to, DWORD /*flags*/) {
  Record("MoveFileExA", std::string(from) + " -> " + to);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

HANDLE WINAPI CreateSemaphoreW95(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

// Windows 95 opens no handle to a directory, with or without
// FILE_FLAG_BACKUP_SEMANTICS: whatever Wine opened, nothing is known of a
// directory by its handle.
BOOL WINAPI GetFileInformationByHandle95(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  static const auto real = Real<BOOL(WINAPI*)(HANDLE, LPBY_HANDLE_FILE_INFORMATION)>(
      "kernel32.dll", "GetFileInformationByHandle");
  if (!real(file, info)) return FALSE;
  if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Windows 95's own, recorded and failed on demand.

BOOL WINAPI MoveFileA95(LPCSTR from, LPCSTR to) {
  if (Record("MoveFileA", std::string(from) + " -> " + to)) return FALSE;
  static const auto real = Real<BOOL(WINAPI*)(LPCSTR, LPCSTR)>("kernel32.dll", "MoveFileA");
  return real(from, to);
}

BOOL WINAPI DeleteFileA95(LPCSTR path) {
  if (Record("DeleteFileA", path)) return FALSE;
  static const auto real = Real<BOOL(WINAPI*)(LPCSTR)>("kernel32.dll", "DeleteFileA");
  return real(path);
}

BOOL WINAPI FlushFileBuffers95(HANDLE file) {
  if (Record("FlushFileBuffers")) return FALSE;
  static const auto real = Real<BOOL(WINAPI*)(HANDLE)>("kernel32.dll", "FlushFileBuffers");
  return real(file);
}

LONG WINAPI RegSetValueExA95(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                             DWORD size) {
  if (Record("RegSetValueExA", name != nullptr ? name : "")) return ERROR_ACCESS_DENIED;
  static const auto real = Real<LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD)>(
      "advapi32.dll", "RegSetValueExA");
  return real(key, name, reserved, type, data, size);
}

LONG WINAPI RegFlushKey95(HKEY key) {
  if (Record("RegFlushKey")) return ERROR_ACCESS_DENIED;
  static const auto real = Real<LONG(WINAPI*)(HKEY)>("advapi32.dll", "RegFlushKey");
  return real(key);
}

}  // namespace

const std::vector<std::string>& Calls() { return Log(); }

void FailCall(const std::string& name, int nth, unsigned long error) {
  Planned().planned[{name, Planned().counts[name] + nth}] = error;
}

void FailWhere(const std::string& call, unsigned long error) { Planned().by_call[call] = error; }

void Reset() {
  Log().clear();
  Planned() = Failures();
}

void OnEachCall(void (*hook)(const char* name)) { each_call = hook; }

}  // namespace pendrake::win9x

// The import pointers, by their linker names (i686, stdcall): the linker
// takes these and leaves the import libraries' out.
extern "C" {
extern void* const kMoveFileExA __asm__("__imp__MoveFileExA@12");
extern void* const kCreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16");
extern void* const kMoveFileA __asm__("__imp__MoveFileA@8");
extern void* const kGetFileInformationByHandle __asm__("__imp__GetFileInformationByHandle@8");
extern void* const kDeleteFileA __asm__("__imp__DeleteFileA@4");
extern void* const kFlushFileBuffers __asm__("__imp__FlushFileBuffers@4");
extern void* const kRegSetValueExA __asm__("__imp__RegSetValueExA@24");
extern void* const kRegFlushKey __asm__("__imp__RegFlushKey@4");
}
void* const kMoveFileExA = reinterpret_cast<void*>(&pendrake::win9x::MoveFileExA95);
void* const kCreateSemaphoreW = reinterpret_cast<void*>(&pendrake::win9x::CreateSemaphoreW95);
void* const kMoveFileA = reinterpret_cast<void*>(&pendrake::win9x::MoveFileA95);
void* const kGetFileInformationByHandle =
    reinterpret_cast<void*>(&pendrake::win9x::GetFileInformationByHandle95);
void* const kDeleteFileA = reinterpret_cast<void*>(&pendrake::win9x::DeleteFileA95);
void* const kFlushFileBuffers = reinterpret_cast<void*>(&pendrake::win9x::FlushFileBuffers95);
void* const kRegSetValueExA = reinterpret_cast<void*>(&pendrake::win9x::RegSetValueExA95);
void* const kRegFlushKey = reinterpret_cast<void*>(&pendrake::win9x::RegFlushKey95);
