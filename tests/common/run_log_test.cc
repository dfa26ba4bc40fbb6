#include "common/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_status.h"
#include "install/install_sequence.h"
#include "remove/remove_sequence.h"
#include "support/fake_platform.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const char kLog[] = "N:\\LOGS\\PENDRAKE.LOG";
const std::string kHeader = std::string(kRunLogHeader) + "\r\n";

TEST(RunLogLineTest, GivesSevenColumnsWhateverTheNamesHold) {
  const UtcTime time{1998, 3, 7, 8, 5, 9};
  struct Case {
    const char* name;
    std::string computer, user, dir, last;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {"complete", "PC1", "ann", "C:\\TOOLS", "Install Complete", kStatusDone,
       "1998-03-07 08:05:09\tPC1\tann\tinstall\tC:\\TOOLS\tstatus 0\tInstall Complete"},
      {"a blank in the directory, none for the user", "PC1", "", "C:\\My Tools",
       "Nothing was changed.", kStatusRefused,
       "1998-03-07 08:05:09\tPC1\t\tinstall\tC:\\My Tools\tstatus 4\tNothing was changed."},
      // The failure report's line feed, and a tab or CR typed into a name,
      // would break the line or its columns.
      {"control characters", "P\tC", "a\rnn", "C:\\T\nOOLS",
       "Exception EOutOfMemory in module install.exe at 0040A1B2.\nOut of memory.", kStatusFailure,
       "1998-03-07 08:05:09\tP C\ta nn\tinstall\tC:\\T OOLS\tstatus 1\t"
       "Exception EOutOfMemory in module install.exe at 0040A1B2. Out of memory."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, RunLogLine(time, c.computer, c.user, "install", c.dir, c.status, c.last))
        << c.name;
  }
}

// A machine whose distribution C:\DIST has no archive: each run ends at
// once, which is all a run's line needs.
class RunLogTest : public testing::Test {
 protected:
  RunLogTest() {
    platform_.AddFile("C:\\DIST\\install.exe");
    platform_.AddDrive("N:");
    platform_.AddDirectory("N:\\LOGS");
    platform_.environment[kRunLogVariable] = kLog;
  }
  std::string Log() const { return platform_.FileContents(kLog).value_or("(none)"); }
  std::string Line(const std::string& program, const std::string& dir, int status,
                   const std::string& last) const {
    return RunLogLine(platform_.now_utc, "PC1", "ann", program, dir, status, last) + "\r\n";
  }

  FakePlatform platform_;
};

TEST_F(RunLogTest, EachRunAddsItsLineToTheLogTheEnvironmentNames) {
  EXPECT_EQ(kStatusDone, RunInstall(platform_));
  const std::string first =
      Line("install", "C:\\TOOLS", kStatusDone, "Unable to find install files(*.bz2)!");
  EXPECT_EQ(kHeader + first, Log());
  // Nothing of the log is on the console.
  EXPECT_TRUE(EndsWith(platform_.Transcript(), "Unable to find install files(*.bz2)!\r\n"));

  // The usage screen names no directory; remove names its own program.
  platform_.NextRun();
  platform_.command_line = "install";
  EXPECT_EQ(kStatusDone, RunInstall(platform_));
  const std::string usage = Line("install", "", kStatusDone, "Press return to continue...");
  platform_.NextRun();
  platform_.command_line = "remove \"C:\\My Tools\"";
  platform_.now_utc.second = 30;
  EXPECT_EQ(kStatusDone, RunRemove(platform_));
  EXPECT_EQ(
      kHeader + first + usage +
          Line("remove", "C:\\My Tools", kStatusDone, "pendrake is removed from C:\\My Tools."),
      Log());
}

TEST_F(RunLogTest, AFailureReportIsLoggedWithStatusOne) {
  platform_.RaiseAt(Op::kFindFirstFile, 1, "EOutOfMemory", "Out of memory");
  EXPECT_EQ(kStatusFailure, RunToItsEnd(platform_));
  EXPECT_EQ(kHeader + Line("install", "C:\\TOOLS", kStatusFailure,
                           "Exception EOutOfMemory in module install.exe at 0040A1B2. "
                           "Out of memory."),
            Log());
}

TEST_F(RunLogTest, WithoutTheVariableNothingIsAppended) {
  for (const char* value : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    platform_.NextRun();
    if (value == nullptr) {
      platform_.environment.clear();
    } else {
      platform_.environment[kRunLogVariable] = value;
    }
    EXPECT_EQ(kStatusDone, RunInstall(platform_));
    EXPECT_EQ(0, platform_.CallCount(Op::kAppendShared));
  }
}

// A log that cannot be written changes nothing of the run: the same status,
// the same lines, then one that says so. What was there stays as it was.
TEST_F(RunLogTest, ALogThatCannotBeWrittenIsSaidAndChangesNothingElse) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> set_up;
    std::string said;
    std::string stays;
  };
  const std::string prefix = std::string("Unable to write this run's line to the log ") + kLog;
  const Case cases[] = {
      {"another machine holds it", [](FakePlatform& p) { p.held_shared_files.insert(kLog); },
       prefix + ": other runs held it for 20 seconds.", "(none)"},
      {"a file that is not a log",
       [](FakePlatform& p) { p.AddFile(kLog, "[boot]\r\nshell=Explorer.exe\r\n"); },
       prefix + ": it is not a log this program writes.", "[boot]\r\nshell=Explorer.exe\r\n"},
      {"a log whose header was cut short",
       [](FakePlatform& p) { p.AddFile(kLog, "pendrake run (UTC)\tcomp"); },
       prefix + ": it is not a log this program writes.", "pendrake run (UTC)\tcomp"},
      {"a directory", [](FakePlatform& p) { p.AddDirectory(kLog); }, prefix, "(none)"},
      {"a share that went away", [](FakePlatform& p) { p.Fail(Op::kAppendShared); }, prefix,
       "(none)"},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.AddFile("C:\\DIST\\install.exe");
    p.AddDrive("N:");
    p.AddDirectory("N:\\LOGS");
    p.environment[kRunLogVariable] = kLog;
    c.set_up(p);
    EXPECT_EQ(kStatusDone, RunInstall(p)) << c.name;
    EXPECT_TRUE(
        EndsWith(p.Transcript(), "Unable to find install files(*.bz2)!\r\n" + c.said + "\r\n"))
        << c.name << ": " << p.Transcript();
    EXPECT_EQ(c.stays, p.FileContents(kLog).value_or("(none)")) << c.name;
  }
}

// A run stopped while its line was written leaves it cut: the next line
// starts on a line of its own, and the cut one stays as it is.
TEST_F(RunLogTest, ALineCutShortIsFollowedOnALineOfItsOwn) {
  const std::string cut = kHeader + "1998-03-07 08:05:09\tPC2\tbob\tinst";
  platform_.AddFile(kLog, cut);
  RunInstall(platform_);
  EXPECT_EQ(cut + "\r\n" +
                Line("install", "C:\\TOOLS", kStatusDone, "Unable to find install files(*.bz2)!"),
            Log());
}

}  // namespace
}  // namespace pendrake
