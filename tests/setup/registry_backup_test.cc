#include "setup/registry_backup.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/console.h"
#include "common/exit_status.h"
#include "install/install_sequence.h"
#include "platform/regedit4.h"
#include "setup/mount_table.h"
#include "setup/run_steps.h"
#include "support/fake_platform.h"
#include "support/mount_table_entries.h"
#include "support/registry_text.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const std::string kTree = kSettingsTree;
// The first copy of a registry without an owner, and the second.
const char kBackup[] = "C:\\PROFILE\\registry-before-install.1.reg";
const char kSecond[] = "C:\\PROFILE\\registry-before-install.2.reg";

// The registry step of a run into `dir`: unless the user's tree holds the
// mount table for it, the tree saved, then replaced by the table.
void InstallInto(FakePlatform& platform, const std::string& dir) {
  Console console(platform);
  ASSERT_TRUE(GiveMountTable(console, platform, dir, true));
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

// Nothing that stands at a copy's name is ever taken for a copy: every run
// that changes the tree first saves it in a file of its own making, at the
// next free number, and leaves whatever stood there as it was.
TEST(RegistryBackupTest, EveryChangeIsSavedInANewCopy) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> planted;
    std::string copy;  // where the run's copy goes
  };
  const Case cases[] = {
      {"a REGEDIT4 file someone else wrote",
       [](FakePlatform& p) { p.AddFile(kBackup, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Run]\r\n"); },
       kSecond},
      {"a read-only file",
       [](FakePlatform& p) {
         p.AddFile(kBackup, "REGEDIT4\r\n\r\n; mine\r\n");
         p.SetReadOnly(kBackup);
       },
       kSecond},
      {"a file dated before 1980", [](FakePlatform& p) { p.AddFile(kBackup, "old", std::nullopt); },
       kSecond},
      {"a directory", [](FakePlatform& p) { p.AddDirectory(kBackup); }, kSecond},
      {"copies 1 and 7, after others were moved away",
       [](FakePlatform& p) {
         p.AddFile(kBackup, "1");
         p.AddFile("C:\\PROFILE\\registry-before-install.7.reg", "7");
       },
       "C:\\PROFILE\\registry-before-install.8.reg"},
      {"names that only look like copies",
       [](FakePlatform& p) {
         p.AddFile("C:\\PROFILE\\registry-before-install.07.reg", "");
         p.AddFile("C:\\PROFILE\\registry-before-install.9999999999.reg", "");
         p.AddFile("C:\\PROFILE\\registry-before-install.PC.3.reg", "another owner's");
       },
       kBackup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    SeedOldTree(platform.registry);
    c.planted(platform);
    const std::vector<std::string> before = platform.Entries();
    std::vector<std::optional<std::string>> contents;
    for (const std::string& entry : before) contents.push_back(platform.FileContents(entry));

    InstallInto(platform, "C:\\TOOLS");
    EXPECT_EQ(kOldTreeExport, platform.FileContents(c.copy));
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(contents[i], platform.FileContents(before[i])) << before[i];
    }
    const std::optional<RegistryValue> native =
        ValueIn(platform.registry, kMountsKey + std::string("\\04"), "native");
    ASSERT_TRUE(native);
    EXPECT_EQ("C:\\TOOLS", native->data);
  }
}

