// What the installed archives brought, at each logon: a file gone or emptied
// is put back by installing its archive again, a file the user changed
// stays, and once an archive is replaced, what only its old version brought
// goes unless the user changed it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "install/install_sequence.h"
#include "support/fake_platform.h"
#include "support/share.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const char kBanner[] = "INSTALL - pendrake for Win95/NT Release 4\r\n\r\n";
const char kUpToDate[] = "pendrake is installed in C:\\TOOLS: nothing new to install.\r\n";

const std::vector<Member> kBase = {
    {"pendrake", -1},
    {"pendrake/bin", -1},
    {"pendrake/bin/ls.exe", 40},
    {"pendrake/bin/sh.exe", 30},
    {"pendrake/etc", -1},
    {"pendrake/etc/motd", 0},
};

// A logon checks that every file an installed archive brought is there:
// one missing or emptied installs the archive again, with a line naming
// it; a file the user changed, or that something else took the place of,
// stays as it is and installs nothing.
TEST(InstalledFilesTest, ALogonPutsBackWhatIsGoneAndLeavesWhatTheUserChanged) {
  const struct {
    const char* change;
    void (*make)(FakePlatform&);
    std::string said;  // empty: nothing new to install
  } cases[] = {
      {"a file deleted", [](FakePlatform& p) { p.Remove("C:\\TOOLS\\pendrake\\bin\\sh.exe"); },
       "Installing base.bz2 again: C:\\TOOLS\\pendrake\\bin\\sh.exe is missing.\r\n"},
      {"the tools deleted",
       [](FakePlatform& p) {
         for (const char* path : {"bin\\ls.exe", "bin\\sh.exe", "bin", "etc\\motd", "etc", ""}) {
           p.Remove(std::string("C:\\TOOLS\\pendrake\\") + path);
         }
       },
       "Installing base.bz2 again: C:\\TOOLS\\pendrake\\bin\\ls.exe is missing.\r\n"},
      {"a file emptied by a power cut",
       [](FakePlatform& p) { p.AddFile("C:\\TOOLS\\pendrake\\bin\\ls.exe", "", kLater); },
       "Installing base.bz2 again: C:\\TOOLS\\pendrake\\bin\\ls.exe is empty.\r\n"},
      {"a file the user changed",
       [](FakePlatform& p) { p.AddFile("C:\\TOOLS\\pendrake\\bin\\ls.exe", "mine", kLater); }, ""},
      {"a directory where a file was",
       [](FakePlatform& p) {
         p.Remove("C:\\TOOLS\\pendrake\\bin\\ls.exe");
         p.AddDirectory("C:\\TOOLS\\pendrake\\bin\\ls.exe");
       },
       ""},
      {"a file empty as it came", [](FakePlatform&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Share share;
    share.Ship("base.bz2", '1', kBase);
    ASSERT_EQ(0, share.Logon());
    c.make(share.platform);
    EXPECT_EQ(0, share.Logon());
    const std::string transcript = share.platform.Transcript();
    if (c.said.empty()) {
      EXPECT_EQ(std::string(kBanner) + kUpToDate, transcript);
      EXPECT_EQ(std::vector<std::string>{}, share.expanded);
      continue;
    }
    EXPECT_EQ(0u, transcript.find(std::string(kBanner) + c.said)) << transcript;
    EXPECT_TRUE(EndsWith(transcript, "Install Complete\r\n")) << transcript;
    EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
    // Put back: the next logon finds everything there.
    EXPECT_EQ(std::string(40, 'x'),
              share.platform.FileContents("C:\\TOOLS\\pendrake\\bin\\ls.exe"));
    EXPECT_EQ(0, share.Logon());
    EXPECT_EQ(std::string(kBanner) + kUpToDate, share.platform.Transcript());
  }
}

// An archive replaced by a version that no longer holds some files: once
// the new one is in place, each file only the old one brought goes when it
// is as it was installed (its time as FAT keeps it, up to a second off),
// and each directory that leaves empty; a file the user changed stays, and
// a line says so; a file another archive brings stays.
TEST(InstalledFilesTest, AReplacedArchiveTakesAwayWhatOnlyItsOldVersionBrought) {
  const std::vector<Member> old_version = {
      {"pendrake", -1},
      {"pendrake/bin", -1},
      {"pendrake/bin/ls.exe", 40},
      {"pendrake/bin/old.exe", 20, "2001-02-03 04:05:07"},
      {"pendrake/old", -1},
      {"pendrake/old/readme.txt", 5},
      {"pendrake/bin/shared.dll", 7},
  };
  const std::vector<Member> new_version = {
      {"pendrake", -1},
      {"pendrake/bin", -1},
      {"pendrake/bin/ls.exe", 44},
      {"pendrake/bin/new.exe", 9},
  };
  const std::string kept_line =
      "Keeping C:\\TOOLS\\pendrake\\bin\\old.exe: it changed since base.bz2 was installed.\r\n";
  const struct {
    const char* before;
    void (*make)(FakePlatform&);
    std::vector<std::string> stay;
    std::string said;
  } cases[] = {
      {"nothing changed", [](FakePlatform&) {}, {}, ""},
      {"the user changed a file",
       [](FakePlatform& p) {
         p.AddFile("C:\\TOOLS\\pendrake\\bin\\old.exe", std::string(20, 'y'), kLater);
       },
       {"bin\\old.exe"},
       kept_line},
      {"the user put a file in a directory",
       [](FakePlatform& p) { p.AddFile("C:\\TOOLS\\pendrake\\old\\notes.txt", "mine"); },
       {"old\\notes.txt"},
       ""},
      {"the clocks changed for daylight saving time since (FAT)",
       [](FakePlatform& p) {
         for (const char* path : {"bin\\old.exe", "old\\readme.txt"}) {
           p.SetDate(std::string("C:\\TOOLS\\pendrake\\") + path, kDate + (1u << 11));
         }
       },
       {},
       ""},
      {"a file already gone",
       [](FakePlatform& p) { p.Remove("C:\\TOOLS\\pendrake\\old\\readme.txt"); },
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Share share;
    share.Ship("base.bz2", '1', old_version);
    share.Ship("extra.bz2", '1', {{"pendrake/bin/shared.dll", 7}});
    ASSERT_EQ(0, share.Logon());
    c.make(share.platform);
    share.Ship("base.bz2", '2', new_version);
    EXPECT_EQ(0, share.Logon());
    EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
    const std::string transcript = share.platform.Transcript();
    EXPECT_TRUE(EndsWith(transcript, "Install Complete\r\n")) << transcript;
    EXPECT_NE(std::string::npos, transcript.find(c.said.empty() ? "Copying" : c.said))
        << transcript;
    EXPECT_EQ(c.said.empty(), transcript.find("Keeping") == std::string::npos) << transcript;
    for (const char* path : {"bin\\ls.exe", "bin\\new.exe", "bin\\shared.dll"}) {
      EXPECT_NE(nullptr, share.platform.Find(std::string("C:\\TOOLS\\pendrake\\") + path)) << path;
    }
    for (const char* path : {"bin\\old.exe", "old\\readme.txt", "old\\notes.txt", "old"}) {
      const bool stays = std::find_if(c.stay.begin(), c.stay.end(), [&](const std::string& s) {
                           return s == path || s.rfind(std::string(path) + "\\", 0) == 0;
                         }) != c.stay.end();
      EXPECT_EQ(stays, share.platform.Find(std::string("C:\\TOOLS\\pendrake\\") + path) != nullptr)
          << path;
    }
    // Done once: the next logon has nothing new and says nothing more.
    EXPECT_EQ(0, share.Logon());
    EXPECT_EQ(std::string(kBanner) + kUpToDate, share.platform.Transcript());
  }
}

// A file of the old version that a running program holds cannot go: the
// run says so and is incomplete, notes nothing, and the next run, once the
// program has ended, finishes it.
TEST(InstalledFilesTest, AnOldFileInUseLeavesTheRunOneRerunFromDone) {
  Share share;
  share.Ship("base.bz2", '1',
             {{"pendrake", -1}, {"pendrake/bin", -1}, {"pendrake/bin/old.exe", 20}});
  ASSERT_EQ(0, share.Logon());
  share.platform.SetInUse("C:\\TOOLS\\pendrake\\bin\\old.exe");
  share.Ship("base.bz2", '2', {{"pendrake", -1}, {"pendrake/bin", -1}, {"pendrake/bin/ls.exe", 4}});
  EXPECT_EQ(kStatusIncomplete, share.Logon());
  const std::string transcript = share.platform.Transcript();
  EXPECT_TRUE(EndsWith(transcript,
                       "Unable to remove C:\\TOOLS\\pendrake\\bin\\old.exe\r\n"
                       "Copying install files to C:\\TOOLS\r\n"
                       "Install Incomplete\r\n"))
      << transcript;
  // The program ends; the file is as it was installed.
  share.platform.Remove("C:\\TOOLS\\pendrake\\bin\\old.exe");
  share.platform.AddFile("C:\\TOOLS\\pendrake\\bin\\old.exe", std::string(20, 'x'), kDate);
  EXPECT_EQ(0, share.Logon());
  EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
  EXPECT_EQ(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\old.exe"));
  EXPECT_EQ(0, share.Logon());
  EXPECT_EQ(std::string(kBanner) + kUpToDate, share.platform.Transcript());
}

// A new version that no list describes (an archive made by hand): what it
// brought is unknown, so nothing the old one brought is taken.
TEST(InstalledFilesTest, WithoutAListForTheNewVersionNothingIsTaken) {
  Share share;
  share.Ship("base.bz2", '1',
             {{"pendrake", -1}, {"pendrake/bin", -1}, {"pendrake/bin/old.exe", 20}});
  ASSERT_EQ(0, share.Logon());
  share.platform.Remove("N:\\DIST\\CONTENTS.LST");
  share.platform.AddFile("N:\\DIST\\base.bz2", "2222222222", FakePlatform::kNow + 1);
  EXPECT_EQ(0, share.Logon());
  EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
  EXPECT_NE(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\old.exe"));
}

// An archive expanded over its earlier install puts back its own version of
// each file: one the user changed is renamed NAME.mine first (NAME.mine2 and
// on where that is taken), with a line, so nothing of theirs is lost; with
// every such name taken, the archive is not installed and all stay as they
// are. Without the list, the change is told by what the archive brought
// before. Another archive's version of a shared file is no change of the
// user's.
TEST(InstalledFilesTest, AFileTheUserChangedIsKeptBesideBeforeTheArchiveGoesOverIt) {
  const std::string tool = "C:\\TOOLS\\pendrake\\bin\\ls.exe";
  const auto deleted = [](Share& share) {
    share.platform.Remove("C:\\TOOLS\\pendrake\\bin\\sh.exe");
  };
  const struct {
    const char* why;
    std::function<void(Share&)> then;
    std::string kept;  // the name the user's version gets; empty: none
    bool installed;
  } cases[] = {
      {"installed again for a file deleted", deleted, ".mine", true},
      {"replaced by a version that holds the file too",
       [](Share& share) { share.Ship("base.bz2", '2', kBase); }, ".mine", true},
      {"installed again, the first kept name taken",
       [&](Share& share) {
         share.platform.AddFile(tool + ".mine", "older");
         deleted(share);
       },
       ".mine2", true},
      {"installed again, every kept name taken",
       [&](Share& share) {
         share.platform.AddFile(tool + ".mine", "older");
         for (int i = 2; i <= 9; ++i)
           share.platform.AddFile(tool + ".mine" + std::to_string(i), "older");
         deleted(share);
       },
       "", false},
      {"installed again without the list",
       [&](Share& share) {
         share.platform.Remove("N:\\DIST\\CONTENTS.LST");
         deleted(share);
       },
       ".mine", true},
      {"found under another case",
       [&](Share& share) {
         share.platform.Remove("N:\\DIST\\base.bz2");
         share.platform.AddFile("N:\\DIST\\BASE.BZ2", "1111111111", FakePlatform::kNow);
         share.platform.Remove("N:\\DIST\\CONTENTS.LST");
         deleted(share);
       },
       ".mine", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Share share;
    share.Ship("base.bz2", '1', kBase);
    ASSERT_EQ(0, share.Logon());
    share.platform.AddFile(tool, "the user's own ls", kLater);
    c.then(share);
    const int status = share.Logon();
    const std::string transcript = share.platform.Transcript();
    if (!c.installed) {
      EXPECT_EQ(kStatusIncomplete, status);
      EXPECT_NE(std::string::npos,
                transcript.find("Installing : base.bz2\r\nUnable to keep your change to " + tool +
                                "; base.bz2 is not installed.\r\n"))
          << transcript;
      EXPECT_TRUE(EndsWith(transcript, "Install Incomplete\r\n")) << transcript;
      EXPECT_EQ(std::vector<std::string>{}, share.expanded);
      EXPECT_EQ("the user's own ls", share.platform.FileContents(tool));
      EXPECT_EQ("older", share.platform.FileContents(tool + ".mine9"));
      continue;
    }
    EXPECT_EQ(0, status) << transcript;
    EXPECT_NE(std::string::npos,
              transcript.find("Your change to " + tool + " is kept as " + tool + c.kept + ": "))
        << transcript;
    EXPECT_EQ(std::string(40, 'x'), share.platform.FileContents(tool));
    EXPECT_EQ("the user's own ls", share.platform.FileContents(tool + c.kept));
    if (c.kept != ".mine") {
      EXPECT_EQ("older", share.platform.FileContents(tool + ".mine"));
    }
  }
}

// Two archives that bring one file: the version on disk is the other
// archive's, no change of the user's, and stays where it is when the first
// is installed again.
TEST(InstalledFilesTest, AnotherArchivesVersionOfASharedFileIsNotTheUsers) {
  Share share;
  share.Ship("base.bz2", '1', kBase);
  share.Ship("extra.bz2", '1',
             {{"pendrake", -1}, {"pendrake/bin", -1}, {"pendrake/bin/ls.exe", 41}});
  ASSERT_EQ(0, share.Logon());
  ASSERT_EQ(std::string(41, 'x'), share.platform.FileContents("C:\\TOOLS\\pendrake\\bin\\ls.exe"));
  share.platform.Remove("C:\\TOOLS\\pendrake\\bin\\sh.exe");
  EXPECT_EQ(0, share.Logon());
  EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
  EXPECT_EQ(std::string::npos, share.platform.Transcript().find("Your change"))
      << share.platform.Transcript();
  EXPECT_EQ(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\ls.exe.mine"));
}

// An archive whose files are not known (made by hand, beside listed ones)
// may hold any file: a replaced archive then takes nothing away.
TEST(InstalledFilesTest, AnArchiveOfUnknownFilesKeepsEveryOldFile) {
  Share share;
  share.Ship("base.bz2", '1',
             {{"pendrake", -1}, {"pendrake/bin", -1}, {"pendrake/bin/old.exe", 20}});
  ASSERT_EQ(0, share.Logon());
  // site.bz2, made by hand, and not in the list.
  share.platform.AddFile("N:\\DIST\\site.bz2", "site", FakePlatform::kNow);
  ASSERT_EQ(0, share.Logon());
  share.Ship("base.bz2", '2', {{"pendrake", -1}, {"pendrake/bin", -1}});
  EXPECT_EQ(0, share.Logon());
  EXPECT_EQ(std::vector<std::string>{"base.bz2"}, share.expanded);
  EXPECT_NE(nullptr, share.platform.Find("C:\\TOOLS\\pendrake\\bin\\old.exe"));
}

}  // namespace
}  // namespace pendrake
