// The cases of the platform contract. Every implementation runs all of them.
#include "platform/platform_contract.h"

#include <algorithm>
#include <vector>

#include "archives/expand_archive.h"
#include "platform/child_arguments.h"

namespace pendrake {
namespace {

std::vector<std::string> Search(Platform& platform, const std::string& pattern) {
  std::vector<std::string> names;
  std::string name;
  std::unique_ptr<DirectorySearch> search = platform.FindFirstFile(pattern);
  if (!search) return names;
  while (search->Next(&name)) names.push_back(name);
  return names;
}

bool WriteOutput(Platform& platform, const std::string& name, const std::string& bytes) {
  return platform.PutBytesInPlace(name, bytes, IfExists::kReplace) == PlaceResult::kPlaced;
}

// 2001-02-03 04:05:06 local time as a DOS date-time: date word
// (21 << 9 | 2 << 5 | 3), time word (4 << 11 | 5 << 5 | 6 / 2).
constexpr std::uint32_t kDos20010203040506 = 0x2A4320A3;
constexpr LocalTime k20010203040506 = {2001, 2, 3, 4, 5, 6};

// Directory creation.

TEST_P(PlatformContract, CreateDirectoryMakesOneNewDirectory) {
  EXPECT_TRUE(platform().CreateDirectory("tools"));
  EXPECT_TRUE(world().IsDirectory("tools"));
  EXPECT_FALSE(platform().CreateDirectory("tools")) << "it exists";
}

TEST_P(PlatformContract, CreateDirectoryNeedsItsParent) {
  EXPECT_FALSE(platform().CreateDirectory("no\\such\\parent"));
  EXPECT_FALSE(world().Exists("no"));
}

TEST_P(PlatformContract, CreateDirectoryLeavesAFileInTheWay) {
  world().MakeFile("tools", "a file");
  EXPECT_FALSE(platform().CreateDirectory("tools"));
  EXPECT_EQ("a file", world().ReadFile("tools"));
}

// Rename.

TEST_P(PlatformContract, MoveFileRenamesAFile) {
  world().MakeFile("a.bz2", "archive");
  EXPECT_TRUE(platform().MoveFile("a.bz2", "a.bz2.installed"));
  EXPECT_FALSE(world().Exists("a.bz2"));
  EXPECT_EQ("archive", world().ReadFile("a.bz2.installed"));
}

TEST_P(PlatformContract, MoveFileNeverReplacesAnExistingName) {
  world().MakeFile("a.bz2", "archive");
  world().MakeFile("a.bz2.installed", "older");
  world().MakeDirectory("b.bz2.installed");
  world().MakeFile("b.bz2", "other");
  EXPECT_FALSE(platform().MoveFile("a.bz2", "a.bz2.installed"));
  EXPECT_FALSE(platform().MoveFile("b.bz2", "b.bz2.installed")) << "a directory in the way";
  EXPECT_EQ("archive", world().ReadFile("a.bz2"));
  EXPECT_EQ("older", world().ReadFile("a.bz2.installed"));
  EXPECT_EQ("other", world().ReadFile("b.bz2"));
  EXPECT_TRUE(world().IsDirectory("b.bz2.installed"));
}

TEST_P(PlatformContract, MoveFileOfAMissingSourceFails) {
  EXPECT_FALSE(platform().MoveFile("missing.bz2", "missing.bz2.installed"));
  EXPECT_FALSE(world().Exists("missing.bz2.installed"));
}

TEST_P(PlatformContract, MoveFileRenamesADirectoryWithItsContents) {
  world().MakeDirectory("old");
  world().MakeFile("old\\inside", "x");
  EXPECT_TRUE(platform().MoveFile("old", "new"));
  EXPECT_EQ("x", world().ReadFile("new\\inside"));
  EXPECT_FALSE(world().Exists("old"));
}

TEST_P(PlatformContract, MoveFileTakesAFileJustWritten) {
  ASSERT_TRUE(WriteOutput(platform(), "fresh", "new bytes"));
  EXPECT_TRUE(platform().MoveFile("fresh", "renamed"));
  EXPECT_EQ("new bytes", world().ReadFile("renamed"));
}

// Directory search.

TEST_P(PlatformContract, SearchMatchesWithoutCaseInUpperCasedNameOrder) {
  for (const char* name :
       {"b.bz2", "A.BZ2", "c.Bz2", "base.bz2.installed", "readme.txt", "_x.bz2"}) {
    world().MakeFile(name, "x");
  }
  world().MakeDirectory("old.bz2");
  // "_" (0x5F) sorts after the upper-case letters, before the lower-case ones.
  EXPECT_EQ((std::vector<std::string>{"A.BZ2", "b.bz2", "c.Bz2", "old.bz2", "_x.bz2"}),
            Search(platform(), world().Root() + "*.bz2"));
}

TEST_P(PlatformContract, SearchFindingNothingGivesNoSearch) {
  world().MakeFile("readme.txt", "x");
  EXPECT_TRUE(Search(platform(), world().Root() + "*.bz2").empty());
  EXPECT_TRUE(Search(platform(), world().Root() + "missing\\*.bz2").empty());
}

// Whole-file replacement.

TEST_P(PlatformContract, PutBytesInPlaceWritesANewFileAndNothingElse) {
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace("setenv.bat", "line\r\n", IfExists::kReplace));
  EXPECT_EQ("line\r\n", world().ReadFile("setenv.bat"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "setenv.bat"}),
            Search(platform(), world().Root() + "*"))
      << "no temporary file is left beside it";
}

TEST_P(PlatformContract, PutBytesInPlaceReplacesAnEarlierFileWholeUnlessTold) {
  world().MakeFile("setenv.bat", "a much longer earlier script\r\n");
  EXPECT_EQ(PlaceResult::kFailed,
            platform().PutBytesInPlace("setenv.bat", "new\r\n", IfExists::kFail));
  EXPECT_EQ("a much longer earlier script\r\n", world().ReadFile("setenv.bat"));
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace("setenv.bat", "new\r\n", IfExists::kReplace));
  EXPECT_EQ("new\r\n", world().ReadFile("setenv.bat"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "setenv.bat"}),
            Search(platform(), world().Root() + "*"));
}

