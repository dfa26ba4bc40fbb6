// The record of what a run makes beside its targets, over each backend's
// own file primitives, where one of them fails as a system makes it fail:
// a file another program holds, a record that cannot be removed, a disk
// that fills halfway through a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/file_placement.h"
#include "platform/system_platform.h"
#include "support/forwarding_files.h"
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

// A fresh directory, the record's name and setenv.bat's there, and the
// system's platform, whose file primitives the tests use.
class PlacementRecordTest : public testing::Test {
 protected:
  static std::unique_ptr<Platform> SystemPlatform() {
    static char name[] = "unit_tests";
    static char* argv[] = {name, nullptr};
    return MakeSystemPlatform(1, argv);
  }

  ScopedTempDir dir;
  const std::string record_file = (dir.path() / "pendrake.~pr").string();
  const std::string target = (dir.path() / "setenv.bat").string();
  const std::unique_ptr<Platform> system = SystemPlatform();
};

// Files of ours that another program holds, as a virus scanner holds a new
// file: the new one cannot take its name, and cannot be removed either.
class HeldTemporaries : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  RenameResult Rename(const std::string&, const std::string&, IfExists) override {
    return RenameResult::kFailed;
  }
  bool Remove(const std::string& path) override {
    return path.find("~pd") == std::string::npos && ForwardingFiles::Remove(path);
  }
};

// A temporary that could not be removed stays in the record, which stays,
// so the next run still knows it for one of ours and tidies it.
TEST_F(PlacementRecordTest, ARecordStaysWhileAFileItNamesIsLeft) {
  HeldTemporaries held(system->Files());
  PlacementRecord record(held);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  EXPECT_EQ(PlaceResult::kFailed, PlaceNew(held, record, target));
  record.End();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  ASSERT_TRUE(std::filesystem::exists(record_file));

  PlacementRecord next(system->Files());
  ASSERT_TRUE(next.Begin(record_file, {target}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  next.End();
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

// The record itself cannot be removed (a file system that refuses it).
class KeptRecord : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  bool Remove(const std::string& path) override {
    return path.find("~pr") == std::string::npos && ForwardingFiles::Remove(path);
  }
};

// A record that stays is read as it was written, however many runs follow:
// a line a killed run cut short is ended so that it never reads as a line
// of ours (the file at the name it was writing, made later by a user,
// stays), and each run's lines follow, saying what stood at its temporary.
TEST_F(PlacementRecordTest, ARecordThatStaysIsReadAsItWasWritten) {
  const std::string aside = (dir.path() / "setenv.~po").string();
  const std::string temp = (dir.path() / "setenv.~pd").string();
  {
    std::ofstream cut(record_file, std::ios::binary);
    cut << "pendrake record\r\n" << aside << "\t" << target << "\t0000000000000006 8594";
  }
  { std::ofstream(aside, std::ios::binary) << "foobar"; }
  KeptRecord files(system->Files());
  for (int run = 0; run < 3; ++run) {
    PlacementRecord record(files);
    ASSERT_TRUE(record.Begin(record_file, {target}));
    ASSERT_EQ(PlaceResult::kPlaced, PlaceNew(files, record, target));
    record.End();
  }
  // "new": 3 bytes, FNV-1a 64 as its published definition computes it.
  const std::string run_lines = temp + "\t\tnew\r\n" + temp + "\t\tmade\r\n" + temp +
                                "\t\t0000000000000003 " + kNewDigest + "\r\n";
  const std::string kept = ReadWholeFile(record_file);
  const std::string cut_line =
      "pendrake record\r\n" + aside + "\t" + target + "\t0000000000000006 8594\tcut short\r\n";
#ifdef PENDRAKE_WIN9X_PERSONALITY
  // Windows 95 sets the old file aside before the new one takes its name,
  // and records that too: the lines of each run hold the new file's.
  EXPECT_EQ(0u, kept.rfind(cut_line, 0)) << kept;
  std::size_t runs = 0;
  for (std::size_t at = kept.find(run_lines); at != std::string::npos;
       at = kept.find(temp + "\t\tnew\r\n", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(3u, runs) << kept;
#else
  EXPECT_EQ(cut_line + run_lines + run_lines + run_lines, kept);
#endif
  EXPECT_EQ("foobar", ReadWholeFile(aside));
  EXPECT_EQ("new", ReadWholeFile(target));
}

// A record that stays while it holds only the start of its header (a power
// cut as it was made) gets the rest of the header before its lines: the
// next run reads it as a record of ours, and tidies what it names.
TEST_F(PlacementRecordTest, ARecordCutInItsHeaderIsCompletedBeforeItsLines) {
  { std::ofstream(record_file, std::ios::binary) << "pendrake rec"; }
  HeldTemporaries held(system->Files());
  PlacementRecord record(held);
  ASSERT_TRUE(record.Begin(record_file, {target}));
  EXPECT_EQ(PlaceResult::kFailed, PlaceNew(held, record, target));
  record.End();
  EXPECT_EQ(0u, ReadWholeFile(record_file).rfind("pendrake record\r\n", 0));
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  PlacementRecord next(system->Files());
  ASSERT_TRUE(next.Begin(record_file, {target}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "setenv.~pd"));
  next.End();
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

// An old file set aside goes back to its name, or goes where a new file has
// the name; where a directory stands there, it stays, and so does the
// record that names it.
TEST_F(PlacementRecordTest, AnOldFileSetAsideStaysWhereNoFileHasItsName) {
  const std::string aside = (dir.path() / "setenv.~po").string();
  std::filesystem::create_directory(target);
  { std::ofstream(aside, std::ios::binary) << "new"; }
  {
    std::ofstream(record_file, std::ios::binary)
        << "pendrake record\r\n"
        << aside << "\t" << target << "\t0000000000000003 " << kNewDigest << "\r\n";
  }
  PlacementRecord record(system->Files());
  ASSERT_TRUE(record.Begin(record_file, {target}));
  record.End();
  EXPECT_EQ("new", ReadWholeFile(aside));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_TRUE(std::filesystem::exists(record_file));
}

// A disk that fills while the record's first line is written: half of it
// reaches the record, and the write fails.
class FirstAppendCut : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  bool AppendDurably(const std::string& path, const std::string& text) override {
    if (cut_) return ForwardingFiles::AppendDurably(path, text);
    cut_ = true;
    ForwardingFiles::AppendDurably(path, text.substr(0, text.size() / 2));
    return false;
  }

 private:
  bool cut_ = false;
};

// An append that fails halfway is read again: the run's next line completes
// the header it cut, or ends the line it cut, so that the next run reads the
// record as one of ours and tidies what it names.
TEST_F(PlacementRecordTest, AnAppendCutShortIsCompletedByTheNextLine) {
  { std::ofstream(target, std::ios::binary) << "old"; }
  FirstAppendCut files(system->Files());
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
  PlacementRecord next(system->Files());
  ASSERT_TRUE(next.Begin(record_file, {target}));
  next.End();
  EXPECT_EQ("a user's", ReadWholeFile(dir.path() / "setenv.~pd"));
  EXPECT_EQ("new", ReadWholeFile(target));
  EXPECT_FALSE(std::filesystem::exists(record_file));
}

}  // namespace
}  // namespace pendrake
