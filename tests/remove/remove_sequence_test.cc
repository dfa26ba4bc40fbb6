// Taking the tools off: what the installs brought goes, what the user made
// or changed stays, and each user's settings come back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "setup/mount_table.h"
#include "support/fake_platform.h"
#include "support/share.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const char kBanner[] = "REMOVE - pendrake for Win95/NT Release 4\r\n\r\n";

const std::vector<Member> kBase = {
    {"pendrake", -1},       {"pendrake/bin", -1},       {"pendrake/bin/ls.exe", 40},
    {"pendrake/share", -1}, {"pendrake/share/doc", -1}, {"pendrake/share/doc/README", 12},
};

// Every entry left below C:\TOOLS, and C:\TOOLS itself.
std::vector<std::string> Left(const FakePlatform& platform) {
  std::vector<std::string> left;
  for (const std::string& path : platform.Entries()) {
    if (path.rfind("C:\\TOOLS", 0) == 0) left.push_back(path);
  }
  return left;
}

// What remove leaves of an install: nothing of the tools, and every file of
// the user's, each named (a few), with the last line saying where they are.
TEST(RemoveTest, WhatTheInstallsBroughtGoesAndWhatTheUserMadeStays) {
  const struct {
    const char* before;
    std::function<void(FakePlatform&)> make;
    std::vector<std::string> left;
    std::string kept;  // the lines that name what stays
    std::string last;
  } cases[] = {
      {"nothing changed", [](FakePlatform&) {}, {}, "", "pendrake is removed from C:\\TOOLS.\r\n"},
      {"a file of the user's beside the tools",
       [](FakePlatform& p) { p.AddFile("C:\\TOOLS\\notes.txt", "mine"); },
       {"C:\\TOOLS", "C:\\TOOLS\\notes.txt"},
       "Kept C:\\TOOLS\\notes.txt\r\n",
       "pendrake is removed from C:\\TOOLS; 1 file of yours is left there.\r\n"},
      {"a tool the user changed",
       [](FakePlatform& p) { p.AddFile("C:\\TOOLS\\pendrake\\bin\\ls.exe", "my ls", kLater); },
       {"C:\\TOOLS", "C:\\TOOLS\\pendrake", "C:\\TOOLS\\pendrake\\bin",
        "C:\\TOOLS\\pendrake\\bin\\ls.exe"},
       "Kept C:\\TOOLS\\pendrake\\bin\\ls.exe\r\n",
       "pendrake is removed from C:\\TOOLS; 1 file of yours is left there.\r\n"},
      {"setenv.bat and a copy the user changed",
       [](FakePlatform& p) {
         p.AddFile("C:\\TOOLS\\setenv.bat", "path=C:\\MINE;%path%\r\n");
         p.AddFile("C:\\TOOLS\\pendrake\\bin\\tar.exe", "my tar");
       },
       {"C:\\TOOLS", "C:\\TOOLS\\pendrake", "C:\\TOOLS\\pendrake\\bin",
        "C:\\TOOLS\\pendrake\\bin\\tar.exe", "C:\\TOOLS\\setenv.bat"},
       "Kept C:\\TOOLS\\pendrake\\bin\\tar.exe\r\nKept C:\\TOOLS\\setenv.bat\r\n",
       "pendrake is removed from C:\\TOOLS; 2 files of yours are left there.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Share share;
    share.Ship("base.bz2", '1', kBase);
    ASSERT_EQ(0, share.Logon());
    c.make(share.platform);
    EXPECT_EQ(0, share.Remove());
    const std::string transcript = share.platform.Transcript();
    EXPECT_EQ(0u, transcript.find(std::string(kBanner) + "Removing pendrake from C:\\TOOLS...\r\n"))
        << transcript;
    EXPECT_NE(std::string::npos, transcript.find(c.kept)) << transcript;
    EXPECT_TRUE(EndsWith(transcript, c.last)) << transcript;
    EXPECT_EQ(c.left, Left(share.platform));
    // The user's settings are as before their first install: they had none.
    EXPECT_FALSE(share.platform.registry.HasKey(kSettingsTreePath));
    // Done: another run finds nothing to do, and changes nothing.
    EXPECT_EQ(0, share.Remove());
    EXPECT_EQ(c.left, Left(share.platform));
  }
}

// A second user's settings come back at their next run of remove, also
// after the first user has taken the files away; one whose tree changed
// since keeps it.
TEST(RemoveTest, EachUsersSettingsComeBackInTurn) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  const RegistryTree first_user = share.platform.registry;
  // The second user had a tree of their own before their first logon.
  RegistryTree own;
  own.CreateKey(std::string(kSettingsTreePath) + "\\b14.0");
  own.SetValue(std::string(kSettingsTreePath) + "\\b14.0",
               RegistryValue{"owner", kRegString, "second"});
  share.platform.registry = own;
  share.platform.AddDirectory("C:\\PROFILE2");
  share.platform.registry_copies_dir = "C:\\PROFILE2";
  ASSERT_EQ(0, share.Logon());
  ASSERT_TRUE(HasMountTable(*share.platform.OpenRegistry(), "C:\\TOOLS"));
  const RegistryTree second_user = share.platform.registry;

  // The first user removes the tools.
  share.platform.registry = first_user;
  share.platform.registry_copies_dir = "C:\\PROFILE";
  EXPECT_EQ(0, share.Remove());
  EXPECT_EQ(std::vector<std::string>{}, Left(share.platform));

  // The second user's next logon runs remove too: their tree comes back.
  share.platform.registry = second_user;
  share.platform.registry_copies_dir = "C:\\PROFILE2";
  EXPECT_EQ(0, share.Remove());
  EXPECT_EQ(std::string(kBanner) +
                "Your registry entries are back as they were before pendrake was installed.\r\n"
                "pendrake is removed from C:\\TOOLS.\r\n",
            share.platform.Transcript());
  EXPECT_TRUE(share.platform.registry == own);
  // Done once: the next run says nothing more of them.
  EXPECT_EQ(0, share.Remove());
  EXPECT_EQ(std::string(kBanner) + "pendrake is removed from C:\\TOOLS.\r\n",
            share.platform.Transcript());
}