// A user's files under the names a run writes beside its targets are never
// renamed, removed or changed, whatever they are: the run writes beside
// them under names of its own.
TEST_P(PlatformContract, AUsersFilesUnderOurNamesAreNeverTouched) {
  world().MakeFile("setenv.~pd", "a user's");
  world().MakeFile("setenv.~po", "a user's too");
  world().MakeFile("setenv.bat", "old\r\n");
  world().MakeDirectory("tar.~pd");
  world().MakeFile("tar.~po", "read-only and a user's");
  world().MakeReadOnly("tar.~po");
  world().MakeFile("report.~pd", "a user's");
  world().MakeFile("source.exe", "the tool");
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace("setenv.bat", "new\r\n", IfExists::kReplace));
  ASSERT_EQ(PlaceResult::kPlaced, platform().CopyFile("source.exe", "tar.exe", IfExists::kFail));
  ASSERT_EQ(PlaceResult::kPlaced, platform().CopyFile("source.exe", "tar.exe", IfExists::kReplace));
  EXPECT_EQ("new\r\n", world().ReadFile("setenv.bat"));
  EXPECT_EQ("the tool", world().ReadFile("tar.exe"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "report.~pd", "setenv.bat", "setenv.~pd",
                                      "setenv.~po", "source.exe", "tar.exe", "tar.~pd", "tar.~po"}),
            Search(platform(), world().Root() + "*"));
  EXPECT_EQ("a user's", world().ReadFile("setenv.~pd"));
  EXPECT_EQ("a user's too", world().ReadFile("setenv.~po"));
  EXPECT_EQ("read-only and a user's", world().ReadFile("tar.~po"));
  EXPECT_TRUE(world().IsDirectory("tar.~pd"));
}

// The working directory's full path without its last separator.
std::string RecordDir(PlatformWorld& world) {
  const std::string root = world.Root();
  return root.substr(0, root.size() - 1);
}

// A killed run's record says what stood at each name it made, the last line
// about a name holding. The next run's record tidies a file there only when
// it holds that: a temporary goes; an old file set aside goes back to its
// name or, where a new one has the name, goes. Everything else stays: a
// user's file made at a name the run had long left, and whatever a last
// line, cut short, names.
TEST_P(PlatformContract, ARecordTidiesWhatAKilledRunLeftAndNothingElse) {
  const std::string root = world().Root();
  // The size and FNV-1a 64 digest of "foobar", the algorithm's published
  // test vector.
  const std::string foobar = "0000000000000006 85944171f73967e8";
  const struct {
    const char* left;
    const char* name;
    std::vector<std::string> states;  // after the name: target and state
    const char* contents;
    bool ours;
  } cases[] = {
      {"about to be made, made empty", "setenv.~pd", {"\t\tnew"}, "", true},
      {"about to be made, a user's made later", "setenv.~p1", {"\t\tnew"}, "a user's", false},
      {"being filled", "tar.~pd", {"\t\tmade"}, "half a t", true},
      {"whole, not yet renamed", "tar.~p1", {"\t\t" + foobar}, "foobar", true},
      {"whole and renamed, a user's made later", "bzip2.~pd", {"\t\t" + foobar}, "a user's", false},
      {"removed, a user's made later", "bzip2.~p1", {"\t\tgone"}, "", false},
      {"used again by a later run, being filled",
       "setenv.~p2",
       {"\t\t" + foobar, "\t\tnew", "\t\tmade"},
       "half",
       true},
      {"used again, renamed again", "setenv.~p3", {"\t\tmade", "\t\t" + foobar}, "a user's", false},
      {"set aside whole, nothing took the name",
       "tar.~po",
       {"\t" + root + "tar.exe\t" + foobar},
       "foobar",
       true},
      {"set aside whole, the new file took the name",
       "bzip2.~po",
       {"\t" + root + "bzip2.exe\t" + foobar},
       "foobar",
       true},
      {"set aside and put back, a user's made later",
       "setenv.~po",
       {"\t" + root + "setenv.bat\t" + foobar},
       "a user's",
       false},
      {"a line of an older form", "tar.~p2", {""}, "a user's", false},
      {"not one of the names beside a target", "report.~pd", {"\t\tmade"}, "a user's", false},
  };
  std::string record = "pendrake record\r\n";
  for (const auto& c : cases) {
    for (const std::string& state : c.states) record += root + c.name + state + "\r\n";
    world().MakeFile(c.name, c.contents);
  }
  world().MakeFile("bzip2.exe", "the new bzip2");
  world().MakeFile("cygwinb19.~pd", "a user's too");
  world().MakeFile("pendrake.~pr", record + root + "cygwinb19.~pd\t\tmade");
  RunRecord run(platform());
  ASSERT_TRUE(run.Begin(RecordDir(world()), {root + "setenv.bat", root + "tar.exe",
                                             root + "bzip2.exe", root + "cygwinb19.dll"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(!c.ours, world().Exists(c.name));
    if (!c.ours) {
      EXPECT_EQ(c.contents, world().ReadFile(c.name));
    }
  }
  EXPECT_EQ("foobar", world().ReadFile("tar.exe")) << "the old file is back at its name";
  EXPECT_EQ("the new bzip2", world().ReadFile("bzip2.exe"));
  EXPECT_FALSE(world().Exists("setenv.bat"));
  EXPECT_EQ("a user's too", world().ReadFile("cygwinb19.~pd"));
  // A run that makes files records them, and its end leaves nothing.
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace(root + "setenv.bat", "new\r\n", IfExists::kReplace));
  run.End();
  EXPECT_FALSE(world().Exists("pendrake.~pr"));
  EXPECT_EQ("new\r\n", world().ReadFile("setenv.bat"));
}

// A killed run may have been given the install directory in another case
// ("C:\tools", then "C:\TOOLS"). Where the system compares names without
// regard to case, its record names the same temporary, which goes; where
// it does not, the record names another file, and the one here stays.
TEST_P(PlatformContract, ARecordInAnotherCaseNamesOurFilesWhereTheSystemIgnoresCase) {
  const std::string root = world().Root();
  world().MakeFile("setenv.~pd", "half a scr");
  std::string line = root + "setenv.~pd";
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  world().MakeFile("pendrake.~pr", "pendrake record\r\n" + line + "\t\tmade\r\n");
  // Whether the system takes the name in another case for the same file,
  // as the world's own file calls find it.
  const bool ignores_case = world().Exists("SETENV.~PD");
  RunRecord record(platform());
  ASSERT_TRUE(record.Begin(RecordDir(world()), {root + "setenv.bat"}));
  EXPECT_EQ(!ignores_case, world().Exists("setenv.~pd"));
  record.End();
  EXPECT_FALSE(world().Exists("pendrake.~pr")) << "a record that names nothing of ours left goes";
}

// A file of the record's name that is no record of ours is the user's: the
// run cannot keep its record, and says so before it changes anything.
TEST_P(PlatformContract, AUsersFileAtTheRecordsNameIsLeftAlone) {
  world().MakeFile("pendrake.~pr", "a user's notes\r\nC:\\important.txt\r\n");
  world().MakeFile("important.txt", "keep");
  EXPECT_FALSE(RunRecord(platform()).Begin(RecordDir(world()), {world().Root() + "setenv.bat"}));
  EXPECT_EQ("a user's notes\r\nC:\\important.txt\r\n", world().ReadFile("pendrake.~pr"));
  EXPECT_EQ("keep", world().ReadFile("important.txt"));
}

// A record anyone could have written: each line below names a file that
// is not one of the names beside the run's targets (setenv.bat and
// tar.exe in the working directory), or no plain file. None is touched, and
// the run's own placing goes on as ever.
TEST_P(PlatformContract, APlantedRecordTouchesNothingButOurOwnNames) {
  const std::string root = world().Root();
  world().MakeDirectory("sub");
  const struct {
    const char* attack;
    std::string line;
  } cases[] = {
      {"a document by its full path", root + "doc.txt"},
      {"a path through ..", root + "sub\\..\\setenv.~pd"},
      {"a bare name, as the distribution's", "extra.bz2"},
      {"one of our names in another directory", root + "sub\\setenv.~pd"},
      {"our temporary's name, read-only", root + "tar.~pd"},
      {"our aside name, a directory", root + "tar.~po\t" + root + "tar.exe"},
      {"a document set aside from another file", root + "doc.txt\t" + root + "win.ini"},
      {"our aside name with another file's name", root + "setenv.~po\t" + root + "doc.txt"},
  };
  std::string record = "pendrake record\r\n";
  for (const auto& c : cases) record += c.line + "\r\n";
  world().MakeFile("pendrake.~pr", record);
  world().MakeFile("doc.txt", "a letter");
  world().MakeFile("extra.bz2", "an archive");
  world().MakeFile("sub\\setenv.~pd", "a user's");
  world().MakeFile("setenv.~pd", "a user's, not recorded by that name");
  world().MakeFile("tar.~pd", "a user's, read-only");
  world().MakeReadOnly("tar.~pd");
  world().MakeDirectory("tar.~po");
  world().MakeFile("setenv.~po", "a user's too");
  RunRecord run_record(platform());
  ASSERT_TRUE(run_record.Begin(RecordDir(world()), {root + "setenv.bat", root + "tar.exe"}));
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace(root + "setenv.bat", "new", IfExists::kReplace));
  run_record.End();
  for (const auto& c : cases) SCOPED_TRACE(c.attack);
  EXPECT_EQ("a letter", world().ReadFile("doc.txt"));
  EXPECT_FALSE(world().Exists("win.ini"));
  EXPECT_EQ("an archive", world().ReadFile("extra.bz2"));
  EXPECT_EQ("a user's", world().ReadFile("sub\\setenv.~pd"));
  EXPECT_EQ("a user's, not recorded by that name", world().ReadFile("setenv.~pd"));
  EXPECT_EQ("a user's, read-only", world().ReadFile("tar.~pd"));
  EXPECT_TRUE(world().IsDirectory("tar.~po"));
  EXPECT_EQ("a user's too", world().ReadFile("setenv.~po"));
  EXPECT_EQ("new", world().ReadFile("setenv.bat"));
  EXPECT_FALSE(world().Exists("pendrake.~pr"));
}

