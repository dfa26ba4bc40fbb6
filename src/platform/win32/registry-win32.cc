// The registry calls of Windows 95 and NT 4.0: keys are created with
// RegCreateKeyExA, values set with RegSetValueExA, and a tree is deleted by
// hand, since RegDeleteKeyA removes only a key without subkeys. NT writes
// the registry to disk lazily, so the writer flushes once its keys are
// written.
#include "platform/win32/registry-win32.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pendrake {
namespace {

// A registry link (Windows NT) is a key whose "SymbolicLinkValue" names
// another key; opened the ordinary way it is that other key.
bool IsLink(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  const LONG status = RegQueryValueExA(key, "SymbolicLinkValue", nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_LINK;
}

// Deletes the link itself, never the key it names. Only NT has links, and
// only its ntdll can delete a key by handle: looked up, not imported, so
// that the program still starts on Windows 95.
bool DeleteLink(const std::string& path) {
  using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  // Through void*, as GetProcAddress gives every function one type.
  const auto delete_key = reinterpret_cast<NtDeleteKeyFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDeleteKey")));
  HKEY key = nullptr;
  if (delete_key == nullptr || RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK,
                                             DELETE, &key) != ERROR_SUCCESS) {
    return false;
  }
  const bool deleted = delete_key(key) == 0;
  RegCloseKey(key);
  return deleted;
}

bool IsNt() { return (GetVersion() & 0x80000000U) == 0; }

// Windows NT keeps the registry's names and texts in Unicode, and the A
// calls give them in the ANSI code page: a character without a form there
// as "?" or a look-alike ("O" for an omega). The W calls tell; Windows 9x,
// whose registry holds the ANSI texts themselves, lacks them, so they are
// looked up, not imported.
using RegEnumKeyExWFunction = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD,
                                            PFILETIME);
using RegEnumValueWFunction = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE,
                                            LPDWORD);

struct WideCalls {
  bool needed = false;  // the registry holds Unicode texts
  RegEnumKeyExWFunction enum_key = nullptr;
  RegEnumValueWFunction enum_value = nullptr;
};

WideCalls LookUpWideCalls() {
  WideCalls calls;
  calls.needed = IsNt();
  const HMODULE advapi = GetModuleHandleA("advapi32.dll");
  if (!calls.needed || advapi == nullptr) return calls;
  // Through void*, as GetProcAddress gives every function one type.
  calls.enum_key = reinterpret_cast<RegEnumKeyExWFunction>(
      reinterpret_cast<void*>(GetProcAddress(advapi, "RegEnumKeyExW")));
  calls.enum_value = reinterpret_cast<RegEnumValueWFunction>(
      reinterpret_cast<void*>(GetProcAddress(advapi, "RegEnumValueW")));
  return calls;
}

// Whether a Unicode text comes back the same through the ANSI code page:
// turned into it and back, nothing lost or put in its place.
bool AnsiExact(const wchar_t* text, int length) {
  if (length == 0) return true;
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  std::vector<char> ansi(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), size, nullptr, nullptr);
  if (MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0) != length) return false;
  std::vector<wchar_t> back(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, back.data(), length);
  return std::equal(back.begin(), back.end(), text);
}

