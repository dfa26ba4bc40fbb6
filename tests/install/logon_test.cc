// Runs at every logon: a distribution installed once per machine, whatever
// marks it can keep, and once per user.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "install/install_sequence.h"
#include "setup/installed_archives.h"
#include "support/fake_platform.h"
#include "support/registry_text.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const char kBanner[] = "INSTALL - pendrake for Win95/NT Release 4\r\n\r\n";
const char kUpToDate[] = "pendrake is installed in C:\\TOOLS: nothing new to install.\r\n";
const char kNote[] = "C:\\TOOLS\\installed-archives.txt";
const char kRoot[] = "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\04";

// A machine with the distribution in `dir`, on a network drive when it is
// on N:, and a tar.exe that expands an archive by writing the file its
// contents name ("name=contents") below C:\TOOLS\pendrake.
class Machine {
 public:
  explicit Machine(const std::string& dir, const std::vector<std::string>& archives) : dir_(dir) {
    if (dir.rfind("N:", 0) == 0) {
      platform.AddDrive("N:");
      platform.shared_drives = {"N:"};
    }
    if (platform.Find(dir) == nullptr) platform.AddDirectory(dir);
    for (const std::string& name : archives) platform.AddFile(dir + "\\" + name, name + "=1");
    platform.AddInstallFiles(dir);
    platform.SetCurrentDirectory(dir);
    platform.program_file_path = dir + "\\install.exe";
    platform.run = [this](const std::string&, const std::string& command_line) {
      const std::size_t from = command_line.find("-xf") + 3;
      const std::string name = command_line.substr(from, command_line.find(' ', from) - from);
      expanded.push_back(name);
      if (platform.Find("C:\\TOOLS\\pendrake") == nullptr) {
        platform.AddDirectory("C:\\TOOLS\\pendrake");
        platform.AddDirectory("C:\\TOOLS\\pendrake\\bin");
      }
      const std::optional<std::string> contents = platform.FileContents(dir_ + "\\" + name);
      platform.AddFile("C:\\TOOLS\\pendrake\\" + name + ".txt", contents.value_or(""));
      return ProcessResult{true, 0};
    };
  }

  // One run, as a logon starts it; what it expanded in `expanded`.
  int Logon() {
    platform.NextRun();
    expanded.clear();
    return RunInstall(platform);
  }

  // What the run wrote or changed of the machine's files and registry. A
  // removal is left out: the run removes only what its record names, and
  // the record itself, which a run that changes nothing never made.
  std::vector<std::string> Changes() const {
    std::vector<std::string> changes;
    for (const Call& call : platform.calls) {
      switch (call.op) {
        case Op::kCreateDirectory:
        case Op::kWriteNew:
        case Op::kCopyNew:
        case Op::kRename:
        case Op::kAppendDurably:
        case Op::kRunAndWait:
        case Op::kRegDeleteTree:
        case Op::kRegCreateKey:
        case Op::kRegWriteInteger:
        case Op::kRegWriteString:
          changes.push_back(ToString(call));
          break;
        default:
          break;
      }
    }
    return changes;
  }

  FakePlatform platform;
  std::vector<std::string> expanded;

 private:
  std::string dir_;
};

// A second logon, from a share or from a local distribution, installs
// nothing and changes nothing: status 0 and one true line.
TEST(LogonTest, ASecondLogonChangesNothing) {
  for (const char* dir : {"N:\\DIST", "C:\\DIST"}) {
    Machine machine(dir, {"base.bz2", "extra.bz2"});
    ASSERT_EQ(0, machine.Logon()) << dir;
    EXPECT_EQ((std::vector<std::string>{"base.bz2", "extra.bz2"}), machine.expanded) << dir;
    const std::optional<std::string> note = machine.platform.FileContents(kNote);
    ASSERT_TRUE(note) << dir;

    for (int logon = 2; logon <= 3; ++logon) {
      EXPECT_EQ(0, machine.Logon()) << dir;
      EXPECT_EQ(std::string(kBanner) + kUpToDate, machine.platform.Transcript()) << dir;
      EXPECT_EQ(std::vector<std::string>{}, machine.Changes()) << dir;
      EXPECT_EQ(note, machine.platform.FileContents(kNote)) << dir;
    }
  }
}

