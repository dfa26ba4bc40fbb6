#include "install/install_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "common/exit_status.h"
#include "platform/failure.h"
#include "support/fake_platform.h"
#include "support/registry_text.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const char kBanner[] = "INSTALL - pendrake for Win95/NT Release 4\r\n\r\n";
const char kUsage[] =
    "Usage:\r\n"
    "  install install-directory\r\n"
    "\r\n"
    "This program will install pendrake Release 4\r\n"
    "to the install-directory from the current directory.\r\n"
    "\r\n"
    "Press return to continue...\r\n";

// How many archives the run tried to mark: renames to an ".installed" name.
int MarkCount(const FakePlatform& platform) {
  return static_cast<int>(
      std::count_if(platform.calls.begin(), platform.calls.end(), [](const Call& call) {
        return call.op == Op::kRename && call.arguments.find(".installed") != std::string::npos;
      }));
}

// A distribution in C:\DIST with two archives, the tool and the install
// files, started from that directory.
class InstallSequenceTest : public testing::Test {
 protected:
  InstallSequenceTest() { AddDistribution(platform_); }

  // The distribution, and a tar.exe that expands the archives into the
  // install directory, which gives it the tools bin directory.
  static void AddDistribution(FakePlatform& platform) {
    for (const char* name :
         {"base.bz2", "extra.bz2", "install.exe", "tar.exe", "bzip2.exe", "cygwinb19.dll"}) {
      platform.AddFile(std::string("C:\\DIST\\") + name, name);
    }
    platform.run = [&platform](const std::string&, const std::string&) {
      if (platform.Find("C:\\TOOLS") != nullptr &&
          platform.Find("C:\\TOOLS\\pendrake") == nullptr) {
        platform.AddDirectory("C:\\TOOLS\\pendrake");
        platform.AddDirectory("C:\\TOOLS\\pendrake\\bin");
      }
      return ProcessResult{true, 0};
    };
  }

  bool Called(Op op) const { return platform_.CallCount(op) > 0; }
  bool Called(Op op, const std::string& arguments) const {
    return std::any_of(platform_.calls.begin(), platform_.calls.end(), [&](const Call& call) {
      return call.op == op && call.arguments == arguments;
    });
  }
  bool Exists(const std::string& path) const { return platform_.Find(path) != nullptr; }
  // The position of the operation's first call; npos when it was not made.
  std::size_t CallIndex(Op op) const {
    for (std::size_t i = 0; i < platform_.calls.size(); ++i) {
      if (platform_.calls[i].op == op) return i;
    }
    return std::string::npos;
  }

  std::vector<std::string> CallsOf(const std::set<Op>& ops) const {
    std::vector<std::string> kept;
    for (const Call& call : platform_.calls) {
      if (ops.count(call.op) > 0) kept.push_back(ToString(call));
    }
    return kept;
  }

  FakePlatform platform_;
};

TEST_F(InstallSequenceTest, ACompleteRunReportsEveryStep) {
  EXPECT_EQ(0, RunInstall(platform_));
  EXPECT_EQ(std::string(kBanner) +
                "Found the following archives:\r\n"
                "  base.bz2\r\n"
                "  extra.bz2\r\n"
                "\r\n"
                "Creating C:\\TOOLS directory...\r\n"
                "Creating Registry Entries...\r\n"
                "Creating SETENV.BAT...\r\n"
                "Uncompressing to C:\\TOOLS\r\n"
                "Installing : base.bz2\r\n"
                "tar -xvfbase.bz2 --use-compress-program=./bzip2 --directory=//C/TOOLS\r\n"
                "Completed OK\r\n"
                "Installing : extra.bz2\r\n"
                "tar -xvfextra.bz2 --use-compress-program=./bzip2 --directory=//C/TOOLS\r\n"
                "Completed OK\r\n"
                "Copying install files to C:\\TOOLS\r\n"
                "Install Complete\r\n",
            platform_.Transcript());
}

