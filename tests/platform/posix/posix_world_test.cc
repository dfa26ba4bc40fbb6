// The POSIX backend keeps the platform contract: real files in a temporary
// directory, the registry store in that directory, the real probe program.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform_contract.h"
#include "platform/posix/registry_store.h"
#include "platform/system_platform.h"
#include "support/registry_text.h"
#include "support/temp_dir.h"

#ifndef PENDRAKE_CHILD_PROBE
#error "PENDRAKE_CHILD_PROBE names the probe program"
#endif

namespace pendrake {
namespace {

namespace fs = std::filesystem;

// Turns the contract's backslash-separated names into POSIX paths by swapping each "\" for "/".
// The names stay relative.
std::string Native(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

class PosixWorld : public PlatformWorld {
 public:
  // The platform takes the store's place from the environment when it is
  // made.
  PosixWorld() {
    // The previous value is kept so the destructor can restore it, or remove the variable if there
    // was none.
    const char* previous = getenv("XDG_CONFIG_HOME");
    if (previous != nullptr) previous_config_ = previous;
    // This has to come before MakeSystemPlatform, because the platform looks up the store's place
    // when it is made.
    setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    // argv_ points into program_, a member, so those pointers live as long as the world.
    platform_ = MakeSystemPlatform(1, argv_);
  }
  ~PosixWorld() override {
    // Closing the descriptors ends the held-open file and any append lock taken on them.
    for (int fd : held_) close(fd);
    if (previous_config_) {
      setenv("XDG_CONFIG_HOME", previous_config_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  PosixWorld(const PosixWorld&) = delete;
  PosixWorld& operator=(const PosixWorld&) = delete;

  Platform& platform() override { return *platform_; }
  std::string Root() override { return dir_.path().string() + "/"; }

  void MakeFile(const std::string& name, const std::string& bytes) override {
    WriteWholeFile(Native(name), bytes);
  }
  void MakeDirectory(const std::string& name) override { fs::create_directory(Native(name)); }
  void HoldOpen(const std::string& name) override {
    const int fd = open(Native(name).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    held_.push_back(fd);
  }
  // Another platform's lock, on a descriptor of its own, as another run's.
  void HoldRunLock() override {
    char name[] = "holder";
    char* argv[] = {name, nullptr};
    // The second platform is kept in holder_ so that its lock lasts until the world ends. The
    // assertion requires this call to take the lock.
    holder_ = MakeSystemPlatform(1, argv);
    ASSERT_EQ(RunLock::kTaken, holder_->TakeRunLock(0));
  }
  // An open file description's lock, which conflicts with the platform's
  // fcntl lock as another process's would, also in this process.
  void HoldAppendLock(const std::string& name) override {
    // O_CREAT lets the lock be held on a shared file that does not exist yet.
    const int fd = open(Native(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Zeroed so that l_pid and the other unset fields are 0, which F_OFD_SETLK requires.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x7FFFFFF0;
    lock.l_len = 1;
    ASSERT_EQ(0, fcntl(fd, F_OFD_SETLK, &lock));
    held_.push_back(fd);
  }
  void MakeReadOnly(const std::string& name) override {
    // Only the write bits are removed, for owner, group and others, while read and execute bits
    // stay.
    fs::permissions(Native(name),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  void SetWriteTime(const std::string& name, const LocalTime& t) override {
    // struct tm counts years from 1900 and months from 0, so 2001-03-05 becomes tm_year 101 and
    // tm_mon 2.
    struct tm local {};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    // -1 leaves it to mktime to decide whether daylight saving applies at that local time.
    local.tm_isdst = -1;
    // Access and modification times both get the same local time, with zero nanoseconds.
    const struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, Native(name).c_str(), times, 0));
  }
  std::optional<std::string> ReadFile(const std::string& name) override {
    // A directory or a missing name reads as nothing rather than failing.
    if (!fs::is_regular_file(Native(name))) return std::nullopt;
    return ReadWholeFile(Native(name));
  }
  bool IsDirectory(const std::string& name) override { return fs::is_directory(Native(name)); }
  bool Exists(const std::string& name) override {
    // symlink_status does not follow links, so a link whose target is gone still exists.
    return fs::exists(fs::symlink_status(Native(name)));
  }
  bool MakeLink(const std::string& name, const std::string& target) override {
    // create_symlink throws on failure, so this world never answers false.
    fs::create_symlink(Native(target), Native(name));
    return true;
  }
  void PlaceProbe(const std::string& name) override {
    fs::copy_file(PENDRAKE_CHILD_PROBE, Native(name));
  }

  // The store's directory becomes a file: nothing can be written there.
  void RefuseKeysBelow(const std::string& /*key*/) override {
    // The store's place now points at a regular file, and the platform is made again so it picks
    // that place up. The key is ignored, since nothing at all can be created below the store.
    WriteWholeFile(dir_.path() / "config-file", "not a directory");
    setenv("XDG_CONFIG_HOME", (dir_.path() / "config-file").c_str(), 1);
    platform_ = MakeSystemPlatform(1, argv_);
  }
  std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name) override {
    // The store file is read afresh on each call, and a missing or unparsable store gives no
    // value.
    const std::optional<RegistryTree> tree = Store();
    if (!tree) return std::nullopt;
    return ValueIn(*tree, key, name);
  }
  bool KeyExists(const std::string& key) override {
    const std::optional<RegistryTree> tree = Store();
    return tree && tree->HasKey(key);
  }
  void SetValue(const std::string& key, const RegistryValue& value) override {
    const std::string path = RegistryStorePath();
    // Starts from an empty tree only when no store file exists, so an existing store that does not
    // parse fails the assertion.
    std::optional<RegistryTree> tree = fs::exists(path) ? Store() : RegistryTree();
    ASSERT_TRUE(tree.has_value());
    ASSERT_TRUE(tree->CreateKey(key));
    ASSERT_TRUE(tree->SetValue(key, value));
    // The store's directory may not exist yet in a fresh world.
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, Regedit4Text(*tree));
  }
  // Each world has a store of its own.
  void CleanRegistry(const std::string& /*key*/) override {}

 private:
  std::optional<RegistryTree> Store() {
    const std::string path = RegistryStorePath();
    if (!fs::is_regular_file(path)) return std::nullopt;
    return ParseRegedit4(ReadWholeFile(path));
  }

  // Twelve bytes hold "install.exe" with its terminating null.
  char program_[12] = "install.exe";
  char* argv_[2] = {program_, nullptr};
  ScopedTempDir dir_;
  std::optional<std::string> previous_config_;
  std::unique_ptr<Platform> platform_;
  std::vector<int> held_;
  std::unique_ptr<Platform> holder_;
};

// Each test gets a fresh PosixWorld from this maker, and "Posix" labels the instantiated test
// names.
PENDRAKE_PLATFORM_CONTRACT(
    Posix, (WorldMaker{"Posix", [] { return std::unique_ptr<PlatformWorld>(new PosixWorld); }}));

}  // namespace
}  // namespace pendrake