// A user who changed the tree since install wrote the table keeps it as it
// is, and a line says so.
TEST(RemoveTest, ATreeTheUserChangedStays) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  share.platform.registry.SetValue(std::string(kSettingsTreePath) + "\\b15.0\\mounts\\04",
                                   RegistryValue{"flags", kRegString, "mine"});
  const RegistryTree changed = share.platform.registry;
  EXPECT_EQ(0, share.Remove());
  EXPECT_NE(std::string::npos, share.platform.Transcript().find("changed since pendrake was "
                                                                "installed: they stay as they "
                                                                "are."));
  EXPECT_TRUE(share.platform.registry == changed);
}

// Installed and removed twice: the second remove puts back the tree as it
// was before the second install, not the first, and the copies a restore
// used are kept under other names.
TEST(RemoveTest, ASecondInstallAndRemoveGivesBackTheTreeBeforeIt) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  ASSERT_EQ(0, share.Remove());
  EXPECT_FALSE(share.platform.registry.HasKey(kSettingsTreePath));
  // The user's own tree, made after the first remove.
  share.platform.registry.CreateKey(std::string(kSettingsTreePath) + "\\b14.0");
  share.platform.registry.SetValue(std::string(kSettingsTreePath) + "\\b14.0",
                                   RegistryValue{"owner", kRegString, "b"});
  const RegistryTree own = share.platform.registry;
  share.platform.AddFile("N:\\DIST\\base.bz2", "2222222222", FakePlatform::kNow + 1);
  share.platform.Remove("N:\\DIST\\CONTENTS.LST");
  share.Ship("base.bz2", '2', kBase);
  ASSERT_EQ(0, share.Logon());
  ASSERT_EQ(0, share.Remove());
  EXPECT_TRUE(share.platform.registry == own);
  EXPECT_NE(nullptr, share.platform.Find("C:\\PROFILE\\registry-before-install.1.reg.restored"));
}

// A restore stopped while its note was being written left the note empty
// or cut short: it is this program's, and the next run restores all the
// same. A note that holds anything else is the user's file, and stays.
TEST(RemoveTest, ARestoreNoteCutShortIsTakenForOurs) {
  const char kRestoring[] = "C:\\PROFILE\\registry-before-install.restoring";
  for (const char* held : {"", "pendrake rest"}) {
    SCOPED_TRACE(held);
    Share share;
    share.Ship("base.bz2", '1', kBase);
    ASSERT_EQ(0, share.Logon());
    share.platform.AddFile(kRestoring, held);
    EXPECT_EQ(0, share.Remove());
    EXPECT_FALSE(share.platform.registry.HasKey(kSettingsTreePath));
    EXPECT_EQ(nullptr, share.platform.Find(kRestoring));
  }
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  share.platform.AddFile(kRestoring, "the user's own");
  EXPECT_EQ(kStatusIncomplete, share.Remove());
  EXPECT_TRUE(share.platform.registry.HasKey(kSettingsTreePath));
  EXPECT_EQ("the user's own", share.platform.FileContents(kRestoring));
}

