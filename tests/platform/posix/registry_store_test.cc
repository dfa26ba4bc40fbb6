// The POSIX backend's registry store: a REGEDIT4 file that the mount table
// writer changes, key by key, without ever leaving it cut, damaged or
// overwritten by a concurrent writer.
#include "platform/posix/registry_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/failure.h"
#include "platform/regedit4.h"
#include "platform/system_platform.h"
#include "setup/mount_table.h"
#include "support/mount_table_entries.h"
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

  std::vector<std::string> FilesBesideTheStore() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(store_).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTempDir dir_;
  std::string store_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(RegistryStoreTest, AFirstInstallWritesTheTableAsAnExport) {
  EXPECT_EQ(store_, RegistryStorePath());
  WriteMountTable(*platform_, "C:\\TOOLS");
  EXPECT_EQ(MountTableText("C:\\TOOLS"), ReadWholeFile(store_));
  // Only the store and its lock: no temporary file is left behind.
  EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}),
            FilesBesideTheStore());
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

  WriteMountTable(*platform_, "D:\\pendrake");

  const std::optional<RegistryTree> tree = ParseRegedit4(ReadWholeFile(store_));
  ASSERT_TRUE(tree.has_value());
  std::optional<RegistryTree> expected = ParseRegedit4(MountTableText("D:\\pendrake"));
  ASSERT_TRUE(expected.has_value());
  expected->CreateKey("Software\\Other");
  expected->SetValue("Software\\Other", RegistryValue{"path", kRegString, "D:\\x \"y\" \xe9"});
  expected->SetValue("Software\\Other",
                     RegistryValue{"flags", kRegBinary, std::string("\x00\xff", 2)});
  EXPECT_EQ(WriteRegedit4(*expected), WriteRegedit4(*tree));
}

TEST_F(RegistryStoreTest, ADamagedStoreIsNeverWritten) {
  fs::create_directories(fs::path(store_).parent_path());
  // Whole lines, so no section was cut short: the text is no export.
  const std::string damaged = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\"cut\r\n";
  WriteWholeFile(store_, damaged);
  try {
    WriteMountTable(*platform_, "C:\\TOOLS");
    ADD_FAILURE() << "a damaged store must refuse the keys";
  } catch (const Failure& failure) {
    EXPECT_EQ("ERegistryException", failure.class_name());
    EXPECT_EQ("Failed to create key '\\" + kTree + "\\b15.0\\mounts\\00'",
              std::string(failure.what()));
  }
  EXPECT_EQ(damaged, ReadWholeFile(store_));
}

// A run killed in the middle of appending a change leaves that section cut
// short: it is left out, cut off before the next change, and the store that
// run leaves is the whole table. Only what the killed run appended is cut:
// a user's store may end without a line break, and its last line stays.
struct KilledCase {
  const char* name;
  std::string before;  // the store the killed run found
  std::string cut;     // the start of a section, where that run was killed
};

TEST_F(RegistryStoreTest, OnlyASectionThatAKilledRunCutShortIsLeftOut) {
  const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]";
  const KilledCase cases[] = {
      {"ending in CR LF", "REGEDIT4\r\n\r\n" + other + "\r\n\"keep\"=\"yes\"\r\n\r\n",
       "[HKEY_CURRENT_USER\\Software\\Mine]\r\n\"v\"=\"y"},
      {"a last value without a line break", "REGEDIT4\r\n\r\n" + other + "\r\n\"keep\"=\"yes\"",
       "[-HKEY_CURRENT_USER\\Software\\Mi"},
      // A value cut in the middle of its data that still reads as a value.
      {"a last value in LF lines", "REGEDIT4\n\n" + other + "\n\"keep\"=\"yes\"",
       "[HKEY_CURRENT_USER\\Software\\Mine]\r\n\"v\"=hex:01,0"},
  };
  for (const KilledCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fs::path(store_).parent_path());
    fs::create_directories(fs::path(store_).parent_path());
    WriteWholeFile(store_, c.before);
    // A run that appends a key and is killed while appending the next
    // change, part of which reached the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::unique_ptr<Registry> registry = OpenRegistryStore(store_);
      if (!registry->CreateKey("Software\\Mine")) _exit(1);
      std::ofstream(store_, std::ios::binary | std::ios::app) << c.cut;
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::optional<RegistryTree> read = ReadRegistryStore(store_);
    ASSERT_TRUE(read.has_value()) << ReadWholeFile(store_);
    EXPECT_TRUE(read->HasKey("Software\\Mine"));
    EXPECT_EQ(nullptr, read->FindValue("Software\\Mine", "v"));
    {
      std::unique_ptr<Registry> registry = OpenRegistryStore(store_);
      ASSERT_TRUE(registry->CreateKey("Software\\Next"));
      // The appended change follows the last whole section.
      const std::string text = ReadWholeFile(store_);
      EXPECT_EQ("[HKEY_CURRENT_USER\\Software\\Next]\r\n\r\n",
                text.substr(text.rfind("\r\n\r\n[") + 4));
      EXPECT_EQ(std::string::npos, text.find(c.cut));
    }
    read = ParseRegedit4(ReadWholeFile(store_));
    ASSERT_TRUE(read.has_value()) << "released, the store is an export";
    // Every case's store holds the user's Software\Other "keep"="yes".
    ASSERT_NE(nullptr, read->FindValue("Software\\Other", "keep"));
    EXPECT_EQ("yes", read->FindValue("Software\\Other", "keep")->data);
    EXPECT_TRUE(read->HasKey("Software\\Mine"));
    EXPECT_TRUE(read->HasKey("Software\\Next"));
    EXPECT_EQ(nullptr, read->FindValue("Software\\Mine", "v"));
  }
}