TEST_F(InstallSequenceTest, ACompleteRunWorksInTheFixedOrder) {
  RunInstall(platform_);
  std::vector<std::string> expected = {
      "FindFirstFile C:\\DIST\\*.bz2",
      "FindClose",
      "CreateDirectory C:\\TOOLS",
      // The registry, opened once: the table looked for, the old tree's
      // copy made before the tree goes (beside its name, then given it),
      // and the table written.
      "RegOpen",
      "FindFirstFile C:\\PROFILE\\registry-before-install.*.reg",
      "WriteNew C:\\PROFILE\\registry-before-install.1.reg",
      "RegClose",
      "WriteNew C:\\TOOLS\\setenv.~pd",
      "Rename C:\\TOOLS\\setenv.~pd -> C:\\TOOLS\\setenv.bat (replace)",
      "RunAndWait tar.exe | tar -xfbase.bz2 --use-compress-program=bzip2 "
      "--directory=//C/TOOLS",
      "RunAndWait tar.exe | tar -xfextra.bz2 --use-compress-program=bzip2 "
      "--directory=//C/TOOLS",
  };
  for (const std::string file : {"install", "tar", "bzip2", "cygwinb19"}) {
    const std::string temp = "C:\\TOOLS\\pendrake\\bin\\" + file + ".~pd";
    const std::string extension = file == "cygwinb19" ? ".dll" : ".exe";
    expected.push_back("CopyNew " + file + extension + " -> " + temp);
    expected.push_back("Rename " + temp + " -> C:\\TOOLS\\pendrake\\bin\\" + file + extension);
  }
  // The note of what is installed there, and then the marks, come last,
  // once everything they stand for is in place; the run's record goes
  // before the marks, so that a run killed after them leaves nothing of
  // ours.
  expected.push_back("WriteNew C:\\TOOLS\\installed-archives.~pd");
  expected.push_back(
      "Rename C:\\TOOLS\\installed-archives.~pd -> C:\\TOOLS\\installed-archives.txt");
  expected.push_back("RemoveFile C:\\TOOLS\\pendrake.~pr");
  expected.push_back("Rename base.bz2 -> base.bz2.installed");
  expected.push_back("Rename extra.bz2 -> extra.bz2.installed");
  EXPECT_EQ(expected, CallsOf({Op::kFindFirstFile, Op::kFindClose, Op::kCreateDirectory,
                               Op::kRegOpen, Op::kRegClose, Op::kWriteNew, Op::kRunAndWait,
                               Op::kRename, Op::kCopyNew, Op::kRemoveFile}));
  // The run lock is taken before the run looks at anything.
  ASSERT_NE(std::string::npos, CallIndex(Op::kTakeRunLock));
  EXPECT_LT(CallIndex(Op::kTakeRunLock), CallIndex(Op::kFindFirstFile));
  EXPECT_TRUE(Exists("C:\\DIST\\base.bz2.installed"));
  EXPECT_TRUE(Exists("C:\\DIST\\extra.bz2.installed"));
  EXPECT_FALSE(Exists("C:\\DIST\\base.bz2"));
  EXPECT_EQ("path=C:\\TOOLS\\pendrake\\bin;%path%\r\n",
            platform_.FileContents("C:\\TOOLS\\setenv.bat"));
}

TEST_F(InstallSequenceTest, AnyArgumentCountButOneShowsTheUsageAndWaits) {
  for (const char* command_line :
       {"install", "install C:\\My Tools", "install \"\"", "install a b c"}) {
    FakePlatform platform;
    AddDistribution(platform);
    platform.command_line = command_line;
    EXPECT_EQ(0, RunInstall(platform)) << command_line;
    EXPECT_EQ(std::string(kBanner) + kUsage, platform.Transcript()) << command_line;
    ASSERT_FALSE(platform.calls.empty());
    EXPECT_EQ(Op::kReadConsoleLine, platform.calls.back().op);
    EXPECT_EQ(0, platform.CallCount(Op::kFindFirstFile)) << command_line;
    EXPECT_EQ(0, platform.CallCount(Op::kCreateDirectory)) << command_line;
  }
}

TEST_F(InstallSequenceTest, TheUsageScreenIsOutBeforeTheWait) {
  platform_.command_line = "install";
  RunInstall(platform_);
  EXPECT_EQ(std::string(kBanner) + kUsage, platform_.stdout_at_read);
}

TEST_F(InstallSequenceTest, NoArchiveEndsAtOnceWithoutTouchingAnything) {
  FakePlatform platform;  // C:\\DIST holds no archive
  platform.AddFile("C:\\DIST\\base.bz2.installed");
  EXPECT_EQ(0, RunInstall(platform));
  EXPECT_EQ(std::string(kBanner) + "Unable to find install files(*.bz2)!\r\n",
            platform.Transcript());
  EXPECT_EQ(0, platform.CallCount(Op::kCreateDirectory));
  EXPECT_EQ(0, platform.CallCount(Op::kReadConsoleLine));
}

TEST_F(InstallSequenceTest, QuotedInstallDirectoryIsTakenWithoutItsQuotes) {
  platform_.command_line = "install \"C:\\Program Files\\pd\\\"";
  platform_.AddDirectory("C:\\Program Files");
  RunInstall(platform_);
  EXPECT_TRUE(Called(Op::kCreateDirectory, "C:\\Program Files\\pd\\"));
  const std::string transcript = platform_.Transcript();
  EXPECT_NE(std::string::npos,
            transcript.find("Creating C:\\Program Files\\pd\\ directory...\r\n"));
  EXPECT_NE(std::string::npos, transcript.find("Uncompressing to C:\\Program Files\\pd\\\r\n"));
  EXPECT_NE(std::string::npos, transcript.find("--directory=\"//C/Program Files/pd\"\r\n"));
  EXPECT_NE(std::string::npos,
            transcript.find("Copying install files to C:\\Program Files\\pd\\\r\n"));
}

