#include "setup/registry_backup.h"

#include <gtest/gtest.h>

#include <functional>

#include "install/install_sequence.h"
#include "platform/regedit4.h"
#include "setup/mount_table.h"
#include "support/fake_platform.h"
#include "support/mount_table_entries.h"
#include "support/registry_text.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const std::string kTree = kSettingsTree;
const char kBackup[] = "C:\\TOOLS\\registry-before-install.reg";

// The registry steps of a run into `dir`: the user's tree saved, then
// replaced by the mount table.
void InstallInto(FakePlatform& platform, const std::string& dir) {
  std::string name;
  ASSERT_TRUE(SaveRegistryBackup(platform, kTree, dir, &name));
  WriteMountTable(platform, dir);
}

// A settings tree a user's earlier installs left, with a value of each kind
// and a key beside it that is no part of it.
void SeedOldTree(RegistryTree& registry) {
  const std::string mount = kTree + "\\b15.0\\mounts\\00";
  registry.CreateKey(mount);
  registry.CreateKey(kTree + "\\b14.0");
  registry.CreateKey("Software\\Cygnus Solutions\\Other");
  registry.SetValue("Software\\Cygnus Solutions\\Other", {"keep", kRegString, "yes"});
  registry.SetValue(kTree, {"", kRegString, "say \"hi\" to C:\\My Tools\\"});
  registry.SetValue(kTree, {"count", kRegDword, std::string("\x78\x56\x34\x12", 4)});
  registry.SetValue(mount, {"native", kRegString, "\\\\.\\tape1:"});
  registry.SetValue(mount, {"a \"quoted\\\" name", kRegString, ""});
  registry.SetValue(mount, {"bin", kRegBinary, std::string("\x00\xff\x10", 3)});
  registry.SetValue(mount, {"expand", 2, std::string("%P%\0", 4)});
  registry.SetValue(mount, {"multi", 7, std::string("a\0b\0\0", 5)});
  registry.SetValue(mount, {"lines", kRegString, "a\r\nb"});
}

// SeedOldTree's settings tree as regedit imports it back.
const char kOldTreeExport[] =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup]\r\n"
    "@=\"say \\\"hi\\\" to C:\\\\My Tools\\\\\"\r\n"
    "\"count\"=dword:12345678\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b14.0]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\00]\r\n"
    "\"native\"=\"\\\\\\\\.\\\\tape1:\"\r\n"
    "\"a \\\"quoted\\\\\\\" name\"=\"\"\r\n"
    "\"bin\"=hex:00,ff,10\r\n"
    "\"expand\"=hex(2):25,50,25,00\r\n"
    "\"multi\"=hex(7):61,00,62,00,00\r\n"
    "\"lines\"=hex(1):61,0d,0a,62,00\r\n"
    "\r\n";

const char kNoTreeExport[] =
    "REGEDIT4\r\n"
    "\r\n"
    "; HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup did not exist before the "
    "install: to restore, delete that key.\r\n";

TEST(RegistryBackupTest, AFirstRunSavesTheOldTreeAsRegeditImportsIt) {
  FakePlatform platform;
  platform.AddDirectory("C:\\TOOLS");
  SeedOldTree(platform.registry);
  RegistryTree before = platform.registry;

  InstallInto(platform, "C:\\TOOLS");
  EXPECT_EQ(kOldTreeExport, platform.FileContents(kBackup));

  // Read back, the file holds the tree as it was, to the byte.
  const std::optional<RegistryTree> saved = ParseRegedit4(kOldTreeExport);
  ASSERT_TRUE(saved.has_value());
  for (const std::string& key : KeyPathsOf(before)) {
    if (key.rfind(kTree, 0) != 0) continue;
    EXPECT_TRUE(saved->HasKey(key)) << key;
    EXPECT_EQ(before.Values(key), saved->Values(key)) << key;
  }
  EXPECT_FALSE(saved->HasKey("Software\\Cygnus Solutions\\Other"));
}

TEST(RegistryBackupTest, WithoutAnOldTreeTheFileSaysThatRestoringMeansDeleting) {
  FakePlatform platform;
  platform.AddDirectory("C:\\TOOLS");
  InstallInto(platform, "C:\\TOOLS");
  EXPECT_EQ(kNoTreeExport, platform.FileContents(kBackup));
  // The comment reads as no change at all.
  const std::optional<RegistryTree> saved = ParseRegedit4(kNoTreeExport);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(RegistryTree(), *saved);
}

