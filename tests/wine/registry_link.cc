// Makes a registry link under HKEY_CURRENT_USER: the key LINK, which names
// the key TARGET, as Windows NT makes them (REG_OPTION_CREATE_LINK and a
// REG_LINK value "SymbolicLinkValue" holding the target's full name).
//
//   registry_link.exe LINK TARGET
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The full registry name of HKEY_CURRENT_USER\Software, as the kernel names
// it ("\REGISTRY\USER\S-...\Software").
std::wstring SoftwareKeyName() {
  using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  // NtQueryKey is looked up at run time in ntdll. If it is not found, the function returns an
  // empty name.
  const auto query_key = reinterpret_cast<NtQueryKeyFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  HKEY key = nullptr;
  // Either failure gives an empty name, which main reports before making anything.
  if (query_key == nullptr ||
      RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::vector<char> buffer(4096);
  ULONG size = 0;
  // The name comes back as a ULONG byte count followed by that many bytes of UTF-16 with no
  // terminator, which is how the lines below read it.
  const int kKeyNameInformation = 3;
  const LONG status =
      query_key(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size);
  RegCloseKey(key);
  if (status != 0) return std::wstring();
  // The length is in bytes, so it is divided by sizeof(wchar_t) to get characters.
  const ULONG length = *reinterpret_cast<ULONG*>(buffer.data());
  return std::wstring(reinterpret_cast<wchar_t*>(buffer.data() + sizeof(ULONG)),
                      length / sizeof(wchar_t));
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  // Each byte is widened as it stands, which gives the right name only for ASCII text.
  for (const char* c = text; *c != '\0'; ++c) wide += static_cast<wchar_t>(*c);
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string target = argv[2];
  const std::string software = "Software\\";
  // The kernel name is built from the Software key, so a target elsewhere is refused with the
  // usage code 2.
  if (target.compare(0, software.size(), software) != 0) return 2;
  const std::wstring base = SoftwareKeyName();
  if (base.empty()) {
    std::printf("cannot name HKEY_CURRENT_USER\\Software\n");
    return 1;
  }
  // For a target of "Software\A\B" this gives the kernel name of Software followed by "\A\B".
  const std::wstring full = base + L"\\" + Wide(argv[2] + software.size());

  HKEY link = nullptr;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, argv[1], 0, nullptr,
                                REG_OPTION_NON_VOLATILE | REG_OPTION_CREATE_LINK,
                                KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr);
  if (result != ERROR_SUCCESS) {
    std::printf("RegCreateKeyExA failed: %ld\n", result);
    return 1;
  }
  // The REG_LINK value must hold the kernel's full name. Its size is given in bytes with no
  // terminator.
  result = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                          reinterpret_cast<const BYTE*>(full.data()),
                          static_cast<DWORD>(full.size() * sizeof(wchar_t)));
  // The key is closed before the result is checked, so the handle is released on both paths.
  RegCloseKey(link);
  if (result != ERROR_SUCCESS) {
    std::printf("RegSetValueExW failed: %ld\n", result);
    return 1;
  }
  return 0;
}