// Nothing but the names beside the run's targets is ever recorded: a file
// put in place elsewhere is not made while a record is kept.
TEST_P(PlatformContract, ARecordTakesOnlyTheNamesBesideItsTargets) {
  const std::string root = world().Root();
  RunRecord record(platform());
  ASSERT_TRUE(record.Begin(RecordDir(world()), {root + "setenv.bat"}));
  EXPECT_EQ(PlaceResult::kFailed,
            platform().PutBytesInPlace(root + "other.txt", "x", IfExists::kReplace));
  EXPECT_FALSE(world().Exists("other.txt"));
  record.End();
}

// A record far larger than a run writes is not ours: it is left as it is,
// and the run cannot keep its record, as for any file of that name.
TEST_P(PlatformContract, ARecordLargerThanAnyRunWritesIsNotOurs) {
  const std::string root = world().Root();
  world().MakeFile("setenv.~pd", "a user's");
  const std::string large =
      "pendrake record\r\n" + root + "setenv.~pd\r\n" + std::string(1 << 20, 'x') + "\r\n";
  world().MakeFile("pendrake.~pr", large);
  EXPECT_FALSE(RunRecord(platform()).Begin(RecordDir(world()), {root + "setenv.bat"}));
  EXPECT_EQ(large, world().ReadFile("pendrake.~pr"));
  EXPECT_EQ("a user's", world().ReadFile("setenv.~pd"));
}

// Whether two paths name one directory, however spelled.
TEST_P(PlatformContract, SameDirectoryComparesDirectoriesNotSpellings) {
  const std::string root = world().Root();
  world().MakeDirectory("sub");
  world().MakeDirectory("other");
  world().MakeFile("file.txt", "");
  EXPECT_TRUE(platform().SameDirectory(".", root));
  EXPECT_TRUE(platform().SameDirectory(".", RecordDir(world())));
  EXPECT_TRUE(platform().SameDirectory(root + "sub\\..", root));
  EXPECT_TRUE(platform().SameDirectory(root + "sub\\", root + "sub"));
  EXPECT_FALSE(platform().SameDirectory(root + "sub", root + "other"));
  EXPECT_FALSE(platform().SameDirectory(".", root + "sub"));
  EXPECT_FALSE(platform().SameDirectory(root + "file.txt", root + "file.txt"));
  EXPECT_FALSE(platform().SameDirectory(root + "missing", root + "missing"));
}