// A run killed after its note was in place, before its record went: the
// next logon has nothing to install, and tidies what that run recorded.
TEST(LogonTest, ALogonWithNothingNewTidiesWhatAKilledRunRecorded) {
  Machine machine("N:\\DIST", {"base.bz2"});
  ASSERT_EQ(0, machine.Logon());
  machine.platform.AddFile("C:\\TOOLS\\installed-archives.~pd", "cut sh");
  machine.platform.AddFile("C:\\TOOLS\\pendrake.~pr",
                           "pendrake record\r\nC:\\TOOLS\\installed-archives.~pd\t\tmade\r\n");
  machine.platform.AddFile("C:\\TOOLS\\report.~pd", "the user's");
  EXPECT_EQ(0, machine.Logon());
  EXPECT_EQ(std::string(kBanner) + kUpToDate, machine.platform.Transcript());
  EXPECT_EQ(nullptr, machine.platform.Find("C:\\TOOLS\\installed-archives.~pd"));
  EXPECT_EQ(nullptr, machine.platform.Find("C:\\TOOLS\\pendrake.~pr"));
  EXPECT_NE(nullptr, machine.platform.Find("C:\\TOOLS\\report.~pd"));
  // A pendrake.~pr that is no record of ours stops the run, as it stops a
  // full one.
  machine.platform.AddFile("C:\\TOOLS\\pendrake.~pr", "the user's own");
  EXPECT_EQ(kStatusRefused, machine.Logon());
  EXPECT_TRUE(EndsWith(machine.platform.Transcript(),
                       "Unable to keep a record of the install in C:\\TOOLS\r\n"
                       "Nothing was changed.\r\n"));
  EXPECT_EQ("the user's own", machine.platform.FileContents("C:\\TOOLS\\pendrake.~pr"));
}

// An archive replaced on the share under its own name, and one added: the
// next logon expands those two alone, and the note then names them.
TEST(LogonTest, OnlyANewOrReplacedArchiveIsExpanded) {
  Machine machine("N:\\DIST", {"base.bz2", "extra.bz2", "manual.bz2"});
  ASSERT_EQ(0, machine.Logon());
  struct Replacement {
    const char* what;
    std::string contents;
    std::uint32_t date;
  };
  // The same size with a later time, and a new size with the same time.
  const Replacement replacements[] = {
      {"a later time", "extra.bz2=2", FakePlatform::kNow + 2},
      {"another size", "extra.bz2=2 with more", FakePlatform::kNow + 2},
  };
  for (const Replacement& replacement : replacements) {
    machine.platform.AddFile("N:\\DIST\\extra.bz2", replacement.contents, replacement.date);
    EXPECT_EQ(0, machine.Logon()) << replacement.what;
    EXPECT_EQ(std::vector<std::string>{"extra.bz2"}, machine.expanded) << replacement.what;
    EXPECT_EQ(replacement.contents,
              machine.platform.FileContents("C:\\TOOLS\\pendrake\\extra.bz2.txt"))
        << replacement.what;
    EXPECT_TRUE(EndsWith(machine.platform.Transcript(), "Install Complete\r\n"));
    EXPECT_EQ(0, machine.Logon()) << replacement.what;
    EXPECT_EQ(std::vector<std::string>{}, machine.expanded) << replacement.what;
  }
  machine.platform.AddFile("N:\\DIST\\added.bz2", "added.bz2=1");
  EXPECT_EQ(0, machine.Logon());
  EXPECT_EQ(std::vector<std::string>{"added.bz2"}, machine.expanded);
  EXPECT_EQ(0, machine.Logon());
  EXPECT_EQ(std::vector<std::string>{}, machine.expanded);
}