TEST_F(InstallSequenceTest, AnArchiveThatFailsKeepsItsNameAndTheRunEndsIncomplete) {
  const auto expand = platform_.run;
  platform_.run = [expand](const std::string& application, const std::string& command_line) {
    if (command_line.find("base.bz2") != std::string::npos) return ProcessResult{true, 2};
    return expand(application, command_line);
  };
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform_));
  EXPECT_TRUE(Exists("C:\\DIST\\base.bz2"));
  EXPECT_FALSE(Exists("C:\\DIST\\base.bz2.installed"));
  EXPECT_TRUE(Exists("C:\\DIST\\extra.bz2.installed"));
  const std::string transcript = platform_.Transcript();
  EXPECT_NE(std::string::npos, transcript.find("Installing : base.bz2\r\n"
                                               "tar -xvfbase.bz2 --use-compress-program=./bzip2 "
                                               "--directory=//C/TOOLS\r\n"
                                               "Unable to expand archive\r\n"
                                               "Installing : extra.bz2\r\n"));
  EXPECT_NE(std::string::npos, transcript.find("Copying install files to C:\\TOOLS\r\n"
                                               "Install Incomplete\r\n"));
  EXPECT_EQ(std::string::npos, transcript.find("Install Complete"));
}

TEST_F(InstallSequenceTest, AToolThatCannotStartLeavesTheArchiveForTheNextRun) {
  platform_.Fail(Op::kRunAndWait);
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform_));
  EXPECT_EQ(0, MarkCount(platform_));
  EXPECT_EQ(2, platform_.CallCount(Op::kRunAndWait));
}

TEST_F(InstallSequenceTest, AnInstallDirectoryThatWasThereDoesNotStopTheRun) {
  platform_.AddDirectory("C:\\TOOLS");
  EXPECT_EQ(0, RunInstall(platform_));
  EXPECT_NE(std::string::npos, platform_.Transcript().find("Install Complete\r\n"));
}

// The mark only spares a later run the work. On a CD-ROM no archive can be
// renamed; an archive whose ".installed" name is taken keeps its name; both
// were installed, and a later run expands them again.
TEST_F(InstallSequenceTest, AnArchiveThatCannotBeMarkedIsInstalledAllTheSame) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    const char* kept_as;  // what stays at extra.bz2.installed
  };
  const Case cases[] = {
      {"the .installed name taken",
       [](FakePlatform& p) { p.AddFile("C:\\DIST\\extra.bz2.installed", "an earlier run's"); },
       "an earlier run's"},
      {"a read-only medium",
       [](FakePlatform& p) {
         p.refuse_rename = [](const std::string& from, const std::string&) {
           return from.rfind("C:\\DIST\\", 0) == 0;
         };
       },
       nullptr},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    AddDistribution(platform);
    c.arrange(platform);
    EXPECT_EQ(0, RunInstall(platform)) << c.name;
    const std::string transcript = platform.Transcript();
    EXPECT_NE(std::string::npos, transcript.find("Installing : extra.bz2\r\n"
                                                 "tar -xvfextra.bz2 --use-compress-program=./bzip2 "
                                                 "--directory=//C/TOOLS\r\n"
                                                 "Completed OK\r\n"))
        << c.name;
    EXPECT_TRUE(EndsWith(transcript, "Copying install files to C:\\TOOLS\r\nInstall Complete\r\n"))
        << c.name << ": " << transcript;
    EXPECT_EQ("extra.bz2", platform.FileContents("C:\\DIST\\extra.bz2")) << c.name;
    if (c.kept_as != nullptr) {
      EXPECT_EQ(c.kept_as, platform.FileContents("C:\\DIST\\extra.bz2.installed")) << c.name;
    }
  }
}

// The run goes on, but the user is not told to run a script that is not
// there.
TEST_F(InstallSequenceTest, ASetenvThatCannotBeWrittenIsNamedAndTheRunIsIncomplete) {
  platform_.Fail(Op::kWriteNew, 2);  // the first is the registry's copy
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform_));
  const std::string transcript = platform_.Transcript();
  EXPECT_NE(std::string::npos, transcript.find("Creating SETENV.BAT...\r\n"
                                               "Unable to create SETENV.BAT\r\n"
                                               "Uncompressing to C:\\TOOLS\r\n"));
  EXPECT_TRUE(EndsWith(transcript, "Copying install files to C:\\TOOLS\r\nInstall Incomplete\r\n"));
  EXPECT_TRUE(Exists("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll")) << "the later steps still ran";
  // Left for the rerun, which can finish the job.
  EXPECT_TRUE(Exists("C:\\DIST\\base.bz2"));
  EXPECT_TRUE(Exists("C:\\DIST\\extra.bz2"));
}