// A user's own mount beside the table stays while the table is the one
// this run would write; a change of install directory saves the tree with
// it, in a copy after the first, which still holds the tree from before
// the first install.
TEST(RegistryBackupTest, AnExactTableStaysAndEachChangeKeepsWhatItReplaced) {
  FakePlatform platform;
  SeedOldTree(platform.registry);
  InstallInto(platform, "C:\\TOOLS");
  const std::string own = kMountsKey + std::string("\\05");
  platform.registry.CreateKey(own);
  platform.registry.SetValue(own, {"native", kRegString, "D:\\DATA"});
  platform.registry.SetValue(own, {"unix", kRegString, "/data"});
  const std::string with_own = Regedit4Text(platform.registry);

  platform.NextRun();
  InstallInto(platform, "C:\\TOOLS");
  EXPECT_EQ(with_own, Regedit4Text(platform.registry));
  EXPECT_EQ(0, platform.CallCount(Op::kRegDeleteTree));
  EXPECT_EQ(0, platform.CallCount(Op::kRegWriteString));
  EXPECT_EQ(std::nullopt, platform.FileContents(kSecond)) << "no copy of an unchanged tree";

  // A damaged entry is no exact table.
  platform.registry.SetValue(kMountsKey + std::string("\\02"),
                             {"fsilent", kRegDword, std::string("\0\0\0\0", 4)});
  platform.NextRun();
  InstallInto(platform, "C:\\TOOLS");
  ASSERT_TRUE(platform.FileContents(kSecond));
  EXPECT_NE(std::string::npos, platform.FileContents(kSecond)->find("\"native\"=\"D:\\\\DATA\""));
  EXPECT_FALSE(platform.registry.HasKey(own)) << "a replaced tree goes whole";

  platform.NextRun();
  InstallInto(platform, "C:\\OTHER");
  EXPECT_TRUE(platform.FileContents("C:\\PROFILE\\registry-before-install.3.reg"));
  EXPECT_EQ(kOldTreeExport, platform.FileContents(kBackup)) << "the oldest copy stays";
}

