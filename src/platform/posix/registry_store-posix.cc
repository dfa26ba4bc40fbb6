// The POSIX backend's HKEY_CURRENT_USER: a REGEDIT4 file.
//
// A registry object reads the store once, under the run lock, and keeps
// every change in memory. Flush writes the whole store out (PutInPlace: a
// new file, on disk, renamed over the old one, its directory on disk), and
// so does the object's end when anything changed after that. After any kill
// the store is the old file whole or the new one whole, and a user's store
// is read to its last byte.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_io.h"
#include "platform/posix/registry_store.h"
#include "platform/regedit4.h"

namespace pendrake {
namespace {

const char kHeader[] = "REGEDIT4\r\n\r\n";

// mkdir -p: the store's directory is made on first use.
bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file the store's name stands for: a symbolic link's target, so that
// the link stays a link and the file it names is the one that changes.
std::string ResolvedStore(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  free(real);  // NOLINT(cppcoreguidelines-owning-memory): realpath's own allocation
  return resolved;
}

// The tree the store at `path` holds: an empty hive when there is none, or
// when it holds no more than the start of the header (an empty file);
// nothing when it is no regular file, cannot be read or does not parse.
std::optional<RegistryTree> ReadStore(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return RegistryTree();
    return std::nullopt;
  }
  std::optional<std::string> text = ReadRegularFile(path);
  if (!text) return std::nullopt;
  if (std::string(kHeader).rfind(*text, 0) == 0) return RegistryTree();
  return ParseRegedit4(std::move(*text));
}

class StoreRegistry : public Registry {
 public:
  StoreRegistry(const std::string& store_path, FilePrimitives& files)
      // Where neither XDG_CONFIG_HOME nor HOME is set, the store has no
      // name: its place is named as the user would set it.
      : Registry(store_path.empty() ? "$HOME/.config/pendrake/HKEY_CURRENT_USER.reg" : store_path),
        files_(files),
        record_(files) {
    // A store that cannot be reached (no home, a directory that cannot be
    // made, a file where its directory would be) is no empty hive: every
    // read of it fails, and so every change.
    if (store_path.empty() || !MakeDirectories(DirectoryOf(store_path))) return;
    // No lock of its own: the run lock (LockStore, held by the platform for
    // the whole run) keeps every other installer out of the store.
    dir_ = DirectoryOf(store_path);
    path_ = ResolvedStore(store_path);
    // The store's temporaries are the user's: recorded in a record of the
    // user's own, beside the store, never in the install directory, which
    // the user may not write. What a killed run recorded there is tidied
    // first; a file there that is no record of ours leaves the store alone.
    if (!record_.Begin(files_.SystemPath(PlacementRecord::PathIn(dir_)), {path_})) return;
    tree_ = ReadStore(path_);
  }

  ~StoreRegistry() override {
    if (changed_) Write();
    record_.End();
  }

  StoreRegistry(const StoreRegistry&) = delete;
  StoreRegistry& operator=(const StoreRegistry&) = delete;

  KeyRead ListSubkeys(const std::string& path, std::vector<std::string>* names) override {
    const KeyRead read = Readable(path);
    if (read == KeyRead::kRead) {
      *names = tree_ ? tree_->SubkeyNames(path) : std::vector<std::string>();
    }
    return read;
  }

  KeyRead ListValues(const std::string& path, std::vector<RegistryValue>* values) override {
    const KeyRead read = Readable(path);
    if (read == KeyRead::kRead) {
      *values = tree_ ? tree_->Values(path) : std::vector<RegistryValue>();
    }
    return read;
  }

  bool DeleteTree(const std::string& path) override {
    if (!tree_ || path.empty() || !tree_->DeleteTree(path)) return false;
    changed_ = true;
    return true;
  }

  bool CreateKey(const std::string& path) override {
    if (!tree_) return false;
    if (!tree_->HasKey(path)) {
      if (!tree_->CreateKey(path)) return false;
      changed_ = true;
    }
    current_ = path;
    return true;
  }

  bool WriteValue(const RegistryValue& value) override { return SetValue(value); }

  // The store is the user's, in their home: named by the machine and the
  // user's number, as a login name may change.
  std::vector<std::string> Owner() override {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return {host, "uid" + std::to_string(getuid())};
  }

  // Beside the store, in the directory made for it, which only its user
  // writes when it was made here (mode 0700).
  std::string CopiesDir() override { return tree_ ? dir_ : std::string(); }

  // The whole store, written now; a later change writes it again when the
  // object ends.
  bool Flush() override {
    if (!tree_) return false;
    if (!changed_) return true;
    changed_ = false;
    return Write();
  }

 private:
  KeyRead Readable(const std::string& path) const {
    if (!tree_) return KeyRead::kFailed;
    return tree_->HasKey(path) ? KeyRead::kRead : KeyRead::kMissing;
  }

  bool SetValue(RegistryValue value) {
    // A current key that is gone takes no values, as with a deleted key's
    // handle on Windows.
    if (!tree_ || !current_ || !tree_->HasKey(*current_) || !ValidValueName(value.name)) {
      return false;
    }
    if (!tree_->SetValue(*current_, std::move(value))) return false;
    changed_ = true;
    return true;
  }

  // In the store's place, whole, with the old store's mode and owner.
  bool Write() {
    // Streamed out: the store is never in memory twice.
    const auto produce = [&](const std::function<void(std::string_view)>& write) {
      WriteRegedit4(*tree_, write);
    };
    return PutInPlace(
               files_, record_, path_, IfExists::kReplace,
               [&](const std::string& temp, const std::function<bool()>& made) {
                 return files_.WriteNewFrom(temp, produce, path_, made);
               },
               [&](const std::string& free) {
                 return files_.WriteWholeFrom(free, produce, path_);
               }) == PlaceResult::kPlaced;
  }

  FilePrimitives& files_;
  PlacementRecord record_;
  std::string dir_;
  std::string path_;
  std::optional<RegistryTree> tree_;  // nothing: the store cannot be used
  std::optional<std::string> current_;
  bool changed_ = false;
};

}  // namespace

std::string RegistryStorePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] != '\0') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/pendrake/HKEY_CURRENT_USER.reg";
}

std::string StoreLockPath(const std::string& store_path) { return store_path + ".lock"; }

FileDescriptor LockStore(const std::string& store_path, std::uint32_t wait_milliseconds,
                         bool* busy) {
  *busy = false;
  if (store_path.empty() || !MakeDirectories(DirectoryOf(store_path))) return FileDescriptor();
  FileDescriptor fd(
      open(StoreLockPath(store_path).c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid()) return fd;
  const bool forever = wait_milliseconds == kWaitForever;
  // flock has no timed form: a bounded wait tries again every few
  // milliseconds until the time is up.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_milliseconds);
  while (flock(fd.get(), LOCK_EX | (forever ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && !forever && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    *busy = errno == EWOULDBLOCK;
    return FileDescriptor();
  }
  return fd;
}

std::string RegistryStoreFile(const std::string& store_path) { return ResolvedStore(store_path); }

std::unique_ptr<Registry> OpenRegistryStore(const std::string& store_path, FilePrimitives& files) {
  return std::make_unique<StoreRegistry>(store_path, files);
}

}  // namespace pendrake