// One that its owner made read-only is kept on purpose, without a word.
TEST_F(InstallSequenceTest, AReadOnlySetenvIsKeptAndTheRunIsComplete) {
  platform_.AddDirectory("C:\\TOOLS");
  platform_.AddFile("C:\\TOOLS\\setenv.bat", "@rem mine\r\n");
  platform_.SetReadOnly("C:\\TOOLS\\setenv.bat");
  EXPECT_EQ(0, RunInstall(platform_));
  EXPECT_EQ(std::string::npos, platform_.Transcript().find("Unable to create SETENV.BAT"));
  EXPECT_EQ("@rem mine\r\n", platform_.FileContents("C:\\TOOLS\\setenv.bat"));
}

// Nothing changes before the run can succeed: whatever it takes by bare
// name from the current directory must be there, or it is named and the run
// ends before the install directory, the registry or setenv.bat.
TEST(InstallSequenceRefusalTest, AMissingFileIsNamedAndNothingChanges) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"no tar.exe", [](FakePlatform& p) { p.Remove("C:\\DIST\\tar.exe"); }, {"tar.exe"}},
      {"no bzip2.exe", [](FakePlatform& p) { p.Remove("C:\\DIST\\bzip2.exe"); }, {"bzip2.exe"}},
      {"no runtime DLL",
       [](FakePlatform& p) { p.Remove("C:\\DIST\\cygwinb19.dll"); },
       {"cygwinb19.dll"}},
      {"a directory named tar.exe",
       [](FakePlatform& p) {
         p.Remove("C:\\DIST\\tar.exe");
         p.AddDirectory("C:\\DIST\\tar.exe");
       },
       {"tar.exe is a directory, not a file"}},
      {"started from another directory that holds a distribution of its own",
       [](FakePlatform& p) {
         p.AddDirectory("C:\\OLD");
         p.AddFile("C:\\OLD\\base.bz2", "an old archive");
         p.AddInstallFiles("C:\\OLD");
         p.SetCurrentDirectory("C:\\OLD");
       },
       {}},
      {"started from another directory",
       [](FakePlatform& p) {
         p.AddDirectory("C:\\ELSEWHERE");
         p.SetCurrentDirectory("C:\\ELSEWHERE");
       },
       {"base.bz2", "tar.exe", "bzip2.exe", "install.exe", "cygwinb19.dll"}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.AddFile("C:\\DIST\\base.bz2");
    platform.AddInstallFiles();
    platform.registry.CreateKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0");
    const RegistryTree registry_before = platform.registry;
    c.arrange(platform);
    EXPECT_EQ(kStatusRefused, RunInstall(platform)) << c.name;
    std::string expected = std::string(kBanner) +
                           "Found the following archives:\r\n"
                           "  base.bz2\r\n"
                           "\r\n";
    // Only a file missing says the run was started elsewhere: a directory
    // in a file's place is in the way where the run was started.
    bool missing = c.named.empty();
    for (const std::string& file : c.named) {
      const bool directory = file.find(' ') != std::string::npos;
      missing = missing || !directory;
      expected +=
          directory ? file + "\r\n" : "Unable to find " + file + " in the current directory\r\n";
    }
    if (missing) expected += "Run install from the directory that holds the install files.\r\n";
    expected += "Nothing was changed.\r\n";
    EXPECT_EQ(expected, platform.Transcript()) << c.name;
    for (Op op : {Op::kCreateDirectory, Op::kRegOpen, Op::kWriteNew, Op::kRunAndWait, Op::kRename,
                  Op::kCopyNew}) {
      EXPECT_EQ(0, platform.CallCount(op)) << c.name << ": " << OpName(op);
    }
    EXPECT_EQ(Regedit4Text(registry_before), Regedit4Text(platform.registry)) << c.name;
  }
}

// An archive-list entry that is a directory is said to be one, not missing,
// and the run, started where it should be, is not told to start elsewhere.
TEST(InstallSequenceRefusalTest, AnArchiveThatIsADirectoryIsNamedAsOne) {
  FakePlatform platform;
  platform.AddFile("C:\\DIST\\base.bz2");
  platform.AddDirectory("C:\\DIST\\old.bz2");
  platform.AddInstallFiles();
  EXPECT_EQ(kStatusRefused, RunInstall(platform));
  EXPECT_TRUE(EndsWith(platform.Transcript(),
                       "Found the following archives:\r\n  base.bz2\r\n  old.bz2\r\n\r\n"
                       "old.bz2 is a directory, not a file\r\n"
                       "Nothing was changed.\r\n"))
      << platform.Transcript();
  EXPECT_EQ(0, platform.CallCount(Op::kCreateDirectory));
}

