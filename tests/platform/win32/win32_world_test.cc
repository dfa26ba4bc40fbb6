// The Win32 backend keeps the platform contract, on the real calls under
// Wine: files in a temporary directory, the current user's registry, the
// real probe program with its own C runtime's argument splitting.
#include <windows.h>

#include <filesystem>

#include "platform/platform_contract.h"
#include "platform/system_platform.h"
#include "support/temp_dir.h"

#ifndef PENDRAKE_CHILD_PROBE
#error "PENDRAKE_CHILD_PROBE names the probe program"
#endif

namespace pendrake {
namespace {

void DeleteKeyTree(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (;;) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    DeleteKeyTree(key, name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(parent, path.c_str());
}

class Win32World : public PlatformWorld {
 public:
  Win32World() : platform_(MakeSystemPlatform(0, nullptr)) {}
  ~Win32World() override {
    if (holder_ != nullptr) {
      SetEvent(release_lock_);
      WaitForSingleObject(holder_, INFINITE);
      CloseHandle(holder_);
    }
    for (HANDLE event : {held_lock_, release_lock_}) {
      if (event != nullptr) CloseHandle(event);
    }
    for (HANDLE file : held_) CloseHandle(file);
    for (const std::string& key : refused_) DeleteKeyTree(HKEY_CURRENT_USER, key);
  }
  Win32World(const Win32World&) = delete;
  Win32World& operator=(const Win32World&) = delete;

  Platform& platform() override { return *platform_; }
  std::string Root() override { return dir_.path().string() + "\\"; }

  void MakeFile(const std::string& name, const std::string& bytes) override {
    WriteWholeFile(name, bytes);
  }
  void MakeDirectory(const std::string& name) override { CreateDirectoryA(name.c_str(), nullptr); }
  // A writer keeps its temporary open, sharing no deletion, until it is in
  // place.
  void HoldOpen(const std::string& name) override {
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    held_.push_back(file);
  }
  // Another platform's lock, taken by a thread of its own (a mutex is its
  // owning thread's, which takes it again at once), as another run's; the
  // thread lets go once the world ends.
  void HoldRunLock() override {
    held_lock_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    release_lock_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    holder_ = CreateThread(nullptr, 0, HoldLock, this, 0, nullptr);
    ASSERT_NE(nullptr, holder_);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held_lock_, INFINITE));
    ASSERT_TRUE(lock_taken_);
  }
  static DWORD WINAPI HoldLock(void* world) {
    auto* self = static_cast<Win32World*>(world);
    const std::unique_ptr<Platform> holder = MakeSystemPlatform(0, nullptr);
    self->lock_taken_ = holder->TakeRunLock(0) == RunLock::kTaken;
    SetEvent(self->held_lock_);
    WaitForSingleObject(self->release_lock_, INFINITE);
    return 0;
  }
  // A lock of another handle, which Windows keeps from the platform's
  // handle as it keeps it from another process's.
  void HoldAppendLock(const std::string& name) override {
    const HANDLE file =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    held_.push_back(file);
    ASSERT_NE(0, LockFile(file, 0x7FFFFFF0, 0, 1, 0));
  }
  void MakeReadOnly(const std::string& name) override {
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  void SetWriteTime(const std::string& name, const LocalTime& t) override {
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(t.year);
    local.wMonth = static_cast<WORD>(t.month);
    local.wDay = static_cast<WORD>(t.day);
    local.wHour = static_cast<WORD>(t.hour);
    local.wMinute = static_cast<WORD>(t.minute);
    local.wSecond = static_cast<WORD>(t.second);
    FILETIME local_time, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &local_time));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local_time, &utc));
    const HANDLE file = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);
  }
  std::optional<std::string> ReadFile(const std::string& name) override {
    if (!std::filesystem::is_regular_file(name)) return std::nullopt;
    return ReadWholeFile(name);
  }
  bool IsDirectory(const std::string& name) override { return std::filesystem::is_directory(name); }
  bool Exists(const std::string& name) override { return std::filesystem::exists(name); }
  // Windows before Vista has no file links, and Wine makes none here.
  bool MakeLink(const std::string& /*name*/, const std::string& /*target*/) override {
    return false;
  }
  void PlaceProbe(const std::string& name) override {
    ASSERT_TRUE(CopyFileA(PENDRAKE_CHILD_PROBE, name.c_str(), TRUE));
  }

  // A volatile key refuses keys below it that are not volatile, and the
  // backend creates none that are.
  void RefuseKeysBelow(const std::string& key) override {
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr));
    RegCloseKey(created);
    refused_.push_back(key);
  }
  std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name) override {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    char data[512];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(opened, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    std::string bytes(data, size);
    if (type == REG_SZ && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    return RegistryValue{name, type, bytes};
  }
  bool KeyExists(const std::string& key) override {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(opened);
    return true;
  }
  void SetValue(const std::string& key, const RegistryValue& value) override {
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr));
    // A REG_SZ is stored with its closing NUL, as Windows' own tools store it.
    const std::string bytes = value.type == REG_SZ ? value.data + '\0' : value.data;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(created, value.name.c_str(), 0, value.type,
                                            reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size())));
    RegCloseKey(created);
  }
  void CleanRegistry(const std::string& key) override { DeleteKeyTree(HKEY_CURRENT_USER, key); }

 private:
  ScopedTempDir dir_;
  std::vector<std::string> refused_;
  std::unique_ptr<Platform> platform_;
  std::vector<HANDLE> held_;
  HANDLE holder_ = nullptr;
  HANDLE held_lock_ = nullptr;
  HANDLE release_lock_ = nullptr;
  bool lock_taken_ = false;
};

PENDRAKE_PLATFORM_CONTRACT(
    Win32, (WorldMaker{"Win32", [] { return std::unique_ptr<PlatformWorld>(new Win32World); }}));

}  // namespace
}  // namespace pendrake
