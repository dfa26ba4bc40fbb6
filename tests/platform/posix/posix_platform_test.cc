// What only the POSIX backend does: rebuild a Windows-style command line
// from argv, and end a console line at a terminal's Enter; and the record of
// what a run makes, over the backend's files where they refuse it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/command_line.h"
#include "platform/file_placement.h"
#include "platform/posix/posix_io.h"
#include "platform/system_platform.h"
#include "support/temp_dir.h"

namespace pendrake {
namespace {

// Gives the bytes "new" to a file being made.
void New(const std::function<void(std::string_view)>& write) { write("new"); }
// The FNV-1a 64 digest of "new", worked out from the algorithm's published
// definition (whose own test vectors, "a" and "foobar", it reproduces).
const char kNewDigest[] = "2138d5192571b731";

// Puts the bytes "new" in `target`'s place, as a run writes setenv.bat.
PlaceResult PlaceNew(FilePrimitives& files, PlacementRecord& record, const std::string& target) {
  return PutInPlace(files, record, target, IfExists::kReplace,
                    [&](const std::string& name, const std::function<bool()>& made) {
                      return files.WriteNewFrom(name, New, "", made);
                    });
}

std::vector<std::string> ArgumentsSeenFor(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  auto platform = MakeSystemPlatform(static_cast<int>(argv.size()), pointers.data());
  return SplitArguments(platform->CommandLine());
}

TEST(PosixPlatformTest, CommandLineSplitsBackToTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/opt/pendrake"},
      {"/opt/My Tools"},
      {"a", "b"},
      {"tab\tand\nnewline"},
      {"\xe9t\xe9 \xff"},
      {std::string(400, 'x')},
      {"-rf", "--directory=/"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::vector<std::string> argv = {"/dist/install.exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(arguments, ArgumentsSeenFor(argv));
  }
}

TEST(PosixPlatformTest, QuotesAreDroppedAndAnEmptyArgumentCountsAsNone) {
  EXPECT_EQ(std::vector<std::string>{"ab c"},
            ArgumentsSeenFor({"/dist/my dir/install.exe", "a\"b c\""}));
  EXPECT_EQ(std::vector<std::string>{}, ArgumentsSeenFor({"install.exe", ""}));
  EXPECT_EQ(std::vector<std::string>{"x"}, ArgumentsSeenFor({"install.exe", "", "x"}));
}

// Reads a console line from standard input holding `input`; returns what
// the read left unread.
std::string LeftAfterReading(const std::string& input) {
  int fds[2];
  EXPECT_EQ(0, pipe(fds));
  EXPECT_EQ(static_cast<ssize_t>(input.size()), write(fds[1], input.data(), input.size()));
  close(fds[1]);
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  char program[] = "install.exe";
  char* argv[] = {program, nullptr};
  MakeSystemPlatform(1, argv)->ReadConsoleLine();
  std::string left;
  char buffer[64];
  ssize_t got;
  while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
    left.append(buffer, static_cast<std::size_t>(got));
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  return left;
}

TEST(PosixPlatformTest, ReadConsoleLineEndsAtCrLfCtrlZOrTheEnd) {
  EXPECT_EQ("rest", LeftAfterReading("\nrest"));
  EXPECT_EQ("rest", LeftAfterReading("typed\nrest"));
  EXPECT_EQ("rest", LeftAfterReading("typed\r\nrest"));
  EXPECT_EQ("\nrest", LeftAfterReading("a\r\n\nrest"));
  EXPECT_EQ("rest", LeftAfterReading("stop\x1arest"));
  EXPECT_EQ("", LeftAfterReading("no end"));
}

// A directory reached through a symbolic link, or through "..", is the
// directory itself; the link's own directory is another.
TEST(PosixPlatformTest, SameDirectoryFollowsLinks) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  const std::unique_ptr<Platform> platform = MakeSystemPlatform(0, nullptr);
  const std::string real = (dir.path() / "real").string();
  const std::string link = (dir.path() / "link").string();
  EXPECT_TRUE(platform->SameDirectory(link, real));
  EXPECT_TRUE(platform->SameDirectory(link + "/", real + "/../real"));
  EXPECT_FALSE(platform->SameDirectory(link + "/..", real));
}

// Files of ours that another program holds, as a virus scanner holds a new
// file: the new one cannot take its name, and cannot be removed either.
class HeldTemporaries : public PosixFiles {
 public:
  RenameResult Rename(const std::string&, const std::string&, IfExists) override {
    return RenameResult::kFailed;
  }
  bool Remove(const std::string& path) override {
    return path.find("~pd") == std::string::npos && PosixFiles::Remove(path);
  }
};

// A temporary that could not be removed stays in the record, which stays,
// so the next run still knows it for one of ours and tidies it.
TEST(PlacementRecordTest, ARecordStaysWhileAFileItNamesIsLeft) {
  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  HeldTemporaries held;
  PlacementRecord record(held);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  EXPECT_EQ(PlaceResult::kFailed, PlaceNew(held, record, target));
  record.End();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  ASSERT_TRUE(std::filesystem::exists(record_file));

  PosixFiles files;
  PlacementRecord next(files);
  ASSERT_TRUE(next.Begin(record_file, {target}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  next.End();
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

// The record itself cannot be removed (a file system that refuses it).
class KeptRecord : public PosixFiles {
 public:
  bool Remove(const std::string& path) override {
    return path.find("~pr") == std::string::npos && PosixFiles::Remove(path);
  }
};

// A record that stays is read as it was written, however many runs follow:
// a line a killed run cut short is ended so that it never reads as a line
// of ours (the file at the name it was writing, made later by a user,
// stays), and each run's lines follow, saying what stood at its temporary.
TEST(PlacementRecordTest, ARecordThatStaysIsReadAsItWasWritten) {
  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  const std::string aside = (dir.path() / "setenv.~po").string();
  const std::string temp = (dir.path() / "setenv.~pd").string();
  {
    std::ofstream cut(record_file, std::ios::binary);
    cut << "pendrake record\r\n" << aside << "\t" << target << "\t0000000000000006 8594";
  }
  { std::ofstream(aside, std::ios::binary) << "foobar"; }
  KeptRecord files;
  for (int run = 0; run < 3; ++run) {
    PlacementRecord record(files);
    ASSERT_TRUE(record.Begin(record_file, {target}));
    ASSERT_EQ(PlaceResult::kPlaced, PlaceNew(files, record, target));
    record.End();
  }
  // "new": 3 bytes, FNV-1a 64 as its published definition computes it.
  const std::string run_lines = temp + "\t\tnew\r\n" + temp + "\t\tmade\r\n" + temp +
                                "\t\t0000000000000003 " + kNewDigest + "\r\n";
  EXPECT_EQ("pendrake record\r\n" + aside + "\t" + target +
                "\t0000000000000006 8594\tcut short\r\n" + run_lines + run_lines + run_lines,
            ReadWholeFile(record_file));
  EXPECT_EQ("foobar", ReadWholeFile(aside));
  EXPECT_EQ("new", ReadWholeFile(target));
}

// A record that stays while it holds only the start of its header (a power
// cut as it was made) gets the rest of the header before its lines: the
// next run reads it as a record of ours, and tidies what it names.
TEST(PlacementRecordTest, ARecordCutInItsHeaderIsCompletedBeforeItsLines) {
  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  { std::ofstream(record_file, std::ios::binary) << "pendrake rec"; }
  HeldTemporaries held;
  PlacementRecord record(held);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  EXPECT_EQ(PlaceResult::kFailed, PlaceNew(held, record, target));
  record.End();
  EXPECT_EQ(0u, ReadWholeFile(record_file).rfind("pendrake record\r\n", 0));
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  PosixFiles files;
  PlacementRecord next(files);
  ASSERT_TRUE(next.Begin(record_file, {target}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  next.End();
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

// An old file set aside goes back to its name, or goes where a new file has
// the name; where a directory stands there, it stays, and so does the
// record that names it.
TEST(PlacementRecordTest, AnOldFileSetAsideStaysWhereNoFileHasItsName) {
  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  const std::string aside = (dir.path() / "setenv.~po").string();
  std::filesystem::create_directory(target);
  { std::ofstream(aside, std::ios::binary) << "new"; }
  {
    std::ofstream(record_file, std::ios::binary)
        << "pendrake record\r\n"
        << aside << "\t" << target << "\t0000000000000003 " << kNewDigest << "\r\n";
  }
  PosixFiles files;
  PlacementRecord record(files);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  record.End();
  EXPECT_EQ("new", ReadWholeFile(aside));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_TRUE(std::filesystem::exists(record_file));
}

// A disk that fills while the record's first line is written: half of it
// reaches the record, and the write fails.
class FirstAppendCut : public PosixFiles {
 public:
  bool AppendDurably(const std::string& path, const std::string& text) override {
    if (cut_) return PosixFiles::AppendDurably(path, text);
    cut_ = true;
    PosixFiles::AppendDurably(path, text.substr(0, text.size() / 2));
    return false;
  }

 private:
  bool cut_ = false;
};

// An append that fails halfway is read again: the run's next line completes
// the header it cut, or ends the line it cut, so that the next run reads the
// record as one of ours and tidies what it names.
TEST(PlacementRecordTest, AnAppendCutShortIsCompletedByTheNextLine) {
  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  { std::ofstream(target, std::ios::binary) << "old"; }
  FirstAppendCut files;
  PlacementRecord record(files);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  EXPECT_EQ(PlaceResult::kFailed, PlaceNew(files, record, target));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  EXPECT_EQ(PlaceResult::kPlaced, PlaceNew(files, record, target));
  EXPECT_EQ(0u, ReadWholeFile(record_file).rfind("pendrake record\r\n", 0))
      << ReadWholeFile(record_file);
  // A run killed here leaves its record; a user's file made later at the
  // temporary's name, renamed long since, stays.
  { std::ofstream(dir.path() / "setenv.~pd", std::ios::binary) << "a user's"; }
  PosixFiles next_files;
  PlacementRecord next(next_files);
  ASSERT_TRUE(next.Begin(record_file, {target}));
  next.End();
  EXPECT_EQ("a user's", ReadWholeFile(dir.path() / "setenv.~pd"));
  EXPECT_EQ("new", ReadWholeFile(target));
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

}  // namespace
}  // namespace pendrake