// The program's own directory is the current one however either is spelled:
// letter case, a path through "..".
TEST(InstallSequenceRefusalTest, TheProgramsOwnDirectoryIsKnownInAnySpelling) {
  for (const char* program : {"c:\\dist\\INSTALL.EXE", "C:\\DIST\\SUB\\..\\install.exe"}) {
    FakePlatform platform;
    platform.AddDirectory("C:\\DIST\\SUB");
    platform.AddFile("C:\\DIST\\base.bz2");
    platform.AddInstallFiles();
    platform.program_file_path = program;
    platform.run = [&platform](const std::string&, const std::string&) {
      platform.AddDirectory("C:\\TOOLS\\pendrake");
      platform.AddDirectory("C:\\TOOLS\\pendrake\\bin");
      return ProcessResult{true, 0};
    };
    EXPECT_EQ(0, RunInstall(platform)) << program << ": " << platform.Transcript();
  }
}

// Install directory forms that Windows would take and then not use as
// typed are refused before anything changes.
TEST(InstallSequenceRefusalTest, AnInstallDirectoryFormThatCannotWorkIsRefused) {
  for (const std::string typed :
       {"\\\\?\\C:\\TOOLS", "//?/C:/TOOLS", "\\\\.\\C:\\TOOLS", "C:\\TOOLS  ", "C:\\TOOLS \\sub"}) {
    FakePlatform platform;
    platform.AddFile("C:\\DIST\\base.bz2");
    platform.AddInstallFiles();
    platform.command_line = "install \"" + typed + "\"";
    EXPECT_EQ(kStatusRefused, RunInstall(platform)) << typed;
    EXPECT_TRUE(
        EndsWith(platform.Transcript(), "\r\n\r\nUnable to install to " + typed +
                                            ": name the directory plainly, such as C:\\TOOLS\r\n"
                                            "Nothing was changed.\r\n"))
        << platform.Transcript();
    EXPECT_EQ(0, platform.CallCount(Op::kCreateDirectory)) << typed;
    EXPECT_EQ(0, platform.CallCount(Op::kRegOpen)) << typed;
    EXPECT_TRUE(std::none_of(
        platform.calls.begin(), platform.calls.end(),
        [](const Call& call) { return call.arguments.find("pendrake.~pr") != std::string::npos; }))
        << typed << ": no record begun";
  }
}

// An install directory that is not one after its creation (a typing error
// in its parent, a file of that name) stops the run before the registry.
TEST(InstallSequenceRefusalTest, AnInstallDirectoryThatCannotBeMadeChangesNothingElse) {
  struct Case {
    const char* install_dir;
    std::function<void(FakePlatform&)> arrange;
  };
  const Case cases[] = {
      {"C:\\NOPE\\TOOLS", [](FakePlatform&) {}},
      {"C:\\TOOLS", [](FakePlatform& p) { p.AddFile("C:\\TOOLS", "a user's file"); }},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.AddFile("C:\\DIST\\base.bz2");
    platform.AddInstallFiles();
    c.arrange(platform);
    platform.command_line = std::string("install ") + c.install_dir;
    EXPECT_EQ(kStatusRefused, RunInstall(platform)) << c.install_dir;
    EXPECT_TRUE(EndsWith(platform.Transcript(), std::string("Creating ") + c.install_dir +
                                                    " directory...\r\n"
                                                    "Unable to create " +
                                                    c.install_dir +
                                                    " directory\r\n"
                                                    "Nothing was changed.\r\n"))
        << platform.Transcript();
    EXPECT_EQ(0, platform.CallCount(Op::kRegOpen)) << c.install_dir;
    EXPECT_EQ(0, platform.CallCount(Op::kWriteNew)) << c.install_dir;
    EXPECT_EQ(0, platform.CallCount(Op::kRename)) << c.install_dir;
  }
}