// A second user of the machine: the table is written for them, their own
// old tree saved first in their own profile, and nothing else: nothing is
// written in the install directory, which they need no rights to. A user
// who has the table gets nothing.
TEST(LogonTest, ASecondUserGetsTheMountTableAlone) {
  for (const char* dir : {"N:\\DIST", "C:\\DIST"}) {
    Machine machine(dir, {"base.bz2"});
    ASSERT_EQ(0, machine.Logon()) << dir;
    // The second user's registry holds a tree of its own, and their
    // profile is theirs.
    machine.platform.registry = RegistryTree();
    machine.platform.registry.CreateKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0");
    machine.platform.AddDirectory("C:\\PROFILE2");
    machine.platform.registry_copies_dir = "C:\\PROFILE2";

    EXPECT_EQ(0, machine.Logon()) << dir;
    for (const std::string& call : machine.platform.CallLog()) {
      const bool writes = call.rfind("WriteNew", 0) == 0 || call.rfind("Rename", 0) == 0 ||
                          call.rfind("AppendDurably", 0) == 0 || call.rfind("Remove", 0) == 0;
      EXPECT_FALSE(writes && call.find("C:\\TOOLS") != std::string::npos) << dir << ": " << call;
    }
    EXPECT_EQ(std::string(kBanner) + "Creating Registry Entries...\r\n" + kUpToDate,
              machine.platform.Transcript())
        << dir;
    EXPECT_EQ(std::vector<std::string>{}, machine.expanded) << dir;
    const std::optional<RegistryValue> root = ValueIn(machine.platform.registry, kRoot, "native");
    ASSERT_TRUE(root) << dir;
    EXPECT_EQ("C:\\TOOLS", root->data) << dir;
    const std::optional<std::string> saved =
        machine.platform.FileContents("C:\\PROFILE2\\registry-before-install.1.reg");
    ASSERT_TRUE(saved) << dir;
    EXPECT_NE(std::string::npos, saved->find("b15.0]")) << dir;

    EXPECT_EQ(0, machine.Logon()) << dir;
    EXPECT_EQ(std::string(kBanner) + kUpToDate, machine.platform.Transcript()) << dir;
    EXPECT_EQ(std::vector<std::string>{}, machine.Changes()) << dir;
  }
}

// A table that names another directory, or lacks an entry, is not this
// directory's: the user gets the whole table again.
TEST(LogonTest, ATableOfAnotherDirectoryIsWrittenAgain) {
  Machine machine("N:\\DIST", {"base.bz2"});
  ASSERT_EQ(0, machine.Logon());
  machine.platform.registry.CreateKey(kRoot);
  machine.platform.registry.SetValue(kRoot, RegistryValue{"native", kRegString, "D:\\OLD"});
  EXPECT_EQ(0, machine.Logon());
  EXPECT_EQ("C:\\TOOLS", ValueIn(machine.platform.registry, kRoot, "native")->data);
  machine.platform.registry.DeleteTree(
      "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\02");
  EXPECT_EQ(0, machine.Logon());
  EXPECT_TRUE(machine.platform.registry.HasKey(
      "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\02"));
  EXPECT_EQ(std::vector<std::string>{}, machine.expanded);
}

// A directory typed in a form the tools cannot use is refused before the
// ending with nothing new too: the user's good table is never replaced by
// it.
TEST(LogonTest, AnUnusableFormIsRefusedAlsoWithNothingNew) {
  for (const char* typed : {"\\\\?\\C:\\TOOLS", "\\\\.\\C:\\TOOLS", "C:\\TOOLS "}) {
    Machine machine("N:\\DIST", {"base.bz2"});
    ASSERT_EQ(0, machine.Logon());
    const std::string before = Regedit4Text(machine.platform.registry);
    machine.platform.command_line = std::string("install \"") + typed + "\"";
    EXPECT_EQ(kStatusRefused, machine.Logon()) << typed;
    EXPECT_EQ(std::string(kBanner) + "Unable to install to " + typed +
                  ": name the directory plainly, such as C:\\TOOLS\r\nNothing was changed.\r\n",
              machine.platform.Transcript())
        << typed;
    EXPECT_EQ(before, Regedit4Text(machine.platform.registry)) << typed;
    EXPECT_EQ(std::vector<std::string>{}, machine.Changes()) << typed;
  }
}