// Whether subkey number `index` of `key` has a name that its ANSI form
// gives exactly.
bool ExactKeyName(const WideCalls& calls, HKEY key, DWORD index) {
  if (!calls.needed) return true;
  if (calls.enum_key == nullptr) return false;
  std::vector<wchar_t> name(256);
  DWORD length = static_cast<DWORD>(name.size());
  return calls.enum_key(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_SUCCESS &&
         AnsiExact(name.data(), static_cast<int>(length));
}

// Whether value number `index` of `key` has a name, and as a text type
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) data, that the ANSI forms give
// exactly.
bool ExactValue(const WideCalls& calls, HKEY key, DWORD index) {
  if (!calls.needed) return true;
  if (calls.enum_value == nullptr) return false;
  std::vector<wchar_t> name(16384);  // the longest value name, and its NUL
  std::vector<BYTE> data(2048);
  for (;;) {
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG status = calls.enum_value(key, index, name.data(), &name_length, nullptr, &type,
                                         data.data(), &data_size);
    if (status == ERROR_MORE_DATA && data.size() < data_size) {
      data.resize(data_size);
      continue;
    }
    if (status != ERROR_SUCCESS || !AnsiExact(name.data(), static_cast<int>(name_length))) {
      return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return true;
    if (data_size % 2 != 0) return false;  // no whole Unicode text
    std::vector<wchar_t> text(data_size / 2);
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data_size),
              reinterpret_cast<BYTE*>(text.data()));
    return AnsiExact(text.data(), static_cast<int>(text.size()));
  }
}

class Win32Registry : public Registry {
 public:
  Win32Registry() = default;
  ~Win32Registry() override {
    if (current_ != nullptr) RegCloseKey(current_);
  }
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;