// A relative install directory, or an absolute one that Windows rewrites,
// names one directory in the mount table, setenv.bat, the archive tool's
// argument and the copies: its full form. The console shows it as typed.
TEST(InstallSequenceRelativeTest, ARelativeInstallDirectoryIsWrittenInItsFullForm) {
  struct Case {
    const char* typed;
    const char* full;
    const char* runtime;
  };
  const Case cases[] = {
      {"TOOLS", "C:\\DIST\\TOOLS", "//C/DIST/TOOLS"},
      {"C:TOOLS", "C:\\DIST\\TOOLS", "//C/DIST/TOOLS"},
      {"\\TOOLS", "C:\\TOOLS", "//C/TOOLS"},
      {"C:\\TOOLS\\", "C:\\TOOLS", "//C/TOOLS"},
      {"C:/TOOLS", "C:\\TOOLS", "//C/TOOLS"},
      {"C:\\A\\..\\TOOLS", "C:\\TOOLS", "//C/TOOLS"},
      {"C:\\TOOLS\\.", "C:\\TOOLS", "//C/TOOLS"},
      {"C:\\TOOLS.", "C:\\TOOLS", "//C/TOOLS"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.AddFile("C:\\DIST\\base.bz2");
    platform.AddInstallFiles();
    platform.command_line = std::string("install ") + c.typed;
    const std::string full = c.full;
    platform.run = [&platform, full](const std::string&, const std::string&) {
      platform.AddDirectory(full + "\\pendrake");
      platform.AddDirectory(full + "\\pendrake\\bin");
      return ProcessResult{true, 0};
    };
    EXPECT_EQ(0, RunInstall(platform)) << c.typed << ": " << platform.Transcript();
    const std::string transcript = platform.Transcript();
    EXPECT_NE(std::string::npos,
              transcript.find(std::string("Creating ") + c.typed + " directory...\r\n"))
        << c.typed;
    EXPECT_NE(std::string::npos, transcript.find(std::string("Uncompressing to ") + c.typed))
        << c.typed;
    EXPECT_NE(std::string::npos, transcript.find(std::string("--directory=") + c.runtime + "\r\n"))
        << c.typed;
    const std::optional<RegistryValue> root =
        ValueIn(platform.registry,
                "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\04", "native");
    ASSERT_TRUE(root) << c.typed;
    EXPECT_EQ(full, root->data.substr(0, root->data.find('\0'))) << c.typed;
    EXPECT_EQ("path=" + full + "\\pendrake\\bin;%path%\r\n",
              platform.FileContents(full + "\\setenv.bat"))
        << c.typed;
    EXPECT_TRUE(platform.FileContents(full + "\\pendrake\\bin\\tar.exe")) << c.typed;
    EXPECT_TRUE(platform.FileContents("C:\\PROFILE\\registry-before-install.1.reg")) << c.typed;
  }
}

// A registry that cannot be read at all is no empty tree: it is named, and
// the tree is neither saved as absent nor deleted.
TEST_F(InstallSequenceTest, ARegistryThatCannotBeReadIsNamedAndNothingChanges) {
  platform_.registry.CreateKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0");
  const std::string before = Regedit4Text(platform_.registry);
  platform_.Fail(Op::kRegListValues);
  EXPECT_EQ(kStatusRefused, RunInstall(platform_));
  EXPECT_TRUE(EndsWith(platform_.Transcript(),
                       "Creating Registry Entries...\r\n"
                       "Unable to read the registry entries from HKEY_CURRENT_USER\r\n"
                       "Nothing was changed.\r\n"))
      << platform_.Transcript();
  EXPECT_EQ(before, Regedit4Text(platform_.registry));
  EXPECT_FALSE(Exists("C:\\PROFILE\\registry-before-install.1.reg"));
  EXPECT_EQ(0, platform_.CallCount(Op::kRegDeleteTree));
}

// A record planted in the install directory, naming files that are not
// the run's own, changes none of them; the run completes.
TEST_F(InstallSequenceTest, APlantedRecordDeletesNothing) {
  platform_.AddDirectory("C:\\TOOLS");
  platform_.AddDirectory("C:\\TOOLS\\sub");
  platform_.AddDirectory("C:\\TOOLS\\setenv.~pd");
  platform_.AddFile("C:\\doc.txt", "a letter");
  platform_.AddFile("C:\\TOOLS\\win.ini", "settings");
  platform_.AddFile("C:\\TOOLS\\sub\\setenv.~pd", "a user's");
  platform_.AddFile("C:\\TOOLS\\registry-before-install.~pd", "a user's, read-only");
  platform_.SetReadOnly("C:\\TOOLS\\registry-before-install.~pd");
  platform_.AddFile("C:\\TOOLS\\pendrake.~pr",
                    "pendrake record\r\n"
                    "C:\\doc.txt\r\n"
                    "..\\doc.txt\r\n"
                    "C:\\TOOLS\\..\\doc.txt\r\n"
                    "extra.bz2\r\n"
                    "C:\\TOOLS\\sub\\setenv.~pd\r\n"
                    "C:\\TOOLS\\setenv.~pd\r\n"
                    "C:\\TOOLS\\registry-before-install.~pd\r\n"
                    "C:\\doc.txt\tC:\\TOOLS\\win.ini\r\n"
                    "C:\\TOOLS\\win.ini\tC:\\doc.txt\r\n"
                    "C:\\TOOLS\\setenv.~po\tC:\\doc.txt\r\n");
  EXPECT_EQ(0, RunInstall(platform_)) << platform_.Transcript();
  EXPECT_EQ("a letter", platform_.FileContents("C:\\doc.txt"));
  EXPECT_EQ("settings", platform_.FileContents("C:\\TOOLS\\win.ini"));
  EXPECT_EQ("extra.bz2", platform_.FileContents("C:\\DIST\\extra.bz2.installed"));
  EXPECT_EQ("a user's", platform_.FileContents("C:\\TOOLS\\sub\\setenv.~pd"));
  EXPECT_TRUE(platform_.Find("C:\\TOOLS\\setenv.~pd")->directory);
  EXPECT_TRUE(platform_.Find("C:\\TOOLS\\registry-before-install.~pd")->read_only);
  EXPECT_FALSE(Exists("C:\\TOOLS\\pendrake.~pr"));
}

// A second run waits for the first, says so, and then looks at what the
// first left.
TEST_F(InstallSequenceTest, ASecondRunSaysItIsWaitingBeforeItLooksAtAnything) {
  platform_.run_lock_busy = true;
  EXPECT_EQ(0, RunInstall(platform_));
  EXPECT_EQ(0, platform_.Transcript().find(std::string(kBanner) +
                                           "Waiting for another install to finish...\r\n"
                                           "Found the following archives:\r\n"));
  EXPECT_TRUE(Called(Op::kTakeRunLock, "wait 300000"));
  EXPECT_LT(CallIndex(Op::kTakeRunLock), CallIndex(Op::kFindFirstFile));
  EXPECT_TRUE(platform_.run_lock_held);
}

// A distribution that many machines install from (a network drive, a UNC
// path) or that cannot be written (a CD-ROM) is left exactly as it was.
TEST(InstallSequenceSharedTest, ADistributionOnASharedDriveIsNeverMarked) {
  for (const char* drive : {"N:"}) {
    FakePlatform platform;
    platform.AddDrive("N:");
    platform.AddDirectory("N:\\DIST");
    platform.AddFile("N:\\DIST\\base.bz2");
    platform.AddInstallFiles("N:\\DIST");
    platform.SetCurrentDirectory("N:\\DIST");
    platform.program_file_path = "N:\\DIST\\install.exe";
    platform.shared_drives = {"N:"};
    platform.run = [&platform](const std::string&, const std::string&) {
      if (platform.Find("C:\\TOOLS\\pendrake") == nullptr) {
        platform.AddDirectory("C:\\TOOLS\\pendrake");
        platform.AddDirectory("C:\\TOOLS\\pendrake\\bin");
      }
      return ProcessResult{true, 0};
    };
    EXPECT_EQ(0, RunInstall(platform)) << drive;
    EXPECT_TRUE(EndsWith(platform.Transcript(), "Install Complete\r\n")) << drive;
    EXPECT_EQ(0, MarkCount(platform)) << drive;
    EXPECT_NE(nullptr, platform.Find("N:\\DIST\\base.bz2")) << drive;
  }
}

// A copy that a running program holds: a newer one is kept as newer, an
// older one is named as in use, with what mends it, and no archive is
// marked, so that the rerun finishes the job.
TEST_F(InstallSequenceTest, ACopyInUseIsKeptWhenNewerAndNamedWhenOlder) {
  platform_.AddDirectory("C:\\TOOLS");
  platform_.AddDirectory("C:\\TOOLS\\pendrake");
  platform_.AddDirectory("C:\\TOOLS\\pendrake\\bin");
  platform_.AddFile("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll", "a newer DLL",
                    FakePlatform::kNow + 1);
  platform_.SetInUse("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll");
  EXPECT_EQ(0, RunInstall(platform_));
  EXPECT_TRUE(
      EndsWith(platform_.Transcript(), "Newer cygwinb19.dll exists!\r\nInstall Complete\r\n"))
      << platform_.Transcript();

  FakePlatform platform;
  AddDistribution(platform);
  platform.AddDirectory("C:\\TOOLS");
  platform.AddDirectory("C:\\TOOLS\\pendrake");
  platform.AddDirectory("C:\\TOOLS\\pendrake\\bin");
  platform.AddFile("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll", "an older DLL",
                   FakePlatform::kNow - 1);
  platform.SetInUse("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll");
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform));
  EXPECT_TRUE(EndsWith(platform.Transcript(),
                       "cygwinb19.dll is in use: close the programs that use it and run install "
                       "again.\r\nInstall Incomplete\r\n"))
      << platform.Transcript();
  EXPECT_EQ("an older DLL", platform.FileContents("C:\\TOOLS\\pendrake\\bin\\cygwinb19.dll"));
  EXPECT_EQ(0, MarkCount(platform));
}