// A user's old tree that cannot be saved keeps the tree, as a full run does.
TEST(LogonTest, ASecondUserWhoseTreeCannotBeSavedKeepsIt) {
  Machine machine("N:\\DIST", {"base.bz2"});
  ASSERT_EQ(0, machine.Logon());
  machine.platform.registry = RegistryTree();
  machine.platform.registry.CreateKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\old");
  machine.platform.registry_copies_dir = "C:\\GONE";
  EXPECT_EQ(kStatusRefused, machine.Logon());
  EXPECT_TRUE(EndsWith(machine.platform.Transcript(), "Nothing was changed.\r\n"));
  EXPECT_TRUE(
      machine.platform.registry.HasKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\old"));
}

// More archives than one run takes: eleven now, the rest at the next run,
// and no run says "Install Complete" while one is left.
TEST(LogonTest, ArchivesBeyondElevenAreInstalledByTheNextRun) {
  for (const char* dir : {"N:\\DIST", "C:\\DIST"}) {
    std::vector<std::string> archives;
    for (int i = 10; i < 24; ++i) archives.push_back("part" + std::to_string(i) + ".bz2");
    Machine machine(dir, archives);
    EXPECT_EQ(kStatusMoreRemain, machine.Logon()) << dir;
    EXPECT_EQ(std::vector<std::string>(archives.begin(), archives.begin() + 11), machine.expanded)
        << dir;
    EXPECT_TRUE(EndsWith(machine.platform.Transcript(),
                         "Copying install files to C:\\TOOLS\r\n"
                         "More archives remain than one install takes.\r\n"
                         "Run install again to install them.\r\n"))
        << dir;
    EXPECT_EQ(0, machine.Logon()) << dir;
    EXPECT_EQ(std::vector<std::string>(archives.begin() + 11, archives.end()), machine.expanded)
        << dir;
    EXPECT_TRUE(EndsWith(machine.platform.Transcript(), "Install Complete\r\n")) << dir;
    EXPECT_EQ(0, machine.Logon()) << dir;
    EXPECT_EQ(std::string(kBanner) + kUpToDate, machine.platform.Transcript()) << dir;
  }
}

// A file at the note's name that is not the note, whole, names nothing:
// every archive is installed, and the run says so once. A note of this
// program's that was cut short or damaged (its first line is there, or the
// start of it) is replaced by the run's own; anything else stays as it was.
TEST(LogonTest, ANoteThatCannotBeReadIsSaidAndOnlyOursIsReplaced) {
  Machine written("N:\\DIST", {"base.bz2"});
  ASSERT_EQ(0, written.Logon());
  const std::string note = *written.platform.FileContents(kNote);
  const std::string line = note.substr(note.find("\r\n") + 2);  // after the header
  const std::string header = note.substr(0, note.size() - line.size());
  const std::string damaged =
      "The note of installed archives in C:\\TOOLS is damaged: installing everything again.\r\n";
  const std::string foreign =
      "Unable to read the note of installed archives C:\\TOOLS\\installed-archives.txt: "
      "installing everything again, and leaving it as it is.\r\n";
  const struct {
    std::string text;
    bool ours;
  } cases[] = {
      {"the user's own notes\r\n", false},
      {"", true},                                                 // made, nothing written
      {header.substr(0, 20), true},                               // cut in its first line
      {note.substr(0, note.size() - 2), true},                    // cut short
      {note + line, true},                                        // a name twice
      {header + "0" + line, true},                                // a digit too many
      {header + "A" + line.substr(1), true},                      // an upper-case digit
      {header + " " + line, true},                                // a line that begins with a space
      {header + line.substr(0, line.size() - 2) + "\n", true},    // a line feed alone
      {note + std::string(kInstalledNoteLimit, ' '), false},      // too large to be read
      {"x" + note, false},                                        // something before it
      {note + " f x\r\n", true},                                  // a member no list gives
      {note + " sha256 " + std::string(64, 'A') + "\r\n", true},  // a digest in capitals
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Machine machine("N:\\DIST", {"base.bz2"});
    machine.platform.AddDirectory("C:\\TOOLS");
    machine.platform.AddFile(kNote, c.text);
    EXPECT_EQ(0, machine.Logon());
    EXPECT_EQ(std::vector<std::string>{"base.bz2"}, machine.expanded);
    EXPECT_EQ(c.ours ? note : c.text, machine.platform.FileContents(kNote));
    const std::string transcript = machine.platform.Transcript();
    EXPECT_NE(std::string::npos,
              transcript.find((c.ours ? damaged : foreign) + "Found the following archives:"))
        << transcript;
    EXPECT_TRUE(EndsWith(transcript, "Install Complete\r\n"));
  }
  // Nor does the note itself while it cannot be read (a program holds it).
  Machine held("N:\\DIST", {"base.bz2"});
  held.platform.AddDirectory("C:\\TOOLS");
  held.platform.AddFile(kNote, note);
  held.platform.SetInUse(kNote);
  EXPECT_EQ(0, held.Logon());
  EXPECT_EQ(std::vector<std::string>{"base.bz2"}, held.expanded);
  EXPECT_EQ(note, held.platform.FileContents(kNote));
  EXPECT_NE(std::string::npos, held.platform.Transcript().find(foreign));
  EXPECT_TRUE(EndsWith(held.platform.Transcript(), "Install Complete\r\n"));
  // The note as written names the archive, also when a run finds it first.
  Machine machine("N:\\DIST", {"base.bz2"});
  machine.platform.AddDirectory("C:\\TOOLS");
  machine.platform.AddFile(kNote, note);
  machine.platform.registry = written.platform.registry;
  EXPECT_EQ(0, machine.Logon());
  EXPECT_EQ(std::string(kBanner) + kUpToDate, machine.platform.Transcript());
}

// The release kit's list beside the archives names each by the SHA-256
// digest of its bytes: a listed archive is new when its digest differs from
// the note's, whatever its size and time, and the note keeps the digest and
// the members it brought. An archive of another size than the list gives,
// or a list the kit would not write, is said, and the archive is known by
// its size and time as without a list.
TEST(LogonTest, AListedArchiveIsKnownByItsDigest) {
  const std::string one(64, '1');
  const std::string two(64, '2');
  // "base.bz2=1" is the fake archive's content: 10 bytes.
  const auto list = [](const std::string& size, const std::string& digest) {
    return "; the kit's list\r\narchive " + size + " " + digest +
           " base.bz2\r\nd - 2001-02-03 04:05:06 pendrake/\r\n"
           "f 9 2001-02-03 04:05:06 pendrake/base.bz2.txt\r\n";
  };
  const std::string not_described =
      "base.bz2 is not the archive CONTENTS.LST describes: its size differs.\r\n";
  const std::string not_kits =
      "CONTENTS.LST is not a list the release kit wrote: the archives are known by their size "
      "and time.\r\n";
  const struct {
    const char* change;
    std::string first_list;
    std::string second_list;
    bool redate;
    bool installed_again;
    std::string said;
  } cases[] = {
      {"a new time, the same digest", list("10", one), list("10", one), true, false, ""},
      {"the same size and time, another digest", list("10", one), list("10", two), false, true, ""},
      {"another digest and a new time", list("10", one), list("10", two), true, true, ""},
      {"a size the list does not give", list("11", one), list("11", one), true, true,
       not_described},
      {"a list the kit would not write", "archive 10 x base.bz2\r\n", "archive 10 x base.bz2\r\n",
       true, true, not_kits},
      {"a list that goes, a new time", list("10", one), "", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Machine machine("N:\\DIST", {"base.bz2"});
    machine.platform.AddFile("N:\\DIST\\CONTENTS.LST", c.first_list);
    ASSERT_EQ(0, machine.Logon());
    const std::string note = *machine.platform.FileContents(kNote);
    const bool listed = c.said.empty();
    EXPECT_EQ(listed,
              note.find("base.bz2\r\n sha256 " + one +
                        "\r\n d - 2001-02-03 04:05:06 pendrake/\r\n"
                        " f 9 2001-02-03 04:05:06 pendrake/base.bz2.txt\r\n") != std::string::npos)
        << note;
    if (c.second_list.empty()) {
      machine.platform.Remove("N:\\DIST\\CONTENTS.LST");
    } else {
      machine.platform.AddFile("N:\\DIST\\CONTENTS.LST", c.second_list);
    }
    if (c.redate) machine.platform.SetDate("N:\\DIST\\base.bz2", FakePlatform::kNow + 1);
    EXPECT_EQ(0, machine.Logon());
    EXPECT_EQ(c.installed_again ? std::vector<std::string>{"base.bz2"} : std::vector<std::string>{},
              machine.expanded);
    const std::string transcript = machine.platform.Transcript();
    if (c.said.empty()) {
      EXPECT_EQ(std::string::npos, transcript.find("CONTENTS.LST")) << transcript;
    } else {
      EXPECT_EQ(0u, transcript.find(std::string(kBanner) + c.said)) << transcript;
    }
  }
}

// A run that does not end with everything in place notes nothing, as it
// marks nothing: the next run installs it all again.
TEST(LogonTest, AnIncompleteRunNotesOnlyWhatItInstalledWhole) {
  Machine machine("N:\\DIST", {"base.bz2", "extra.bz2"});
  machine.platform.Fail(Op::kCopyNew);
  EXPECT_EQ(kStatusIncomplete, machine.Logon());
  EXPECT_EQ(nullptr, machine.platform.Find(kNote));
  Machine failing("N:\\DIST", {"base.bz2", "extra.bz2"});
  auto expand = failing.platform.run;
  failing.platform.run = [&](const std::string& application, const std::string& command_line) {
    ProcessResult result = expand(application, command_line);
    if (command_line.find("extra.bz2") != std::string::npos) result.exit_status = 2;
    return result;
  };
  EXPECT_EQ(kStatusIncomplete, failing.Logon());
  failing.platform.run = expand;
  EXPECT_EQ(0, failing.Logon());
  EXPECT_EQ(std::vector<std::string>{"extra.bz2"}, failing.expanded);
}

// Another run that holds the lock and does not end within the wait: this
// one says so and changes nothing.
TEST(LogonTest, ARunThatDoesNotEndIsWaitedForAtMostFiveMinutes) {
  Machine machine("N:\\DIST", {"base.bz2"});
  machine.platform.run_lock_busy = true;
  machine.platform.run_lock_hung = true;
  EXPECT_EQ(kStatusBusy, machine.Logon());
  EXPECT_EQ(std::string(kBanner) +
                "Waiting for another install to finish...\r\n"
                "Another install has not finished after 5 minutes.\r\n"
                "Nothing was changed.\r\n",
            machine.platform.Transcript());
  std::vector<std::string> tries;
  for (const Call& call : machine.platform.calls) {
    if (call.op == Op::kTakeRunLock) tries.push_back(ToString(call));
  }
  EXPECT_EQ((std::vector<std::string>{"TakeRunLock try", "TakeRunLock wait 300000"}), tries);
  EXPECT_EQ(0, machine.platform.CallCount(Op::kFindFirstFile));
  EXPECT_EQ(std::vector<std::string>{}, machine.Changes());
}

}  // namespace
}  // namespace pendrake