  KeyRead ListSubkeys(const std::string& path, std::vector<std::string>* names) override {
    HKEY key = nullptr;
    const KeyRead opened = OpenForReading(path, &key);
    if (opened != KeyRead::kRead) return opened;
    std::vector<std::string> found;
    // Key names hold at most 255 characters; a longer one gets more room.
    std::vector<char> buffer(256);
    LONG status = ERROR_SUCCESS;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(buffer.size());
      status =
          RegEnumKeyExA(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_MORE_DATA && buffer.size() < kLongest) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (status != ERROR_SUCCESS) break;
      if (!ExactKeyName(wide_, key, index)) {
        status = ERROR_NO_UNICODE_TRANSLATION;
        break;
      }
      std::string name(buffer.data(), length);
      const std::string below = path.empty() ? name : std::string(path).append("\\").append(name);
      if (!IsLink(below)) found.push_back(std::move(name));
      ++index;
    }
    RegCloseKey(key);
    if (status != ERROR_NO_MORE_ITEMS) return KeyRead::kFailed;
    *names = std::move(found);
    return KeyRead::kRead;
  }

  KeyRead ListValues(const std::string& path, std::vector<RegistryValue>* values) override {
    HKEY key = nullptr;
    const KeyRead opened = OpenForReading(path, &key);
    if (opened != KeyRead::kRead) return opened;
    std::vector<RegistryValue> found;
    // Windows 9x does not always say how much room a value needs: the
    // buffers grow until it fits.
    std::vector<char> name(256);
    std::vector<BYTE> data(1024);
    LONG status = ERROR_SUCCESS;
    for (DWORD index = 0;;) {
      DWORD name_length = static_cast<DWORD>(name.size());
      DWORD data_size = static_cast<DWORD>(data.size());
      DWORD type = 0;
      status = RegEnumValueA(key, index, name.data(), &name_length, nullptr, &type, data.data(),
                             &data_size);
      if (status == ERROR_MORE_DATA && data.size() < kLongest) {
        name.resize(name.size() * 2);
        data.resize(std::max<std::size_t>(data.size() * 2, data_size));
        continue;
      }
      if (status != ERROR_SUCCESS) break;
      if (!ExactValue(wide_, key, index)) {
        status = ERROR_NO_UNICODE_TRANSLATION;
        break;
      }
      RegistryValue value{std::string(name.data(), name_length), type,
                          std::string(reinterpret_cast<const char*>(data.data()), data_size)};
      if (type == REG_SZ && !value.data.empty() && value.data.back() == '\0') {
        value.data.pop_back();
      }
      found.push_back(std::move(value));
      ++index;
    }
    RegCloseKey(key);
    if (status != ERROR_NO_MORE_ITEMS) return KeyRead::kFailed;
    *values = std::move(found);
    return KeyRead::kRead;
  }

  // Depth first, on a stack of our own rather than the machine's, so that a
  // tree of any depth is deleted. A key that will not go is passed over
  // (its parent then stays too) and its siblings are still visited. Each key
  // is asked once whether it is a link, when it is first reached; a key
  // whose subkey was just deleted is the same key it was.
  bool DeleteTree(const std::string& path) override {
    struct Pending {
      std::string path;
      DWORD passed_over;  // subkeys of this key that could not be deleted
      bool seen;          // already found to be no link
    };
    std::vector<Pending> stack = {{path, 0, false}};
    bool deleted = false;
    while (!stack.empty()) {
      if (!stack.back().seen && IsLink(stack.back().path)) {
        // What it names is not part of the tree: only the link goes.
        deleted = DeleteLink(stack.back().path);
        stack.pop_back();
        if (!deleted && !stack.empty()) ++stack.back().passed_over;
        continue;
      }
      stack.back().seen = true;
      std::string child;
      if (SubkeyName(stack.back().path, stack.back().passed_over, &child)) {
        std::string child_path = stack.back().path + "\\" + child;
        stack.push_back({std::move(child_path), 0, false});
        continue;
      }
      deleted = RegDeleteKeyA(HKEY_CURRENT_USER, stack.back().path.c_str()) == ERROR_SUCCESS;
      stack.pop_back();
      if (!deleted && !stack.empty()) ++stack.back().passed_over;
    }
    return deleted;
  }

  bool CreateKey(const std::string& path) override {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS) {
      return false;
    }
    if (current_ != nullptr) RegCloseKey(current_);
    current_ = key;
    return true;
  }

  bool WriteValue(const RegistryValue& value) override {
    // A REG_SZ is stored with its closing NUL, which c_str() holds.
    const DWORD size = static_cast<DWORD>(value.data.size()) + (value.type == kRegString ? 1 : 0);
    return current_ != nullptr &&
           RegSetValueExA(current_, value.name.c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(value.data.c_str()), size) == ERROR_SUCCESS;
  }

  std::vector<std::string> Owner() override {
    const std::string machine = ComputerNameOf();
    std::string user = IsNt() ? UserSid() : std::string();
    if (user.empty()) user = LogonName();
    if (user.empty()) return {};
    return {machine, user};
  }

  // NT: the user's profile directory, which only they (and administrators)
  // may write. Windows 9x has no file security and, without user profiles,
  // no directory of a user's own: there the Windows directory, where each
  // user's copies carry their logon name.
  std::string CopiesDir() override {
    if (IsNt()) return ProfileDir();
    char dir[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(dir, sizeof dir);
    return length > 0 && length < sizeof dir ? std::string(dir, length) : std::string();
  }

  bool Flush() override {
    return RegFlushKey(current_ != nullptr ? current_ : HKEY_CURRENT_USER) == ERROR_SUCCESS;
  }

 private:
  // Where the read buffers stop growing: no registry value is this large.
  static constexpr std::size_t kLongest = std::size_t{1} << 26;

  static KeyRead OpenForReading(const std::string& path, HKEY* key) {
    const LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key);
    if (status == ERROR_SUCCESS) return KeyRead::kRead;
    return status == ERROR_FILE_NOT_FOUND ? KeyRead::kMissing : KeyRead::kFailed;
  }

  // The name of subkey number `index` of `path`; false when the key cannot
  // be opened or has no such subkey. Asked for it straight away: a key past
  // the last answers ERROR_NO_MORE_ITEMS, and a name longer than the room
  // given (255 characters hold any) gets more.
  static bool SubkeyName(const std::string& path, DWORD index, std::string* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      return false;
    }
    std::vector<char> buffer(256);
    LONG status = ERROR_SUCCESS;
    DWORD length = 0;
    do {
      length = static_cast<DWORD>(buffer.size());
      status =
          RegEnumKeyExA(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_MORE_DATA) buffer.resize(buffer.size() * 2);
    } while (status == ERROR_MORE_DATA && buffer.size() <= kLongest);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    name->assign(buffer.data(), length);
    return true;
  }

  // The process's access token, open for reading (OpenProcessToken), which
  // the caller closes; null when it cannot be had. Looked up, as only NT
  // has it.
  static HANDLE ProcessToken() {
    using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (advapi == nullptr) return nullptr;
    const auto open_token = reinterpret_cast<OpenProcessTokenFunction>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "OpenProcessToken")));
    HANDLE token = nullptr;
    if (open_token == nullptr || open_token(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
      return nullptr;
    }
    return token;
  }

  // The profile directory of the process's user (GetUserProfileDirectoryA,
  // userenv.dll, NT 4.0 and later); empty when it cannot be had. Looked up,
  // as only NT has it.
  static std::string ProfileDir() {
    using ProfileDirFunction = BOOL(WINAPI*)(HANDLE, LPSTR, LPDWORD);
    const HMODULE userenv = LoadLibraryA("userenv.dll");
    if (userenv == nullptr) return "";
    const auto profile_dir = reinterpret_cast<ProfileDirFunction>(
        reinterpret_cast<void*>(GetProcAddress(userenv, "GetUserProfileDirectoryA")));
    const HANDLE token = profile_dir != nullptr ? ProcessToken() : nullptr;
    if (token == nullptr) return "";
    char dir[MAX_PATH + 1] = {};
    DWORD size = sizeof dir;
    const BOOL read = profile_dir(token, dir, &size);
    CloseHandle(token);
    return read != 0 ? std::string(dir) : std::string();
  }

  // The security identifier of the process's user in its text form
  // ("S-1-5-21-..."), from its documented layout: revision, count of
  // subauthorities, a 48-bit authority most significant byte first, then
  // each 32-bit subauthority. Empty when it cannot be read. The calls are
  // looked up, as for the W calls: only NT has them.
  static std::string UserSid() {
    using GetTokenInformationFunction =
        BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (advapi == nullptr) return "";
    const auto token_information = reinterpret_cast<GetTokenInformationFunction>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "GetTokenInformation")));
    const HANDLE token = token_information != nullptr ? ProcessToken() : nullptr;
    if (token == nullptr) return "";
    // TOKEN_USER, then the SID it points at; DWORDs, for their alignment.
    DWORD buffer[128] = {};
    DWORD size = 0;
    const BOOL read = token_information(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (read == 0) return "";
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer);
    const auto* sid = static_cast<const BYTE*>(user->User.Sid);
    const auto* end = reinterpret_cast<const BYTE*>(buffer) + sizeof buffer;
    if (sid < reinterpret_cast<const BYTE*>(buffer) || sid + 8 > end) return "";
    // The count of its 32-bit parts, each after the 8 bytes of its head.
    const std::ptrdiff_t parts = sid[1];
    if (sid + 8 + 4 * parts > end) return "";
    std::uint64_t authority = 0;
    for (int i = 2; i < 8; ++i) authority = authority << 8 | sid[i];
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
    for (std::ptrdiff_t i = 0; i < parts; ++i) {
      const BYTE* part = sid + 8 + 4 * i;
      const std::uint32_t number = static_cast<std::uint32_t>(part[0]) | part[1] << 8 |
                                   part[2] << 16 | static_cast<std::uint32_t>(part[3]) << 24;
      text += "-" + std::to_string(number);
    }
    return text;
  }

  WideCalls wide_ = LookUpWideCalls();
  HKEY current_ = nullptr;
};

}  // namespace

std::string ComputerNameOf() {
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof computer;
  return GetComputerNameA(computer, &size) != 0 ? computer : "";
}

std::string LogonName() {
  char name[257] = {};
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) != 0 ? name : "";
}

std::unique_ptr<Registry> OpenWin32Registry() { return std::make_unique<Win32Registry>(); }

}  // namespace pendrake