TEST_P(PlatformContract, PutBytesInPlaceNeedsItsDirectory) {
  EXPECT_EQ(PlaceResult::kFailed,
            platform().PutBytesInPlace("missing\\setenv.bat", "x", IfExists::kReplace));
  EXPECT_FALSE(world().Exists("missing"));
}

TEST_P(PlatformContract, PutBytesInPlaceKeepsAReadOnlyFile) {
  world().MakeFile("setenv.bat", "kept");
  world().MakeReadOnly("setenv.bat");
  EXPECT_EQ(PlaceResult::kKeptReadOnly,
            platform().PutBytesInPlace("setenv.bat", "new", IfExists::kReplace));
  EXPECT_EQ("kept", world().ReadFile("setenv.bat"));
}

TEST_P(PlatformContract, PutBytesInPlaceLeavesADirectoryAlone) {
  world().MakeDirectory("setenv.bat");
  EXPECT_EQ(PlaceResult::kFailed,
            platform().PutBytesInPlace("setenv.bat", "new", IfExists::kReplace));
  EXPECT_TRUE(world().IsDirectory("setenv.bat"));
}

// A new file is made only where nothing stands, whatever stands there: a
// file, a read-only one, a directory or a link, even one to nothing.
TEST_P(PlatformContract, ANewFileIsMadeOnlyWhereNothingStands) {
  ASSERT_TRUE(platform().WriteNewFile("copy.reg", "REGEDIT4\r\n"));
  EXPECT_EQ("REGEDIT4\r\n", world().ReadFile("copy.reg"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "copy.reg"}),
            Search(platform(), world().Root() + "*"))
      << "nothing is left beside it";
  EXPECT_FALSE(platform().WriteNewFile("copy.reg", "another"));
  EXPECT_EQ("REGEDIT4\r\n", world().ReadFile("copy.reg"));
  world().MakeFile("read-only.reg", "mine");
  world().MakeReadOnly("read-only.reg");
  EXPECT_FALSE(platform().WriteNewFile("read-only.reg", "another"));
  EXPECT_EQ("mine", world().ReadFile("read-only.reg"));
  world().MakeDirectory("dir.reg");
  EXPECT_FALSE(platform().WriteNewFile("dir.reg", "another"));
  EXPECT_TRUE(world().IsDirectory("dir.reg"));
  if (world().MakeLink("dangling.reg", "nowhere.reg")) {
    EXPECT_FALSE(platform().WriteNewFile("dangling.reg", "another"));
    EXPECT_FALSE(world().Exists("nowhere.reg")) << "written through a link";
  }
  EXPECT_FALSE(platform().WriteNewFile("missing\\copy.reg", "x"));
}

// A link at the name (possibly planted by an archive) is replaced itself;
// the file it points to, anywhere, is never written.
TEST_P(PlatformContract, PutBytesInPlaceNeverWritesThroughALink) {
  world().MakeFile("elsewhere.txt", "not yours");
  if (!world().MakeLink("setenv.bat", "elsewhere.txt")) {
    GTEST_SKIP() << "no file links here";
  }
  ASSERT_EQ(PlaceResult::kPlaced,
            platform().PutBytesInPlace("setenv.bat", "new", IfExists::kReplace));
  EXPECT_EQ("new", world().ReadFile("setenv.bat"));
  EXPECT_EQ("not yours", world().ReadFile("elsewhere.txt"));
}

// Removing what an old version of an archive brought.

TEST_P(PlatformContract, RemoveFileTakesAFileReadOnlyOrNotAndNothingElse) {
  world().MakeFile("old.exe", "old");
  world().MakeFile("kept.exe", "kept");
  world().MakeFile("locked.exe", "locked");
  world().MakeReadOnly("locked.exe");
  world().MakeDirectory("bin");
  EXPECT_TRUE(platform().RemoveFile("old.exe"));
  EXPECT_TRUE(platform().RemoveFile("locked.exe"));
  EXPECT_TRUE(platform().RemoveFile("missing.exe")) << "the name is free";
  EXPECT_FALSE(platform().RemoveFile("bin"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "bin", "kept.exe"}),
            Search(platform(), world().Root() + "*"));
}

// Where the system keeps a running program's file (Windows), it stays
// whole; where it can (POSIX), its name goes.
TEST_P(PlatformContract, RemoveFileOfAFileHeldByAProgramTakesItWholeOrNotAtAll) {
  world().MakeFile("ls.exe", "running");
  world().HoldOpen("ls.exe");
  const bool removed = platform().RemoveFile("ls.exe");
  EXPECT_EQ(removed ? std::nullopt : std::optional<std::string>("running"),
            world().ReadFile("ls.exe"));
}

// Another run holds the run lock: a try answers at once, and a wait ends
// once its bound is up, so that a hung run never hangs every later one.
TEST_P(PlatformContract, TakeRunLockWaitsForAnotherRunAtMostItsBound) {
  world().HoldRunLock();
  EXPECT_EQ(RunLock::kBusy, platform().TakeRunLock(0));
  EXPECT_EQ(RunLock::kBusy, platform().TakeRunLock(150));
}

TEST_P(PlatformContract, AppendSharedComposesFromWhatTheFileHolds) {
  std::vector<std::string> seen;
  const auto append = [&](const std::optional<std::string>& text) {
    return platform().AppendShared("runs.log", 0, [&](const std::string& head, bool at_line_start) {
      seen.push_back(head + (at_line_start ? "|start" : "|within"));
      return text;
    });
  };
  EXPECT_EQ(SharedAppend::kAppended, append("first\r\n"));
  EXPECT_EQ(SharedAppend::kAppended, append("second"));
  EXPECT_EQ(SharedAppend::kRefused, append(std::nullopt));
  EXPECT_EQ((std::vector<std::string>{"|start", "first\r\n|start", "first\r\nsecond|within"}),
            seen);
  EXPECT_EQ("first\r\nsecond", world().ReadFile("runs.log"));
  // Only the first bytes are read.
  world().MakeFile("long.log", std::string(kSharedHeadBytes, 'a') + "b\n");
  EXPECT_EQ(
      SharedAppend::kAppended,
      platform().AppendShared("long.log", 0, [&](const std::string& head, bool at_line_start) {
        EXPECT_EQ(std::string(kSharedHeadBytes, 'a'), head);
        EXPECT_TRUE(at_line_start);
        return std::optional<std::string>("c");
      }));
  EXPECT_EQ(std::string(kSharedHeadBytes, 'a') + "b\nc", world().ReadFile("long.log"));
}

