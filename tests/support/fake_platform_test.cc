// The fake keeps the platform contract, as strictly as the backends do.
#include "support/fake_platform.h"

#include "platform/platform_contract.h"
#include "support/registry_text.h"

namespace pendrake {
namespace {

// FakeWorld lets the platform contract drive a FakePlatform through the same PlatformWorld calls
// it makes on a real backend. Every setup and every check goes to the one fake_ member, so what
// one call arranges is what the next call sees.
class FakeWorld : public PlatformWorld {
 public:
  // With `unnamed_files`, the fake makes a file at a free name as a system
  // with unnamed files does, whole before it has the name; without, as
  // Windows does, under a temporary name first.
  explicit FakeWorld(bool unnamed_files) {
    fake_.makes_unnamed_files = unnamed_files;
    // The directory must exist before it can become the current one. Root() returns this same path
    // with a trailing backslash, so names joined to it land here.
    fake_.AddDirectory("C:\\WORK");
    fake_.SetCurrentDirectory("C:\\WORK");
  }

  Platform& platform() override { return fake_; }
  std::string Root() override { return "C:\\WORK\\"; }

  void MakeFile(const std::string& name, const std::string& bytes) override {
    fake_.AddFile(name, bytes);
  }
  void MakeDirectory(const std::string& name) override { fake_.AddDirectory(name); }
  void HoldOpen(const std::string& name) override { fake_.SetInUse(name); }
  // A run that never ends.
  void HoldRunLock() override {
    fake_.run_lock_busy = true;
    fake_.run_lock_hung = true;
  }
  void HoldAppendLock(const std::string& name) override {
    // Only this helper joins Root() to the name itself. The other helpers hand the name to the
    // fake unchanged.
    fake_.held_shared_files.insert(Root() + name);
  }
  void MakeReadOnly(const std::string& name) override { fake_.SetReadOnly(name); }
  void SetWriteTime(const std::string& name, const LocalTime& t) override {
    // A DOS date counts years from 1980, so an earlier time cannot be encoded and the file's date
    // is cleared instead.
    if (t.year < 1980) {
      fake_.SetDate(name, std::nullopt);
      return;
    }
    // The DOS date puts years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in
    // bits 0 to 4. For 2001-02-03 that is 21<<9 | 2<<5 | 3 = 0x2A43.
    const auto date = static_cast<std::uint32_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
    // Seconds are halved, so an odd second rounds down. For 04:05:06 that is 4<<11 | 5<<5 | 3 =
    // 0x20A3.
    const auto clock = static_cast<std::uint32_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
    // The date takes the high 16 bits and the time the low 16, giving 0x2A4320A3 for the example
    // above.
    fake_.SetDate(name, date << 16 | clock);
  }
  std::optional<std::string> ReadFile(const std::string& name) override {
    return fake_.FileContents(name);
  }
  bool IsDirectory(const std::string& name) override {
    const FakeEntry* entry = fake_.Find(name);
    // A missing name answers false, the same as a plain file.
    return entry != nullptr && entry->directory;
  }
  bool Exists(const std::string& name) override { return fake_.Find(name) != nullptr; }
  // The fake has no links.
  bool MakeLink(const std::string& /*name*/, const std::string& /*target*/) override {
    return false;
  }
  void PlaceProbe(const std::string& name) override {
    fake_.AddFile(name, FakePlatform::kProbeProgram);
  }

  void RefuseKeysBelow(const std::string& key) override { fake_.refused_keys.insert(key); }
  std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name) override {
    // The value's name is matched without regard to ASCII case, through ValueIn.
    return ValueIn(fake_.registry, key, name);
  }
  bool KeyExists(const std::string& key) override { return fake_.registry.HasKey(key); }
  void SetValue(const std::string& key, const RegistryValue& value) override {
    // ASSERT_TRUE returns from this void method when it fails, so no value is written under a key
    // that could not be made.
    ASSERT_TRUE(fake_.registry.CreateKey(key));
    ASSERT_TRUE(fake_.registry.SetValue(key, value));
  }
  void CleanRegistry(const std::string& key) override { fake_.registry.DeleteTree(key); }

 private:
  FakePlatform fake_;
};

// Each call of this maker builds a new FakeWorld, so no state carries over from one world it makes
// to the next.
PENDRAKE_PLATFORM_CONTRACT(Fake, (WorldMaker{"Fake", [] {
                                               return std::unique_ptr<PlatformWorld>(
                                                   new FakeWorld(false));
                                             }}));
// This second suite runs the same contract with unnamed_files set, so both ways of making a file
// at a free name are held to it.
PENDRAKE_PLATFORM_CONTRACT(FakeUnnamedFiles,
                           (WorldMaker{"FakeUnnamedFiles", [] {
                                         return std::unique_ptr<PlatformWorld>(new FakeWorld(true));
                                       }}));

}  // namespace
}  // namespace pendrake
