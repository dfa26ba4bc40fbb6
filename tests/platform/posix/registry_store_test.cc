// The POSIX backend's registry store: a REGEDIT4 file, read once and written
// whole, never left cut, damaged or overwritten by a concurrent writer.
#include "platform/posix/registry_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/failure.h"
#include "platform/posix/posix_io.h"
#include "platform/regedit4.h"
#include "platform/system_platform.h"
#include "setup/mount_table.h"
#include "setup/registry_backup.h"
#include "support/fake_platform.h"
#include "support/mount_table_entries.h"
#include "support/registry_text.h"
#include "support/temp_dir.h"

namespace pendrake {
namespace {

namespace fs = std::filesystem;

const std::string kTree = kSettingsTree;

// The store's bytes after a run, written out here as REGEDIT4 from the
// tests' statement of the table.
std::string MountTableText(const std::string& install_dir) {
  std::string text = "REGEDIT4\r\n\r\n";
  for (const std::string& key : {std::string("Software"), std::string("Software\\Cygnus Solutions"),
                                 kTree, kTree + "\\b15.0", std::string(kMountsKey)}) {
    text += "[HKEY_CURRENT_USER\\" + key + "]\r\n\r\n";
  }
  for (const MountEntry& entry : ExpectedMountTable(install_dir)) {
    std::string native;
    for (char c : entry.native) native += c == '\\' ? std::string("\\\\") : std::string(1, c);
    text += "[HKEY_CURRENT_USER\\" + std::string(kMountsKey) + "\\" + entry.key + "]\r\n";
    text += "\"fbinary\"=dword:0000000" + std::to_string(entry.fbinary) + "\r\n";
    text += "\"fsilent\"=dword:0000000" + std::to_string(entry.fsilent) + "\r\n";
    text += "\"native\"=\"" + native + "\"\r\n";
    text += "\"unix\"=\"" + entry.unix_path + "\"\r\n\r\n";
  }
  return text;
}

class RegistryStoreTest : public testing::Test {
 protected:
  RegistryStoreTest()
      : store_((dir_.path() / "config" / "pendrake" / "HKEY_CURRENT_USER.reg").string()) {
    setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    char program[] = "install.exe";
    char* argv[] = {program, nullptr};
    platform_ = MakeSystemPlatform(1, argv);
  }

  // An install directory that is there, for the copy of the old tree.
  std::string InstallDir(const std::string& name) const {
    const fs::path dir = dir_.path() / name;
    fs::create_directories(dir);
    return dir.string();
  }

  std::vector<std::string> FilesBesideTheStore() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(store_).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<Registry> Open() { return OpenRegistryStore(store_, files_); }

