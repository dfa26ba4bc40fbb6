// The platform contract: one set of behaviour cases that every
// implementation of Platform must pass, the tests' fake as well as the POSIX
// and Win32 backends. Each implementation brings a world: the platform
// itself, in a fresh working directory that is also the current directory,
// and the means to set up and inspect that directory, the registry and the
// probe program behind the platform's back.
#ifndef PENDRAKE_TESTS_PLATFORM_PLATFORM_CONTRACT_H_
#define PENDRAKE_TESTS_PLATFORM_PLATFORM_CONTRACT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "platform/regedit4.h"

namespace pendrake {

/// A local time to give a file, as the calendar reads it.
struct LocalTime {
  int year, month, day, hour, minute, second;
};

/// An implementation under test with its surroundings. Names are relative
/// to the working directory, with "\" between components.
class PlatformWorld {
 public:
  virtual ~PlatformWorld() = default;

  virtual Platform& platform() = 0;
  /// The working directory's full path as the platform takes it, ending in
  /// a separator.
  virtual std::string Root() = 0;

  virtual void MakeFile(const std::string& name, const std::string& bytes) = 0;
  virtual void MakeDirectory(const std::string& name) = 0;
  virtual void MakeReadOnly(const std::string& name) = 0;
  /// Holds the file open as a running program holds its DLL, sharing no
  /// deletion, until the world ends.
  virtual void HoldOpen(const std::string& name) = 0;
  /// Holds the run lock as another run does, until the world ends.
  virtual void HoldRunLock() = 0;
  /// Holds the lock that appends to the shared file `name` take
  /// (Platform::AppendShared), as a run on another machine would, until
  /// the world ends.
  virtual void HoldAppendLock(const std::string& name) = 0;
  virtual void SetWriteTime(const std::string& name, const LocalTime& time) = 0;
  /// A file's contents; nothing when there is no file of that name.
  virtual std::optional<std::string> ReadFile(const std::string& name) = 0;
  virtual bool IsDirectory(const std::string& name) = 0;
  virtual bool Exists(const std::string& name) = 0;
  /// Makes `name` a link to the file `target`; false where there are none.
  virtual bool MakeLink(const std::string& name, const std::string& target) = 0;
  /// Puts the probe program (see support/child_probe.cc) in place as `name`.
  virtual void PlaceProbe(const std::string& name) = 0;

  /// Makes the registry refuse to create keys at or below `key` for the rest
  /// of the test.
  virtual void RefuseKeysBelow(const std::string& key) = 0;
  /// A value of the current user's registry; nothing when the key or value
  /// is missing.
  virtual std::optional<RegistryValue> ReadValue(const std::string& key,
                                                 const std::string& name) = 0;
  virtual bool KeyExists(const std::string& key) = 0;
  /// Sets a value of any type, creating its key with the keys above it.
  virtual void SetValue(const std::string& key, const RegistryValue& value) = 0;
  /// Removes what the test left in the registry below `key`.
  virtual void CleanRegistry(const std::string& key) = 0;
};

/// One implementation: a name for the test names and how to make its world.
struct WorldMaker {
  const char* name;
  std::function<std::unique_ptr<PlatformWorld>()> make;
};

inline void PrintTo(const WorldMaker& maker, std::ostream* out) { *out << maker.name; }

class PlatformContract : public testing::TestWithParam<WorldMaker> {
 protected:
  void SetUp() override { world_ = GetParam().make(); }
  void TearDown() override { world_.reset(); }

  Platform& platform() { return world_->platform(); }
  PlatformWorld& world() { return *world_; }

  std::unique_ptr<PlatformWorld> world_;
};

/// Instantiates the contract for one implementation.
#define PENDRAKE_PLATFORM_CONTRACT(label, maker)                                 \
  INSTANTIATE_TEST_SUITE_P(label, PlatformContract, testing::Values(maker),      \
                           [](const testing::TestParamInfo<WorldMaker>& world) { \
                             return std::string(world.param.name);               \
                           })

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_PLATFORM_PLATFORM_CONTRACT_H_