TEST_P(PlatformContract, AppendSharedLeavesWhatItCannotAppendTo) {
  world().MakeDirectory("dir.log");
  bool composed = false;
  const ComposeAppend compose = [&](const std::string&, bool) {
    composed = true;
    return std::optional<std::string>("line\r\n");
  };
  EXPECT_NE(SharedAppend::kAppended, platform().AppendShared("dir.log", 0, compose));
  EXPECT_TRUE(world().IsDirectory("dir.log"));
  EXPECT_NE(SharedAppend::kAppended, platform().AppendShared("missing\\runs.log", 0, compose));
  EXPECT_FALSE(world().Exists("missing"));
  EXPECT_FALSE(composed);
}

// Another machine's append holds the lock: this one waits its bound, then
// gives up without reading or writing a byte.
TEST_P(PlatformContract, AppendSharedWaitsForAnotherAppendAtMostItsBound) {
  world().MakeFile("runs.log", "kept\r\n");
  world().HoldAppendLock("runs.log");
  bool composed = false;
  EXPECT_EQ(SharedAppend::kBusy,
            platform().AppendShared("runs.log", 120, [&](const std::string&, bool) {
              composed = true;
              return std::optional<std::string>("line\r\n");
            }));
  EXPECT_FALSE(composed);
  EXPECT_EQ("kept\r\n", world().ReadFile("runs.log"));
}

TEST_P(PlatformContract, RemoveEmptyDirectoryTakesOnlyAnEmptyDirectory) {
  world().MakeDirectory("empty");
  world().MakeDirectory("full");
  world().MakeFile("full\\ls.exe", "user's");
  world().MakeFile("file", "a file");
  world().MakeDirectory("kept");
  const bool linked = world().MakeLink("link", "kept");
  EXPECT_TRUE(platform().RemoveEmptyDirectory("empty"));
  EXPECT_FALSE(world().Exists("empty"));
  EXPECT_FALSE(platform().RemoveEmptyDirectory("full"));
  EXPECT_EQ("user's", world().ReadFile("full\\ls.exe"));
  EXPECT_FALSE(platform().RemoveEmptyDirectory("file"));
  EXPECT_EQ("a file", world().ReadFile("file"));
  EXPECT_FALSE(platform().RemoveEmptyDirectory("missing"));
  if (linked) {
    EXPECT_FALSE(platform().RemoveEmptyDirectory("link")) << "a link to a directory";
    EXPECT_TRUE(world().Exists("link"));
  }
  EXPECT_TRUE(world().IsDirectory("kept"));
}

// Nothing is taken away through a link: a link (a junction on Windows) is
// told from what it names, and a path through one is not plain.
TEST_P(PlatformContract, APathThroughALinkIsNotPlain) {
  world().MakeDirectory("tools");
  world().MakeDirectory("tools\\bin");
  world().MakeFile("tools\\bin\\ls.exe", "ls");
  world().MakeDirectory("elsewhere");
  world().MakeFile("elsewhere\\ls.exe", "someone's");
  const std::string root = world().Root();
  EXPECT_TRUE(platform().PlainBelow(root + "tools", root + "tools\\bin\\ls.exe"));
  EXPECT_FALSE(platform().PlainBelow(root + "tools", root + "other\\bin\\ls.exe"));
  if (!world().MakeLink("tools\\old", "elsewhere")) GTEST_SKIP() << "no links here";
  EXPECT_FALSE(platform().PlainBelow(root + "tools", root + "tools\\old\\ls.exe"));
  EXPECT_FALSE(platform().PlainBelow(root + "tools", root + "tools\\old"));
}

// What tells one version of a file from another.

TEST_P(PlatformContract, AFileStampIsItsSizeAndAnUnmovingWriteTime) {
  world().MakeFile("base.bz2", "12345");
  world().SetWriteTime("base.bz2", k20010203040506);
  const std::optional<FileStamp> stamp = platform().EntryStamp("base.bz2");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(5u, stamp->size);
  EXPECT_EQ(stamp, platform().EntryStamp("base.bz2"));
  // Written again later, with the same size: a later time.
  world().MakeFile("base.bz2", "54321");
  world().SetWriteTime("base.bz2", {2001, 2, 3, 4, 5, 10});
  const std::optional<FileStamp> later = platform().EntryStamp("base.bz2");
  ASSERT_TRUE(later);
  EXPECT_EQ(5u, later->size);
  // In 100-nanosecond steps, as Windows counts them: four seconds later.
  EXPECT_EQ(40000000u, later->written - stamp->written);
  // Another size with the same time.
  world().MakeFile("base.bz2", "123456");
  world().SetWriteTime("base.bz2", {2001, 2, 3, 4, 5, 10});
  EXPECT_EQ(6u, platform().EntryStamp("base.bz2")->size);
}

TEST_P(PlatformContract, ADirectoryOrNothingHasNoFileStamp) {
  world().MakeDirectory("old.bz2");
  EXPECT_EQ(std::nullopt, platform().EntryStamp("old.bz2"));
  EXPECT_EQ(std::nullopt, platform().EntryStamp("missing.bz2"));
}

// The stamp and the date come from the file's directory entry, never from
// opening it: a file that a running program holds (a loaded DLL) has both.
TEST_P(PlatformContract, AFileHeldByAProgramHasItsStampAndDate) {
  world().MakeDirectory("bin");
  world().MakeFile("bin\\cygwinb19.dll", "1234");
  world().SetWriteTime("bin\\cygwinb19.dll", k20010203040506);
  world().HoldOpen("bin\\cygwinb19.dll");
  const std::optional<FileStamp> stamp = platform().EntryStamp("bin\\cygwinb19.dll");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(4u, stamp->size);
  EXPECT_EQ(kDos20010203040506, platform().EntryDate("bin\\cygwinb19.dll"));
}