  ScopedTempDir dir_;
  std::string store_;
  std::unique_ptr<Platform> platform_;
  PosixFiles files_;
};

TEST_F(RegistryStoreTest, AFirstInstallWritesTheTableAsAnExport) {
  EXPECT_EQ(store_, RegistryStorePath());
  WriteMountTable(*platform_->OpenRegistry(), InstallDir("tools"));
  EXPECT_EQ(MountTableText(InstallDir("tools")), ReadWholeFile(store_));
  // Only the store: no temporary file is left behind, and no lock file,
  // as the store takes none of its own (the run lock keeps other runs out).
  EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg"}), FilesBesideTheStore());
}

TEST_F(RegistryStoreTest, ADeepOldTreeGoesWholeAndOtherKeysStayAsTheyWere) {
  fs::create_directories(fs::path(store_).parent_path());
  const std::string outside =
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"path\"=\"D:\\\\x \\\"y\\\" \xe9\"\r\n"
      "\"flags\"=hex:00,ff\r\n\r\n";
  std::string old = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + kTree + "]\r\n\"top\"=\"1\"\r\n\r\n";
  std::string deep = kTree + "\\b15.0\\mounts\\05";
  for (int level = 0; level < 12; ++level) {
    deep += "\\level" + std::to_string(level);
    old += "[HKEY_CURRENT_USER\\" + deep + "]\r\n\"v\"=dword:00000001\r\n\r\n";
  }
  WriteWholeFile(store_, old + outside);

  WriteMountTable(*platform_->OpenRegistry(), InstallDir("pendrake"));

  // The store as the test writes it itself: every key once, parents first,
  // the keys beside the tree with their lines as they were.
  EXPECT_EQ(MountTableText(InstallDir("pendrake")) + outside, ReadWholeFile(store_));
}

TEST_F(RegistryStoreTest, ADamagedStoreIsNeverWritten) {
  fs::create_directories(fs::path(store_).parent_path());
  // Whole lines, so no section was cut short: the text is no export.
  const std::string damaged = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\"cut\r\n";
  WriteWholeFile(store_, damaged);
  // It cannot be read either, so no copy of the old tree can be kept, and
  // the table cannot be written.
  {
    const std::unique_ptr<Registry> registry = platform_->OpenRegistry();
    std::string copy;
    EXPECT_FALSE(SaveRegistryBackup(*platform_, *registry, kTree, &copy));
    EXPECT_EQ(std::nullopt, platform_->FindEntry(copy)) << copy;
  }
  EXPECT_THROW(WriteMountTable(*platform_->OpenRegistry(), InstallDir("tools")), FailureRaised);
  EXPECT_EQ(damaged, ReadWholeFile(store_));
  EXPECT_EQ((std::vector<fs::path>{store_}),
            std::vector<fs::path>(fs::directory_iterator(fs::path(store_).parent_path()), {}))
      << "no copy beside the store";
}

// A run killed before its store was written leaves the old store as it
// was, byte for byte: changes are kept in memory until the store is written
// whole.
TEST_F(RegistryStoreTest, ARunKilledBeforeItsWriteLeavesTheStoreAsItWas) {
  const std::string before =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"keep\"=\"yes\"";
  fs::create_directories(fs::path(store_).parent_path());
  WriteWholeFile(store_, before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<Registry> registry = Open();
    if (!registry->DeleteTree("Software\\Other") || !registry->CreateKey("Software\\Mine")) {
      _exit(1);
    }
    _exit(0);  // killed: nothing of the object's end runs
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(before, ReadWholeFile(store_));
  EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg"}), FilesBesideTheStore());
}

// A run killed while it made a new store leaves at most the start of its
// header: an empty store, to reader and writer alike.
TEST_F(RegistryStoreTest, AHeaderCutShortIsAnEmptyStore) {
  for (const char* text : {"", "REGED", "REGEDIT4\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    fs::remove_all(fs::path(store_).parent_path());
    fs::create_directories(fs::path(store_).parent_path());
    WriteWholeFile(store_, text);
    std::vector<std::string> keys;
    EXPECT_EQ(KeyRead::kMissing, platform_->OpenRegistry()->ListSubkeys("Software", &keys));
    WriteMountTable(*platform_->OpenRegistry(), InstallDir("tools"));
    EXPECT_EQ(MountTableText(InstallDir("tools")), ReadWholeFile(store_));
  }
}

// Editors save a file without a final line break: its last line, whatever
// it is, is the user's and stays.
TEST_F(RegistryStoreTest, AUsersStoreWithoutAFinalLineBreakKeepsItsLastLine) {
  struct Case {
    const char* text;
    const char* key;    // the user's last key
    const char* value;  // its last value's name, or nothing
  };
  const Case cases[] = {
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"keep\"=\"yes\"",
       "Software\\Other", "keep"},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"keep\"=dword:00000001",
       "Software\\Other", "keep"},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"keep\"=hex:01,02",
       "Software\\Other", "keep"},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\r\n[HKEY_CURRENT_"
       "USER\\Software\\Last]",
       "Software\\Last", nullptr},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Last]", "Software\\Last", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove_all(fs::path(store_).parent_path());
    fs::create_directories(fs::path(store_).parent_path());
    WriteWholeFile(store_, c.text);
    const std::optional<RegistryTree> before = ParseRegedit4(c.text);
    ASSERT_TRUE(before.has_value());
    {
      std::unique_ptr<Registry> registry = Open();
      ASSERT_TRUE(registry->CreateKey("Software\\Mine"));
    }
    WriteMountTable(*platform_->OpenRegistry(), InstallDir("tools"));
    const std::optional<RegistryTree> after = ParseRegedit4(ReadWholeFile(store_));
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->HasKey(c.key));
    EXPECT_TRUE(after->HasKey("Software\\Mine"));
    if (c.value != nullptr) {
      ASSERT_TRUE(ValueIn(*after, c.key, c.value));
      EXPECT_EQ(ValueIn(*before, c.key, c.value)->data, ValueIn(*after, c.key, c.value)->data);
    }
  }
}

// The store is written whole when it is flushed, and again at the object's
// end only when something changed after that.
TEST_F(RegistryStoreTest, TheStoreIsWrittenWholeWhenFlushedAndAtItsEnd) {
  std::unique_ptr<Registry> registry = Open();
  ASSERT_TRUE(registry->CreateKey("Software\\Mine"));
  ASSERT_TRUE(registry->WriteString("native", "C:\\"));
  EXPECT_FALSE(fs::exists(store_)) << "nothing is written before the flush";
  ASSERT_TRUE(registry->Flush());
  std::optional<RegistryTree> tree = ParseRegedit4(ReadWholeFile(store_));
  ASSERT_TRUE(tree.has_value());
  ASSERT_TRUE(ValueIn(*tree, "Software\\Mine", "native"));
  EXPECT_EQ("C:\\", ValueIn(*tree, "Software\\Mine", "native")->data);
  ASSERT_TRUE(registry->WriteString("later", "x"));
  registry.reset();
  tree = ParseRegedit4(ReadWholeFile(store_));
  ASSERT_TRUE(tree.has_value());
  EXPECT_TRUE(ValueIn(*tree, "Software\\Mine", "later"));
  EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg"}), FilesBesideTheStore());
}