// On Japanese Windows (code page 932) the second byte of a letter may be
// 0x5C: the program's directory, the install directory and the tool's
// directory argument keep such letters whole.
TEST(InstallSequenceDoubleByteTest, LettersEndingInTheBackslashByteStayWhole) {
  const std::string dist = "C:\\\x83\x5C\x83\x74\x83\x67";  // katakana so-fu-to
  const std::string install_dir = "C:\\\x95\x5C";           // the letter for "table"
  FakePlatform platform;
  platform.lead_bytes = FakePlatform::Cp932LeadBytes();
  platform.AddDirectory(dist);
  for (const char* name : {"base.bz2", "install.exe", "tar.exe", "bzip2.exe", "cygwinb19.dll"}) {
    platform.AddFile(dist + "\\" + name, name);
  }
  platform.SetCurrentDirectory(dist);
  platform.program_file_path = dist + "\\install.exe";
  platform.command_line = "install " + install_dir;
  platform.run = [&](const std::string&, const std::string&) {
    platform.AddDirectory(install_dir + "\\pendrake");
    platform.AddDirectory(install_dir + "\\pendrake\\bin");
    return ProcessResult{true, 0};
  };
  EXPECT_EQ(0, RunInstall(platform));
  const std::string transcript = platform.Transcript();
  EXPECT_NE(std::string::npos, transcript.find("  base.bz2\r\n")) << "found beside the program";
  EXPECT_NE(std::string::npos,
            transcript.find(
                "tar -xvfbase.bz2 --use-compress-program=./bzip2 --directory=//C/\x95\x5C\r\n"));
  EXPECT_TRUE(EndsWith(transcript, "Install Complete\r\n")) << transcript;
  EXPECT_EQ("path=" + install_dir + "\\pendrake\\bin;%path%\r\n",
            platform.FileContents(install_dir + "\\setenv.bat"));
  EXPECT_EQ("tar.exe", platform.FileContents(install_dir + "\\pendrake\\bin\\tar.exe"));
}