TEST_P(PlatformContract, ASmallFileIsReadWholeUpToItsLimit) {
  world().MakeFile("note.txt", "line\r\n");
  EXPECT_EQ("line\r\n", platform().ReadSmallFile("note.txt", 6));
  EXPECT_EQ(std::nullopt, platform().ReadSmallFile("note.txt", 5));
  world().MakeFile("empty.txt", "");
  EXPECT_EQ("", platform().ReadSmallFile("empty.txt", 0));
  world().MakeDirectory("dir.txt");
  EXPECT_EQ(std::nullopt, platform().ReadSmallFile("dir.txt", 100));
  EXPECT_EQ(std::nullopt, platform().ReadSmallFile("missing.txt", 100));
  // A path as the installer spells it, "\" between its components.
  world().MakeFile("dir.txt\\note.txt", "in a directory");
  EXPECT_EQ("in a directory", platform().ReadSmallFile("dir.txt\\note.txt", 100));
  EXPECT_EQ(std::nullopt, platform().ReadSmallFile("dir.txt\\note.txt", 13));
}

// File dates.

TEST_P(PlatformContract, FileDatesAreLocalDosDateTimes) {
  world().MakeFile("tar.exe", "x");
  world().SetWriteTime("tar.exe", k20010203040506);
  EXPECT_EQ(kDos20010203040506, platform().OpenedFileDate("tar.exe"));
  EXPECT_EQ(kDos20010203040506, platform().EntryDate("tar.exe"));
}

TEST_P(PlatformContract, FileDatesGoInTwoSecondSteps) {
  world().MakeFile("tar.exe", "x");
  world().SetWriteTime("tar.exe", {2001, 2, 3, 4, 5, 7});
  EXPECT_EQ(kDos20010203040506, platform().OpenedFileDate("tar.exe"));
  EXPECT_EQ(kDos20010203040506, platform().EntryDate("tar.exe"));
}

TEST_P(PlatformContract, ADateBefore1980CannotBeHeld) {
  world().MakeFile("tar.exe", "x");
  world().SetWriteTime("tar.exe", {1975, 6, 1, 12, 0, 0});
  EXPECT_EQ(std::nullopt, platform().OpenedFileDate("tar.exe"));
  EXPECT_EQ(std::nullopt, platform().EntryDate("tar.exe"));
  // The entry is there all the same: its stamp holds any time.
  const std::optional<FileStamp> stamp = platform().EntryStamp("tar.exe");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(1u, stamp->size);
}

TEST_P(PlatformContract, ADirectoryOrNothingHasNoFileDate) {
  world().MakeDirectory("bin");
  EXPECT_EQ(std::nullopt, platform().OpenedFileDate("bin"));
  EXPECT_EQ(std::nullopt, platform().EntryDate("bin"));
  EXPECT_EQ(std::nullopt, platform().OpenedFileDate("missing"));
  EXPECT_EQ(std::nullopt, platform().EntryDate("missing"));
}

// Copies.

TEST_P(PlatformContract, CopyCarriesContentsAndDate) {
  world().MakeFile("tar.exe", "the tool");
  world().SetWriteTime("tar.exe", k20010203040506);
  world().MakeDirectory("bin");
  EXPECT_EQ(platform().CopyFile("tar.exe", "bin\\tar.exe", IfExists::kFail), PlaceResult::kPlaced);
  EXPECT_EQ("the tool", world().ReadFile("bin\\tar.exe"));
  EXPECT_EQ(kDos20010203040506, platform().OpenedFileDate("bin\\tar.exe"));
}

TEST_P(PlatformContract, CopyFailIfExistsKeepsTheDestination) {
  world().MakeFile("tar.exe", "new");
  world().MakeFile("copy.exe", "old");
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kFail), PlaceResult::kFailed);
  EXPECT_EQ("old", world().ReadFile("copy.exe"));
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kReplace), PlaceResult::kPlaced);
  EXPECT_EQ("new", world().ReadFile("copy.exe"));
}

TEST_P(PlatformContract, CopyOfAMissingSourceOrIntoAMissingDirectoryFails) {
  world().MakeFile("tar.exe", "x");
  EXPECT_EQ(platform().CopyFile("missing.exe", "copy.exe", IfExists::kReplace),
            PlaceResult::kFailed);
  EXPECT_FALSE(world().Exists("copy.exe"));
  EXPECT_EQ(platform().CopyFile("tar.exe", "missing\\tar.exe", IfExists::kReplace),
            PlaceResult::kFailed);
  EXPECT_FALSE(world().Exists("missing"));
}

TEST_P(PlatformContract, CopyLeavesADirectoryInTheWay) {
  world().MakeFile("tar.exe", "x");
  world().MakeDirectory("copy.exe");
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kFail), PlaceResult::kFailed);
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kReplace), PlaceResult::kFailed);
  EXPECT_TRUE(world().IsDirectory("copy.exe"));
}

TEST_P(PlatformContract, CopyReplacingLeavesNothingBeside) {
  world().MakeFile("tar.exe", "new");
  world().MakeFile("copy.exe", "old");
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kReplace), PlaceResult::kPlaced);
  EXPECT_EQ((std::vector<std::string>{".", "..", "copy.exe", "tar.exe"}),
            Search(platform(), world().Root() + "*"));
}

// A copy from a read-only medium (a CD-ROM) must not stop the next run from
// replacing it.
TEST_P(PlatformContract, ACopyIsNeverReadOnly) {
  world().MakeFile("tar.exe", "from the CD");
  world().MakeReadOnly("tar.exe");
  world().MakeDirectory("bin");
  ASSERT_EQ(platform().CopyFile("tar.exe", "bin\\tar.exe", IfExists::kFail), PlaceResult::kPlaced);
  EXPECT_EQ((std::vector<std::string>{".", "..", "tar.exe"}),
            Search(platform(), world().Root() + "bin\\*"));
  world().MakeFile("newer.exe", "newer");
  EXPECT_EQ(platform().CopyFile("newer.exe", "bin\\tar.exe", IfExists::kReplace),
            PlaceResult::kPlaced);
  EXPECT_EQ("newer", world().ReadFile("bin\\tar.exe"));
}