// Files whose new forms cannot be written, as on a full disk.
class FullDisk : public PosixFiles {
 public:
  bool WriteNewFrom(const std::string& path, const Produce& produce, const std::string& model,
                    const std::function<bool()>& made) override {
    // Half of it reaches the file before the disk is full; the file, made
    // by the call, goes with its failure.
    PosixFiles::WriteNewFrom(
        path,
        [&](const std::function<void(std::string_view)>& write) {
          std::string bytes;
          produce([&](std::string_view piece) { bytes.append(piece); });
          write(std::string_view(bytes).substr(0, bytes.size() / 2));
        },
        model, made);
    unlink(path.c_str());
    return false;
  }
  // An unnamed file that fills the disk is gone with its handle.
  WholeResult WriteWholeFrom(const std::string& /*path*/, const Produce& produce,
                             const std::string& /*model*/) override {
    produce([](std::string_view) {});
    return WholeResult::kFailed;
  }
};

// A store that cannot be written fails the flush, and the old store stays
// whole with nothing beside it.
TEST_F(RegistryStoreTest, AWriteThatFailsFailsTheFlushAndKeepsTheOldStore) {
  fs::create_directories(fs::path(store_).parent_path());
  const std::string before = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\r\n";
  WriteWholeFile(store_, before);
  FullDisk full;
  std::unique_ptr<Registry> registry = OpenRegistryStore(store_, full);
  ASSERT_TRUE(registry->CreateKey("Software\\Mine"));
  EXPECT_FALSE(registry->Flush());
  EXPECT_EQ(before, ReadWholeFile(store_));
  // The store's own record goes with the registry object.
  registry.reset();
  EXPECT_EQ(before, ReadWholeFile(store_));
  EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg"}), FilesBesideTheStore());
}

// The store's name may be a link to where the user keeps it: the link stays
// and its target changes, keeping its mode.
TEST_F(RegistryStoreTest, AStoreThatIsALinkChangesItsTarget) {
  fs::create_directories(fs::path(store_).parent_path());
  const fs::path target = dir_.path() / "kept-elsewhere.reg";
  WriteWholeFile(target, "REGEDIT4\r\n\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, store_);
  WriteMountTable(*platform_->OpenRegistry(), InstallDir("tools"));
  EXPECT_TRUE(fs::is_symlink(store_));
  EXPECT_EQ(MountTableText(InstallDir("tools")), ReadWholeFile(target));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status(target).permissions() & fs::perms::all);
}

// A store that cannot be reached is no empty tree: every read of it fails,
// so nothing is saved as "did not exist", and no change is taken.
TEST_F(RegistryStoreTest, AStoreThatCannotBeReachedIsNoEmptyTree) {
  const struct {
    const char* name;
    std::function<std::string()> store;
  } cases[] = {
      {"neither XDG_CONFIG_HOME nor HOME set", [] { return std::string(); }},
      {"XDG_CONFIG_HOME naming a file",
       [&] {
         WriteWholeFile(dir_.path() / "config", "a file where the directory should be");
         return store_;
       }},
  };
  for (const auto& c : cases) {
    const std::string store = c.store();
    const std::unique_ptr<Registry> registry = OpenRegistryStore(store, files_);
    std::vector<RegistryValue> values;
    std::vector<std::string> names;
    EXPECT_EQ(KeyRead::kFailed, registry->ListValues(kTree, &values)) << c.name;
    EXPECT_EQ(KeyRead::kFailed, registry->ListSubkeys("", &names)) << c.name;
    EXPECT_FALSE(registry->CreateKey(kTree)) << c.name;
    EXPECT_EQ(std::nullopt, RegistryBackupText(*registry, kTree, LeadBytes())) << c.name;
    EXPECT_FALSE(registry->StoreName().empty()) << c.name;
  }
  const std::unique_ptr<Registry> registry = platform_->OpenRegistry();
  std::string copy;
  EXPECT_FALSE(SaveRegistryBackup(*platform_, *registry, kTree, &copy));
  EXPECT_EQ("", copy) << "no directory for copies";
}

// Installers take turns by the run lock, the only lock: the store takes
// none of its own.
TEST_F(RegistryStoreTest, ConcurrentInstallersLeaveOneWholeTable) {
  const std::string dirs[] = {InstallDir("first"), InstallDir("second dir")};
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      int status = 0;
      for (int round = 0; round < 10; ++round) {
        try {
          char program[] = "install.exe";
          char* argv[] = {program, nullptr};
          // One run: the lock is held until its platform goes.
          const std::unique_ptr<Platform> run = MakeSystemPlatform(1, argv);
          if (run->TakeRunLock(kWaitForever) != RunLock::kTaken) status = 1;
          WriteMountTable(*run->OpenRegistry(), dirs[i]);
        } catch (...) {
          status = 1;
        }
      }
      _exit(status);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeded";
  }
  const std::string text = ReadWholeFile(store_);
  EXPECT_TRUE(text == MountTableText(dirs[0]) || text == MountTableText(dirs[1])) << text;
}

}  // namespace
}  // namespace pendrake