// When the tree cannot be saved, it is not deleted: no key or value of the
// registry changes, no copy of the run's is left, and the run ends at once,
// saying so.
TEST(RegistryBackupTest, ATreeThatCannotBeSavedStaysAndTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> fault;
    std::string line;
  };
  const std::string unsaved = "Unable to save the registry entries to " + std::string(kBackup);
  const Case cases[] = {
      {"the file cannot be written", [](FakePlatform& p) { p.Fail(Op::kWriteNew, 1); }, unsaved},
      {"the copy does not read back", [](FakePlatform& p) { p.Fail(Op::kReadWhole); }, unsaved},
      {"the tree's values cannot be read", [](FakePlatform& p) { p.Fail(Op::kRegListValues, 2); },
       unsaved},
      {"a key's subkeys cannot be read", [](FakePlatform& p) { p.Fail(Op::kRegListSubkeys, 3); },
       unsaved},
      {"no directory for copies", [](FakePlatform& p) { p.registry_copies_dir.clear(); },
       "Unable to find a directory of your own to save the registry entries in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    for (const char* name :
         {"base.bz2", "extra.bz2", "install.exe", "tar.exe", "bzip2.exe", "cygwinb19.dll"}) {
      platform.AddFile(std::string("C:\\DIST\\") + name, name);
    }
    SeedOldTree(platform.registry);
    c.fault(platform);
    const std::string before = Regedit4Text(platform.registry);

    EXPECT_EQ(kStatusRefused, RunInstall(platform));
    EXPECT_TRUE(EndsWith(platform.Transcript(), "Creating Registry Entries...\r\n" + c.line +
                                                    "\r\nNothing was changed.\r\n"))
        << platform.Transcript();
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

// A copy's place in its directory, however the directory is spelled.
TEST(RegistryBackupTest, TheFileLiesInItsDirectory) {
  const LeadBytes none;
  const std::string name = RegistryBackupName({}, 1);
  EXPECT_EQ("C:\\PROFILE\\registry-before-install.1.reg", PathIn("C:\\PROFILE", name, none));
  EXPECT_EQ("C:\\PROFILE\\registry-before-install.1.reg", PathIn("C:\\PROFILE\\", name, none));
  EXPECT_EQ("C:\\registry-before-install.1.reg", PathIn("C:\\", name, none));
  // In code page 932, 0x95 0x5C is one character whose second byte is a
  // backslash: the directory does not end in a separator.
  EXPECT_EQ("C:\\\x95\x5C\\registry-before-install.1.reg",
            PathIn("C:\\\x95\x5C", name, FakePlatform::Cp932LeadBytes()));
}

// Any owner gives a name that every file system takes, and no two owners
// or numbers share one: letters, digits and "-" stay, every other byte of a
// part is written as "_" and its two hexadecimal digits ("_" and "." too),
// and the parts are joined by ".".
TEST(RegistryBackupTest, EachOwnerHasFileNamesOfItsOwn) {
  struct Case {
    std::vector<std::string> owner;
    unsigned number;
    std::string name;
  };
  const Case cases[] = {
      {{}, 1, "registry-before-install.1.reg"},
      {{"PC1", "S-1-5-21-1004336348-1177238915-682003330-1001"},
       12,
       "registry-before-install.PC1.S-1-5-21-1004336348-1177238915-682003330-1001.12.reg"},
      {{"PC-1", "X"}, 1, "registry-before-install.PC-1.X.1.reg"},
      {{"PC", "1-X"}, 1, "registry-before-install.PC.1-X.1.reg"},
      {{"PC.1", "X"}, 1, "registry-before-install.PC_2E1.X.1.reg"},
      {{"PC1", "John Smith"}, 1, "registry-before-install.PC1.John_20Smith.1.reg"},
      {{"PC1", "John_20Smith"}, 1, "registry-before-install.PC1.John_5F20Smith.1.reg"},
      {{"PC1", "J\xf6rg"}, 1, "registry-before-install.PC1.J_F6rg.1.reg"},
      {{"PC1", "\x95\x5C"}, 1, "registry-before-install.PC1._95_5C.1.reg"},
      {{"PC1", "a/b\\c:d"}, 1, "registry-before-install.PC1.a_2Fb_5Cc_3Ad.1.reg"},
      {{"", "uid0"}, 1, "registry-before-install..uid0.1.reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, RegistryBackupName(c.owner, c.number));
  }
}

// Where users share one directory for copies (Windows 9x), each user's
// tree is saved in files of their own: a second user's copy is theirs,
// never the first one's, also when their names run together alike.
TEST(RegistryBackupTest, EveryUserKeepsTheirOwnTree) {
  const std::vector<std::string> alice = {"PC-1", "X"};
  const std::vector<std::string> bob = {"PC", "1-X"};
  FakePlatform platform;
  RegistryTree alice_registry;
  SeedOldTree(alice_registry);
  RegistryTree bob_registry;
  bob_registry.CreateKey(kTree + "\\bob");
  bob_registry.SetValue(kTree + "\\bob", {"mine", kRegString, "Bob's"});
  // Each logs on in turn: the registry is theirs while they run.
  const auto run_as = [&](const std::vector<std::string>& owner, RegistryTree* registry,
                          const std::string& dir) {
    platform.registry_owner = owner;
    platform.registry = *registry;
    InstallInto(platform, dir);
    *registry = platform.registry;
  };
  run_as(alice, &alice_registry, "C:\\TOOLS");
  run_as(bob, &bob_registry, "C:\\TOOLS");
  run_as(alice, &alice_registry, "C:\\OTHER");
  run_as(bob, &bob_registry, "C:\\TOOLS");

  const auto copy = [](const std::vector<std::string>& owner, unsigned number) {
    return "C:\\PROFILE\\" + RegistryBackupName(owner, number);
  };
  EXPECT_EQ(kOldTreeExport, platform.FileContents(copy(alice, 1)));
  EXPECT_TRUE(platform.FileContents(copy(alice, 2))) << "the change to C:\\OTHER";
  EXPECT_EQ(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\bob]\r\n"
      "\"mine\"=\"Bob's\"\r\n\r\n",
      platform.FileContents(copy(bob, 1)));
  EXPECT_EQ(std::nullopt, platform.FileContents(copy(bob, 2))) << "Bob's table was unchanged";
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