// A copy that a running program holds: where the system cannot replace it
// (Windows), it answers kInUse and the old copy stays whole; where it can
// (POSIX), the new copy takes the name. Either way nothing is left beside.
TEST_P(PlatformContract, ACopyHeldByAProgramIsInUseOrReplaced) {
  world().MakeFile("tar.exe", "new");
  world().MakeFile("copy.exe", "old");
  world().HoldOpen("copy.exe");
  const PlaceResult copied = platform().CopyFile("tar.exe", "copy.exe", IfExists::kReplace);
  ASSERT_NE(PlaceResult::kFailed, copied);
  EXPECT_EQ(copied == PlaceResult::kInUse ? "old" : "new", world().ReadFile("copy.exe"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "copy.exe", "tar.exe"}),
            Search(platform(), world().Root() + "*"));
}

TEST_P(PlatformContract, CopyDoesNotReplaceAReadOnlyFile) {
  world().MakeFile("tar.exe", "new");
  world().MakeFile("copy.exe", "kept");
  world().MakeReadOnly("copy.exe");
  EXPECT_EQ(platform().CopyFile("tar.exe", "copy.exe", IfExists::kReplace),
            PlaceResult::kKeptReadOnly);
  EXPECT_EQ("kept", world().ReadFile("copy.exe"));
}

// Registry.

const char kTestKey[] = "Software\\pendrake-contract";

class RegistryCleaner {
 public:
  explicit RegistryCleaner(PlatformWorld& world) : world_(world) { world_.CleanRegistry(kTestKey); }
  ~RegistryCleaner() { world_.CleanRegistry(kTestKey); }
  RegistryCleaner(const RegistryCleaner&) = delete;
  RegistryCleaner& operator=(const RegistryCleaner&) = delete;

 private:
  PlatformWorld& world_;
};

TEST_P(PlatformContract, RegistryValuesReadBackWithTheirTypes) {
  RegistryCleaner cleaner(world());
  const std::string key = std::string(kTestKey) + "\\b15.0\\mounts\\04";
  {
    std::unique_ptr<Registry> registry = platform().OpenRegistry();
    EXPECT_FALSE(registry->WriteString("early", "no key yet"));
    ASSERT_TRUE(registry->CreateKey(key)) << "with every missing key above it";
    EXPECT_TRUE(registry->WriteInteger("fbinary", 0x01020304));
    EXPECT_TRUE(registry->WriteString("native", "C:\\My Tools\\"));
    EXPECT_TRUE(registry->WriteString("empty", ""));
  }
  EXPECT_EQ((RegistryValue{"fbinary", kRegDword, std::string("\x04\x03\x02\x01", 4)}),
            world().ReadValue(key, "fbinary"));
  EXPECT_EQ((RegistryValue{"native", kRegString, "C:\\My Tools\\"}),
            world().ReadValue(key, "native"));
  EXPECT_EQ((RegistryValue{"empty", kRegString, ""}), world().ReadValue(key, "empty"));
  EXPECT_EQ(std::nullopt, world().ReadValue(key, "early"));
}

TEST_P(PlatformContract, RegistryDeleteTreeTakesEveryLevelAndLeavesTheParent) {
  RegistryCleaner cleaner(world());
  const std::string top = std::string(kTestKey) + "\\tree";
  {
    std::unique_ptr<Registry> registry = platform().OpenRegistry();
    std::string path = top;
    for (int level = 0; level < 12; ++level) {
      for (const char* sibling : {"\\a", "\\b"}) {
        ASSERT_TRUE(registry->CreateKey(path + sibling));
        EXPECT_TRUE(registry->WriteInteger("n", static_cast<std::uint32_t>(level)));
      }
      path += "\\b";
    }
    ASSERT_TRUE(registry->CreateKey(std::string(kTestKey) + "\\kept"));
    EXPECT_TRUE(registry->DeleteTree(top));
    EXPECT_FALSE(registry->DeleteTree(top)) << "nothing left to delete";
  }
  EXPECT_FALSE(world().KeyExists(top));
  EXPECT_TRUE(world().KeyExists(std::string(kTestKey) + "\\kept"));
}

TEST_P(PlatformContract, ARefusedKeyIsNotCreatedAndLeavesNoCurrentKey) {
  RegistryCleaner cleaner(world());
  const std::string refused = std::string(kTestKey) + "\\refused";
  world().RefuseKeysBelow(refused);
  {
    std::unique_ptr<Registry> registry = platform().OpenRegistry();
    EXPECT_FALSE(registry->CreateKey(refused + "\\b15.0\\mounts"));
    EXPECT_FALSE(registry->WriteString("native", "C:\\"));
  }
  EXPECT_FALSE(world().KeyExists(refused + "\\b15.0"));
}

std::vector<RegistryValue> SortedByName(std::vector<RegistryValue> values) {
  std::sort(values.begin(), values.end(),
            [](const RegistryValue& a, const RegistryValue& b) { return a.name < b.name; });
  return values;
}

// What the registry holds reads back as it is stored: each value with its
// type and bytes, whoever set it, and the keys right below a key.
TEST_P(PlatformContract, RegistryListsAKeysValuesAndSubkeysAsStored) {
  RegistryCleaner cleaner(world());
  const std::string key = std::string(kTestKey) + "\\read";
  // Longer than a first guess at a buffer, in name and in data.
  const std::string long_name(200, 'n');
  std::string long_data;
  for (int i = 0; i < 5000; ++i) long_data += static_cast<char>(i * 7);
  const std::vector<RegistryValue> values = {
      {"", kRegString, "the default"},
      {"text", kRegString, "C:\\My \"Tools\"\\"},
      {"empty", kRegString, ""},
      {"number", kRegDword, std::string("\x78\x56\x34\x12", 4)},
      {"bytes", kRegBinary, std::string("\x00\xff\x0d\x0a", 4)},
      {"expand", 2, std::string("%PATH%\0", 7)},
      {"multi", 7, std::string("a\0b\0\0", 5)},
      {long_name, kRegBinary, long_data},
  };
  for (const RegistryValue& value : values) world().SetValue(key, value);
  for (const char* below : {"\\b", "\\A", "\\c\\deep"}) {
    world().SetValue(key + below, {"v", kRegString, "x"});
  }

  std::unique_ptr<Registry> registry = platform().OpenRegistry();
  std::vector<RegistryValue> read;
  ASSERT_EQ(KeyRead::kRead, registry->ListValues(key, &read));
  EXPECT_EQ(SortedByName(values), SortedByName(read));
  std::vector<std::string> names;
  ASSERT_EQ(KeyRead::kRead, registry->ListSubkeys(key, &names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), names);
  ASSERT_EQ(KeyRead::kRead, registry->ListSubkeys(key + "\\c\\deep", &names));
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(KeyRead::kRead, registry->ListValues(key + "\\C", &read)) << "without regard to case";
  EXPECT_EQ((std::vector<RegistryValue>{}), read);
}

