// The registry calls of Windows 95 and NT 4.0: keys are created with
// RegCreateKeyExA, values set with RegSetValueExA, and a tree is deleted by
// hand, since RegDeleteKeyA removes only a key without subkeys. NT writes
// the registry to disk lazily, so the writer flushes once its keys are
// written.
#include "platform/win32/registry-win32.h"

#include <windows.h>

#include <algorithm>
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

class Win32Registry : public Registry {
 public:
  Win32Registry() = default;
  ~Win32Registry() override {
    if (current_ != nullptr) RegCloseKey(current_);
  }
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;

  std::string StoreName() override { return "HKEY_CURRENT_USER"; }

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
  // (its parent then stays too) and its siblings are still visited.
  bool DeleteTree(const std::string& path) override {
    struct Pending {
      std::string path;
      DWORD passed_over;  // subkeys of this key that could not be deleted
    };
    std::vector<Pending> stack = {{path, 0}};
    bool deleted = false;
    while (!stack.empty()) {
      if (IsLink(stack.back().path)) {
        // What it names is not part of the tree: only the link goes.
        deleted = DeleteLink(stack.back().path);
        stack.pop_back();
        if (!deleted && !stack.empty()) ++stack.back().passed_over;
        continue;
      }
      std::string child;
      if (SubkeyName(stack.back().path, stack.back().passed_over, &child)) {
        std::string child_path = stack.back().path + "\\" + child;
        stack.push_back({std::move(child_path), 0});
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

  bool WriteInteger(const std::string& name, std::uint32_t value) override {
    BYTE bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i) & 0xFF);
    return current_ != nullptr && RegSetValueExA(current_, name.c_str(), 0, REG_DWORD, bytes,
                                                 sizeof bytes) == ERROR_SUCCESS;
  }

  bool WriteString(const std::string& name, const std::string& text) override {
    return current_ != nullptr &&
           RegSetValueExA(current_, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size()) + 1) == ERROR_SUCCESS;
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
  // be opened or has no such subkey.
  static bool SubkeyName(const std::string& path, DWORD index, std::string* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      return false;
    }
    DWORD subkeys = 0;
    DWORD longest = 0;
    bool found = false;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        index < subkeys) {
      std::vector<char> buffer(longest + 1);
      DWORD length = static_cast<DWORD>(buffer.size());
      if (RegEnumKeyExA(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
          ERROR_SUCCESS) {
        name->assign(buffer.data(), length);
        found = true;
      }
    }
    RegCloseKey(key);
    return found;
  }

  HKEY current_ = nullptr;
};

}  // namespace

std::unique_ptr<Registry> OpenWin32Registry() { return std::make_unique<Win32Registry>(); }

}  // namespace pendrake