// Whatever stands in the file's name when a run starts is the state from
// before the first install, or the user's: it stays as it is, and the run
// goes on.
TEST(RegistryBackupTest, ALaterRunKeepsTheFileThatIsThere) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> before;  // what the earlier runs left
    std::string kept;
  };
  const Case cases[] = {
      {"a first run's copy, then an install elsewhere in between",
       [](FakePlatform& platform) {
         SeedOldTree(platform.registry);
         InstallInto(platform, "C:\\TOOLS");
         platform.AddDirectory("C:\\OTHER");
         InstallInto(platform, "C:\\OTHER");
       },
       kOldTreeExport},
      {"a first run's copy of no tree",
       [](FakePlatform& platform) { InstallInto(platform, "C:\\TOOLS"); }, kNoTreeExport},
      {"a read-only file",
       [](FakePlatform& platform) {
         platform.AddFile(kBackup, "REGEDIT4\r\n\r\n; mine\r\n");
         platform.SetReadOnly(kBackup);
       },
       "REGEDIT4\r\n\r\n; mine\r\n"},
      {"a file dated before 1980",
       [](FakePlatform& platform) { platform.AddFile(kBackup, "old", std::nullopt); }, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddDirectory("C:\\TOOLS");
    c.before(platform);
    const int reads = platform.CallCount(Op::kRegListValues);
    InstallInto(platform, "C:\\TOOLS");
    EXPECT_EQ(c.kept, platform.FileContents(kBackup));
    EXPECT_EQ(reads, platform.CallCount(Op::kRegListValues)) << "a kept file needs no reading";
    // The mount table is written all the same.
    const std::optional<RegistryValue> native =
        ValueIn(platform.registry, kMountsKey + std::string("\\04"), "native");
    ASSERT_TRUE(native);
    EXPECT_EQ("C:\\TOOLS", native->data);
  }
}