// A note planted in the install directory that names files outside it, or
// files through "..", is no note of this program's: nothing it names is
// touched.
TEST(RemoveTest, APlantedNoteTakesNothingOutsideTheInstallDirectory) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  share.platform.AddDirectory("C:\\WINDOWS");
  share.platform.AddFile("C:\\WINDOWS\\WIN.INI", "[windows]", kDate);
  const std::string header =
      share.platform.FileContents("C:\\TOOLS\\installed-archives.txt")
          ->substr(
              0,
              share.platform.FileContents("C:\\TOOLS\\installed-archives.txt")->find("\r\n") + 2);
  for (const char* member : {"f 9 2001-02-03 04:05:06 pendrake/../../WINDOWS/WIN.INI",
                             "f 9 2001-02-03 04:05:06 C:/WINDOWS/WIN.INI",
                             "f 9 2001-02-03 04:05:06 ../WINDOWS/WIN.INI"}) {
    SCOPED_TRACE(member);
    share.platform.AddFile(
        "C:\\TOOLS\\installed-archives.txt",
        header + "000000000000000a 0000000000000000 base.bz2\r\n " + member + "\r\n");
    share.Remove();
    EXPECT_EQ("[windows]", share.platform.FileContents("C:\\WINDOWS\\WIN.INI"));
  }
}

// A tool a running program holds cannot go: it is named, the note stays so
// that a rerun knows it, and the run ends saying that a rerun finishes.
TEST(RemoveTest, AToolInUseLeavesTheRunOneRerunFromDone) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  ASSERT_EQ(0, share.Logon());
  share.platform.SetInUse("C:\\TOOLS\\pendrake\\bin\\ls.exe");
  EXPECT_EQ(kStatusIncomplete, share.Remove());
  const std::string transcript = share.platform.Transcript();
  EXPECT_NE(std::string::npos,
            transcript.find("Unable to remove C:\\TOOLS\\pendrake\\bin\\ls.exe\r\n"))
      << transcript;
  EXPECT_TRUE(EndsWith(transcript,
                       "Remove Incomplete: run remove again once no program runs from "
                       "C:\\TOOLS.\r\n"))
      << transcript;
  EXPECT_NE(nullptr, share.platform.Find("C:\\TOOLS\\installed-archives.txt"));
  // The program ends.
  share.platform.Remove("C:\\TOOLS\\pendrake\\bin\\ls.exe");
  share.platform.AddFile("C:\\TOOLS\\pendrake\\bin\\ls.exe", std::string(40, 'x'), kDate);
  EXPECT_EQ(0, share.Remove());
  EXPECT_EQ(std::vector<std::string>{}, Left(share.platform));
}

// Without a list, the files the archives brought cannot be told from the
// user's: what install wrote goes, the rest stays, and a line says where.
TEST(RemoveTest, WithoutAListOnlyWhatInstallWroteGoes) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  share.platform.Remove("N:\\DIST\\CONTENTS.LST");
  ASSERT_EQ(0, share.Logon());
  EXPECT_EQ(0, share.Remove());
  const std::string transcript = share.platform.Transcript();
  EXPECT_NE(std::string::npos,
            transcript.find("Without the release kit's list the files the archives brought "
                            "cannot be told from yours: they are left in C:\\TOOLS\\pendrake.\r\n"))
      << transcript;
  EXPECT_EQ(nullptr, share.platform.Find("C:\\TOOLS\\setenv.bat"));
  EXPECT_EQ(nullptr, share.platform.Find("C:\\TOOLS\\installed-archives.txt"));
  EXPECT_EQ(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\tar.exe"));
  EXPECT_NE(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\ls.exe"));
}

// The usage screen for any other count of arguments.
TEST(RemoveTest, AnyOtherCountOfArgumentsShowsTheUsage) {
  for (const char* command_line : {"remove", "remove C:\\TOOLS D:\\TOOLS"}) {
    SCOPED_TRACE(command_line);
    Share share;
    EXPECT_EQ(0, share.Remove(command_line));
    EXPECT_EQ(std::string(kBanner) +
                  "Usage:\r\n  remove install-directory\r\n\r\nThis program will remove pendrake "
                  "Release 4\r\nfrom the install-directory.\r\n\r\nPress return to continue...\r\n",
              share.platform.Transcript());
  }
}

}  // namespace
}  // namespace pendrake