TEST_P(PlatformContract, RegistryReadsOfAMissingKeySayItIsMissing) {
  RegistryCleaner cleaner(world());
  world().SetValue(kTestKey, {"v", kRegString, "x"});
  std::unique_ptr<Registry> registry = platform().OpenRegistry();
  std::vector<std::string> names = {"left as it was"};
  std::vector<RegistryValue> values;
  const std::string missing = std::string(kTestKey) + "\\missing";
  EXPECT_EQ(KeyRead::kMissing, registry->ListSubkeys(missing, &names));
  EXPECT_EQ(KeyRead::kMissing, registry->ListValues(missing, &values));
  EXPECT_EQ(KeyRead::kMissing, registry->ListValues(missing + "\\below", &values));
  EXPECT_EQ((std::vector<std::string>{"left as it was"}), names);
  EXPECT_TRUE(values.empty());
}

// What is kept of a registry is named after its owner and kept in its
// directory for copies: every registry object of a run names the same
// ones, and that directory is there.
TEST_P(PlatformContract, EveryRegistryObjectNamesOneOwnerAndOnePlaceForCopies) {
  const std::vector<std::string> owner = platform().OpenRegistry()->Owner();
  const std::string dir = platform().OpenRegistry()->CopiesDir();
  EXPECT_EQ(owner, platform().OpenRegistry()->Owner());
  EXPECT_EQ(dir, platform().OpenRegistry()->CopiesDir());
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(EntryKind::kDirectory, platform().KindOf(dir));
}

// Reading another key leaves the current key current: the values set after
// it land where they belong.
TEST_P(PlatformContract, RegistryReadsLeaveTheCurrentKey) {
  RegistryCleaner cleaner(world());
  const std::string current = std::string(kTestKey) + "\\current";
  world().SetValue(std::string(kTestKey) + "\\other", {"v", kRegString, "x"});
  {
    std::unique_ptr<Registry> registry = platform().OpenRegistry();
    ASSERT_TRUE(registry->CreateKey(current));
    std::vector<RegistryValue> values;
    std::vector<std::string> names;
    EXPECT_EQ(KeyRead::kRead, registry->ListValues(std::string(kTestKey) + "\\other", &values));
    EXPECT_EQ(KeyRead::kRead, registry->ListSubkeys(kTestKey, &names));
    EXPECT_TRUE(registry->WriteString("native", "C:\\"));
  }
  EXPECT_EQ((RegistryValue{"native", kRegString, "C:\\"}), world().ReadValue(current, "native"));
  EXPECT_EQ(std::nullopt, world().ReadValue(std::string(kTestKey) + "\\other", "native"));
}

// Processes.

TEST_P(PlatformContract, AMissingProgramDoesNotStart) {
  EXPECT_FALSE(platform().RunAndWait("tar.exe", "tar 0").started);
}

TEST_P(PlatformContract, AProgramStartsOnlyFromTheCurrentDirectory) {
  world().MakeDirectory("sub");
  world().PlaceProbe("sub\\tar.exe");
  EXPECT_FALSE(platform().RunAndWait("tar.exe", "tar 0").started);
}

TEST_P(PlatformContract, RunAndWaitGivesTheExitStatus) {
  world().PlaceProbe("tar.exe");
  for (std::uint32_t status : {0u, 1u, 7u, 200u}) {
    const ProcessResult result = platform().RunAndWait("tar.exe", "tar " + std::to_string(status));
    EXPECT_TRUE(result.started);
    EXPECT_EQ(status, result.exit_status);
  }
}

// Each string quoted as the tool's command line quotes it reaches the child
// as exactly one argument, split by the child's own C runtime.
TEST_P(PlatformContract, AwkwardArgumentsArriveWhole) {
  const std::vector<std::string> awkward = {
      "plain",
      "two words",
      "tab\there",
      "say \"hi\"",
      "back\\slash",
      "trailing\\",
      "end\\\"",
      "\\\\\"\\\\",
      "",
      "-leading-dash",
      "--directory=//C/Program Files/x y",
      "caf\xE9 \xC4\xD6",
      "a\\\\ b",
      "\"",
  };
  world().PlaceProbe("tar.exe");
  std::string command_line = "tar";
  std::string expected;
  for (const std::string& argument : awkward) {
    command_line += " " + (NeedsQuotes(argument) ? QuoteArgument(argument) : argument);
    expected += argument + "\n";
  }
  ASSERT_TRUE(platform().RunAndWait("tar.exe", command_line).started);
  const std::string got = world().ReadFile("probe-args.txt").value_or("(no probe-args.txt)");
  EXPECT_EQ(expected, got);
  std::size_t lines = 0;
  for (char c : got) lines += c == '\n';
  EXPECT_EQ(awkward.size(), lines) << "the argument count";
}

// The archive tool's own command line: the name inside the "-xf" cluster and
// a directory with blanks.
TEST_P(PlatformContract, TheToolCommandLineArrivesAsThreeArguments) {
  world().PlaceProbe("tar.exe");
  const std::string archive = "my \"odd\" tools\\.bz2";
  ASSERT_TRUE(
      platform().RunAndWait("tar.exe", ToolCommandLine("//C/Program Files/x y", archive)).started);
  EXPECT_EQ("-xf" + archive + "\n--use-compress-program=bzip2\n--directory=//C/Program Files/x y\n",
            world().ReadFile("probe-args.txt"));
}

}  // namespace
}  // namespace pendrake