// When the tree cannot be saved, it is not deleted: no key or value of the
// registry changes, and the run ends at once, saying so.
TEST(RegistryBackupTest, ATreeThatCannotBeSavedStaysAndTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> fault;
  };
  const Case cases[] = {
      {"the file cannot be written", [](FakePlatform& p) { p.Fail(Op::kWriteNew, 1); }},
      {"a directory has its name",
       [](FakePlatform& p) {
         p.AddDirectory("C:\\TOOLS");
         p.AddDirectory(kBackup);
       }},
      {"the tree's values cannot be read", [](FakePlatform& p) { p.Fail(Op::kRegListValues, 2); }},
      {"a key's subkeys cannot be read", [](FakePlatform& p) { p.Fail(Op::kRegListSubkeys, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    for (const char* name :
         {"base.bz2", "extra.bz2", "install.exe", "tar.exe", "bzip2.exe", "cygwinb19.dll"}) {
      platform.AddFile(std::string("C:\\DIST\\") + name, name);
    }
    SeedOldTree(platform.registry);
    const std::string before = Regedit4Text(platform.registry);
    c.fault(platform);

    EXPECT_EQ(1, RunInstall(platform));
    EXPECT_TRUE(EndsWith(platform.Transcript(),
                         "Creating Registry Entries...\r\n"
                         "Unable to save the registry entries to "
                         "C:\\TOOLS\\registry-before-install.reg\r\n"
                         "Nothing was changed.\r\n"));
    EXPECT_EQ(before, Regedit4Text(platform.registry));
    EXPECT_EQ(0, platform.CallCount(Op::kRegDeleteTree));
    EXPECT_EQ(0, platform.CallCount(Op::kRegCreateKey));
    EXPECT_EQ(0, platform.CallCount(Op::kRunAndWait));
    EXPECT_EQ(0, platform.CallCount(Op::kCopyNew));
    EXPECT_EQ(std::nullopt, platform.FileContents("C:\\TOOLS\\setenv.bat"));
    EXPECT_EQ(std::nullopt, platform.FileContents(kBackup)) << "nothing half written";
    EXPECT_EQ("base.bz2", platform.FileContents("C:\\DIST\\base.bz2")) << "not marked";
  }
}

// The file's place in the install directory, as typed or in full form.
TEST(RegistryBackupTest, TheFileLiesInTheInstallDirectory) {
  const LeadBytes none;
  EXPECT_EQ("C:\\TOOLS\\registry-before-install.reg",
            PathIn("C:\\TOOLS", kRegistryBackupName, none));
  EXPECT_EQ("C:\\TOOLS\\registry-before-install.reg",
            PathIn("C:\\TOOLS\\", kRegistryBackupName, none));
  EXPECT_EQ("C:\\registry-before-install.reg", PathIn("C:\\", kRegistryBackupName, none));
  // In code page 932, 0x95 0x5C is one character whose second byte is a
  // backslash: the directory does not end in a separator.
  EXPECT_EQ("C:\\\x95\x5C\\registry-before-install.reg",
            PathIn("C:\\\x95\x5C", kRegistryBackupName, FakePlatform::Cp932LeadBytes()));
}

// Any owner gives a name that every file system takes, and no two owners
// share one: letters, digits and "-" stay, every other byte is written as
// "_" and its two hexadecimal digits ("_" itself too).
TEST(RegistryBackupTest, EachOwnerHasAFileNameOfItsOwn) {
  struct Case {
    std::string owner;
    std::string name;
  };
  const Case cases[] = {
      {"", "registry-before-install.reg"},
      {"PC1-S-1-5-21-1004336348-1177238915-682003330-1001",
       "registry-before-install-PC1-S-1-5-21-1004336348-1177238915-682003330-1001.reg"},
      {"PC1-John Smith", "registry-before-install-PC1-John_20Smith.reg"},
      {"PC1-John_20Smith", "registry-before-install-PC1-John_5F20Smith.reg"},
      {"PC1-J\xf6rg", "registry-before-install-PC1-J_F6rg.reg"},
      {"PC1-\x95\x5C", "registry-before-install-PC1-_95_5C.reg"},
      {"PC1-a/b\\c:d.e", "registry-before-install-PC1-a_2Fb_5Cc_3Ad_2Ee.reg"},
      {std::string(60, 'u'), "registry-before-install-" + std::string(60, 'u') + ".reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    EXPECT_EQ(c.name, RegistryBackupName(c.owner));
  }
}

// Every user's tree is saved before their first install deletes it, in a
// file of their own: a second user of the same install directory gets
// theirs, never the first one's, and a later run of either keeps both.
TEST(RegistryBackupTest, EveryUserKeepsTheirOwnTree) {
  const std::string alice = "PC1-S-1-5-21-1-2-3-1001";
  const std::string bob = "PC1-S-1-5-21-1-2-3-1002";
  FakePlatform platform;
  platform.AddDirectory("C:\\TOOLS");
  RegistryTree alice_registry;
  SeedOldTree(alice_registry);
  RegistryTree bob_registry;
  bob_registry.CreateKey(kTree + "\\bob");
  bob_registry.SetValue(kTree + "\\bob", {"mine", kRegString, "Bob's"});
  // Each logs on in turn: the registry is theirs while they run.
  const auto run_as = [&](const std::string& owner, RegistryTree* registry) {
    platform.registry_owner = owner;
    platform.registry = *registry;
    InstallInto(platform, "C:\\TOOLS");
    *registry = platform.registry;
  };
  const RegistryTree alice_before = alice_registry;
  const RegistryTree bob_before = bob_registry;
  run_as(alice, &alice_registry);
  run_as(bob, &bob_registry);
  run_as(alice, &alice_registry);
  run_as(bob, &bob_registry);

  const std::string alice_file = "C:\\TOOLS\\" + RegistryBackupName(alice);
  const std::string bob_file = "C:\\TOOLS\\" + RegistryBackupName(bob);
  EXPECT_EQ(kOldTreeExport, platform.FileContents(alice_file));
  EXPECT_EQ(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\bob]\r\n"
      "\"mine\"=\"Bob's\"\r\n\r\n",
      platform.FileContents(bob_file));
  EXPECT_EQ(std::nullopt, platform.FileContents(kBackup)) << "no shared copy";
  EXPECT_FALSE(alice_before == alice_registry);
  EXPECT_FALSE(bob_before == bob_registry);
}

// Under code page 932 a text is written by character: the second byte of
// a two-byte letter is never escaped, even when it is 0x5C, the byte of
// "\", while a whole "\" still is. Byte by byte, 表 (95 5C) would become
// 95 5C 5C, which regedit reads as 表 and a stray escape.
TEST(RegistryBackupTest, DoubleByteTextsAreWrittenByCharacter) {
  FakePlatform platform;
  platform.lead_bytes = FakePlatform::Cp932LeadBytes();
  platform.registry.CreateKey(kTree);
  platform.registry.SetValue(kTree, {"\x95\x5C\\", kRegString, "C:\\\x95\x5C\"\x95\x5C"});
  // A lead byte alone at a text's end would take the closing quote along:
  // the text is written in hex.
  platform.registry.SetValue(kTree, {"cut", kRegString, "\x95"});
  std::unique_ptr<Registry> registry = platform.OpenRegistry();
  EXPECT_EQ(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup]\r\n"
      "\"\x95\x5C\\\\\"=\"C:\\\\\x95\x5C\\\"\x95\x5C\"\r\n"
      "\"cut\"=hex(1):95,00\r\n\r\n",
      RegistryBackupText(*registry, kTree, platform.AnsiLeadBytes()));
  // A name cannot be written in hex: the tree is not saved.
  platform.registry.SetValue(kTree, {"\x95", kRegString, ""});
  EXPECT_EQ(std::nullopt, RegistryBackupText(*registry, kTree, platform.AnsiLeadBytes()));
}

}  // namespace
}  // namespace pendrake