// A run killed while it made a new store leaves at most the start of its
// header: an empty store, to reader and writer alike.
TEST_F(RegistryStoreTest, AHeaderCutShortIsAnEmptyStore) {
  for (const char* text : {"", "REGED", "REGEDIT4\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    fs::remove_all(fs::path(store_).parent_path());
    fs::create_directories(fs::path(store_).parent_path());
    WriteWholeFile(store_, text);
    const std::optional<RegistryTree> read = ReadRegistryStore(store_);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(RegistryTree(), *read);
    WriteMountTable(*platform_, "C:\\TOOLS");
    EXPECT_EQ(MountTableText("C:\\TOOLS"), ReadWholeFile(store_));
  }
}

// Editors save a file without a final line break: its last line, whatever
// it is, is the user's and stays, and the next change goes on a line of its
// own.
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
      std::unique_ptr<Registry> registry = OpenRegistryStore(store_);
      ASSERT_TRUE(registry->CreateKey("Software\\Mine"));
      // Appended on a line of its own; the user's text stays as it was.
      const std::string text = ReadWholeFile(store_);
      EXPECT_EQ(std::string(c.text) + "\r\n[HKEY_CURRENT_USER\\Software\\Mine]\r\n\r\n", text);
    }
    WriteMountTable(*platform_, "C:\\TOOLS");
    const std::optional<RegistryTree> after = ParseRegedit4(ReadWholeFile(store_));
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->HasKey(c.key));
    EXPECT_TRUE(after->HasKey("Software\\Mine"));
    if (c.value != nullptr) {
      ASSERT_NE(nullptr, after->FindValue(c.key, c.value));
      EXPECT_EQ(before->FindValue(c.key, c.value)->data, after->FindValue(c.key, c.value)->data);
    }
  }
}

// Each change is in the file before the next one is made, so a failure in
// the middle keeps everything before it.
TEST_F(RegistryStoreTest, EachChangeIsInTheFileWhenItReturns) {
  std::unique_ptr<Registry> registry = OpenRegistryStore(store_);
  ASSERT_TRUE(registry->CreateKey("Software\\Mine"));
  ASSERT_TRUE(registry->WriteString("native", "C:\\"));
  const std::optional<RegistryTree> tree = ParseRegedit4(ReadWholeFile(store_));
  ASSERT_TRUE(tree.has_value());
  ASSERT_NE(nullptr, tree->FindValue("Software\\Mine", "native"));
  EXPECT_EQ("C:\\", tree->FindValue("Software\\Mine", "native")->data);
}

// The store's name may be a link to where the user keeps it: the link stays
// and its target changes, keeping its mode.
TEST_F(RegistryStoreTest, AStoreThatIsALinkChangesItsTarget) {
  fs::create_directories(fs::path(store_).parent_path());
  const fs::path target = dir_.path() / "kept-elsewhere.reg";
  WriteWholeFile(target, "REGEDIT4\r\n\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, store_);
  WriteMountTable(*platform_, "C:\\TOOLS");
  EXPECT_TRUE(fs::is_symlink(store_));
  EXPECT_EQ(MountTableText("C:\\TOOLS"), ReadWholeFile(target));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status(target).permissions() & fs::perms::all);
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeWrittenRefusesTheFirstKey) {
  WriteWholeFile(dir_.path() / "config", "a file where the directory should be");
  EXPECT_THROW(WriteMountTable(*platform_, "C:\\TOOLS"), Failure);
}

TEST_F(RegistryStoreTest, ConcurrentInstallersLeaveOneWholeTable) {
  const char* dirs[] = {"C:\\FIRST", "D:\\second dir"};
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      int status = 0;
      for (int round = 0; round < 10; ++round) {
        try {
          WriteMountTable(*platform_, dirs[i]);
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