// Every install file is tried, each failure is named, and the run does not
// call itself complete.
TEST_F(InstallSequenceTest, InstallFilesThatCannotBeCopiedMakeTheRunIncomplete) {
  platform_.Fail(Op::kCopyNew, 2);
  platform_.Fail(Op::kCopyNew, 4);
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform_));
  const std::string transcript = platform_.Transcript();
  const std::string ending =
      "Copying install files to C:\\TOOLS\r\n"
      "Unable to copy tar.exe\r\n"
      "Unable to copy cygwinb19.dll\r\n"
      "Install Incomplete\r\n";
  EXPECT_TRUE(EndsWith(transcript, ending));
  EXPECT_EQ("install.exe", platform_.FileContents("C:\\TOOLS\\pendrake\\bin\\install.exe"));
  EXPECT_EQ("bzip2.exe", platform_.FileContents("C:\\TOOLS\\pendrake\\bin\\bzip2.exe"));
  EXPECT_EQ(0, MarkCount(platform_)) << "no archive is marked before a rerun completes it";
}

TEST_F(InstallSequenceTest, WithoutTheToolsBinDirectoryNothingIsInPlace) {
  platform_.run = [](const std::string&, const std::string&) { return ProcessResult{true, 0}; };
  EXPECT_EQ(kStatusIncomplete, RunInstall(platform_));
  const std::string transcript = platform_.Transcript();
  EXPECT_NE(std::string::npos, transcript.find("Unable to copy install.exe\r\n"
                                               "Unable to copy tar.exe\r\n"
                                               "Unable to copy bzip2.exe\r\n"
                                               "Unable to copy cygwinb19.dll\r\n"
                                               "Install Incomplete\r\n"));
}

TEST_F(InstallSequenceTest, OnlyTheArchivesInTheListAreExpanded) {
  for (char c = 'a'; c <= 'n'; ++c) platform_.AddFile(std::string("C:\\DIST\\") + c + ".bz2");
  RunInstall(platform_);
  EXPECT_EQ(11, platform_.CallCount(Op::kRunAndWait));
  EXPECT_EQ(std::string::npos, platform_.Transcript().find("  l.bz2"));
}

TEST_F(InstallSequenceTest, AnUncaughtFailureEndsTheRunWithTheReport) {
  platform_.RaiseAt(Op::kRunAndWait, 1, "ERegistryException", "Failed to set data for 'fbinary'");
  EXPECT_EQ(1, RunToItsEnd(platform_));
  const std::string transcript = platform_.Transcript();
  const std::string report =
      "Installing : base.bz2\r\n"
      "tar -xvfbase.bz2 --use-compress-program=./bzip2 --directory=//C/TOOLS\r\n"
      "Exception ERegistryException in module install.exe at 0040A1B2.\n"
      "Failed to set data for 'fbinary'.\r\n";
  EXPECT_TRUE(EndsWith(transcript, report));
  EXPECT_EQ(0, MarkCount(platform_));
}

TEST_F(InstallSequenceTest, RunningOutOfMemoryIsReportedAsSuch) {
  platform_.run = [](const std::string&, const std::string&) -> ProcessResult {
    RaiseOutOfMemory(nullptr);
  };
  EXPECT_EQ(1, RunToItsEnd(platform_));
  const std::string transcript = platform_.Transcript();
  const std::string report =
      "Exception EOutOfMemory in module install.exe at 0040A1B2.\nOut of memory.\r\n";
  EXPECT_TRUE(EndsWith(transcript, report));
}

}  // namespace
}  // namespace pendrake
