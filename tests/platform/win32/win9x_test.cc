// The Win32 backend on Windows 95, 98 and ME, where MoveFileExA is a stub:
// a file is replaced by setting the old one aside, moving the new one in and
// removing the old one. At every moment one of the two is whole at the name
// or beside it, and after a failure the old one is back at its name.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h maps CopyFile to CopyFileA; the platform's own operation bears
// the plain name.
#undef CopyFile

#include <algorithm>
#include <filesystem>

#include "platform/system_platform.h"
#include "platform/win32/same_directory_spellings.h"
#include "platform/win32/win9x_personality.h"
#include "setup/mount_table.h"
#include "support/temp_dir.h"

namespace pendrake {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The position of the first recorded call that starts with `prefix`;
// Calls().size() when there is none.
std::size_t FirstCall(const std::string& prefix, std::size_t from = 0) {
  const std::vector<std::string>& calls = win9x::Calls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix, 0) == 0) return i;
  }
  return calls.size();
}

class Win9xTest : public testing::Test {
 protected:
  Win9xTest() : platform_(MakeSystemPlatform(0, nullptr)) { win9x::Reset(); }
  ~Win9xTest() override { win9x::Reset(); }

  // Puts `bytes` at `name`, replacing what is there: by PutBytesInPlace
  // (setenv.bat's way) or CopyFile (an install file's).
  bool Replace(bool by_copy, const std::string& name, const std::string& bytes) {
    if (!by_copy)
      return platform_->PutBytesInPlace(name, bytes, IfExists::kReplace) == PlaceResult::kPlaced;
    WriteWholeFile("source.exe", bytes);
    win9x::Reset();  // the source's own writing is not the replacement
    return platform_->CopyFile("source.exe", name, IfExists::kReplace) == PlaceResult::kPlaced;
  }

  ScopedTempDir dir_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(Win9xTest, MoveFileExAIsTheStubOfWindows95) {
  WriteWholeFile("a", "x");
  EXPECT_FALSE(MoveFileExA("a", "b", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  EXPECT_EQ(nullptr, CreateSemaphoreW(nullptr, 0, 1, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}

// The new file is put on disk before it takes the name, and the old one is
// removed only once the new one has it.
TEST_F(Win9xTest, ReplacingFlushesFirstAndRemovesTheOldFileLast) {
  for (const bool by_copy : {false, true}) {
    const std::string name = by_copy ? "tar.exe" : "setenv.bat";
    const std::string temp = by_copy ? "tar.~pd" : "setenv.~pd";
    const std::string aside = by_copy ? "tar.~po" : "setenv.~po";
    WriteWholeFile(name, "old");
    ASSERT_TRUE(Replace(by_copy, name, "new")) << name;
    EXPECT_EQ("new", ReadWholeFile(name));
    const std::size_t flush = FirstCall("FlushFileBuffers");
    const std::size_t set_aside = FirstCall("MoveFileA " + name + " -> " + aside);
    const std::size_t moved_in = FirstCall("MoveFileA " + temp + " -> " + name, set_aside);
    const std::size_t removed = FirstCall("DeleteFileA " + aside, moved_in);
    EXPECT_LT(flush, set_aside) << name;
    EXPECT_LT(set_aside, moved_in) << name;
    EXPECT_LT(moved_in, removed) << name;
    EXPECT_LT(removed, win9x::Calls().size()) << name;
    fs::remove(name);
    fs::remove("source.exe");
    EXPECT_TRUE(Listing().empty()) << "nothing left beside " << name;
  }
}

// A virus scanner or another program holding the new file makes the move
// in fail after the old file was set aside: the old one comes back whole.
// A failing flush or setting-aside changes nothing at all. Each step is
// failed by what it does.
TEST_F(Win9xTest, AFailureAtAnyStepLeavesTheOldFileWholeAtItsName) {
  for (const bool by_copy : {false, true}) {
    const std::string name = by_copy ? "cygwinb19.dll" : "setenv.bat";
    const std::string temp = by_copy ? "cygwinb19.~pd" : "setenv.~pd";
    const std::string aside = by_copy ? "cygwinb19.~po" : "setenv.~po";
    for (const std::string& step :
         {std::string("FlushFileBuffers"), "MoveFileA " + name + " -> " + aside,
          "MoveFileA " + temp + " -> " + name}) {
      WriteWholeFile(name, "old and whole");
      if (by_copy) WriteWholeFile("source.exe", "new");
      win9x::Reset();
      win9x::FailWhere(step, ERROR_SHARING_VIOLATION);
      const bool replaced =
          by_copy
              ? platform_->CopyFile("source.exe", name, IfExists::kReplace) == PlaceResult::kPlaced
              : platform_->PutBytesInPlace(name, "new", IfExists::kReplace) == PlaceResult::kPlaced;
      EXPECT_FALSE(replaced) << step;
      EXPECT_NE(std::find(win9x::Calls().begin(), win9x::Calls().end(), step), win9x::Calls().end())
          << "the step was reached: " << step;
      EXPECT_EQ("old and whole", ReadWholeFile(name)) << step;
      fs::remove(name);
      fs::remove("source.exe");
      EXPECT_TRUE(Listing().empty()) << "left beside " << name << " after " << step << ": "
                                     << testing::PrintToString(Listing());
    }
  }
}

// A run ended between setting the old file aside and removing it: the next
// run's record puts the old file back where nothing took its name, and
// removes it where the new one did, before anything else. A user's file
// under the same names, not in the record, stays.
TEST_F(Win9xTest, AKilledRunsOldFileIsRecoveredFromItsRecord) {
  const std::string dir = fs::current_path().string();
  WriteWholeFile("setenv.~po", "old and whole");
  WriteWholeFile("setenv.~pd", "new and whole");
  WriteWholeFile("tar.~po", "a user's");
  // Sizes and FNV-1a 64 digests worked out from the algorithm's published
  // definition.
  WriteWholeFile("pendrake.~pr",
                 "pendrake record\r\nsetenv.~pd\t\tmade\r\n"
                 "setenv.~po\tsetenv.bat\t000000000000000d cfef229b270f9da0\r\n");
  RunRecord record(*platform_);
  ASSERT_TRUE(record.Begin(dir, {"setenv.bat"}));
  EXPECT_EQ("old and whole", ReadWholeFile("setenv.bat"))
      << "the old file is back at its name before anything else is written";
  ASSERT_EQ(PlaceResult::kPlaced,
            platform_->PutBytesInPlace("setenv.bat", "newer", IfExists::kReplace));
  EXPECT_LT(FirstCall("MoveFileA setenv.~po -> setenv.bat"), FirstCall("FlushFileBuffers"));
  record.End();
  EXPECT_EQ("newer", ReadWholeFile("setenv.bat"));
  EXPECT_EQ((std::vector<std::string>{"setenv.bat", "tar.~po"}), Listing());

  WriteWholeFile("setenv.~po", "older");
  WriteWholeFile(
      "pendrake.~pr",
      "pendrake record\r\nsetenv.~po\tsetenv.bat\t0000000000000005 0072c9a34c1b4441\r\n");
  RunRecord second(*platform_);
  ASSERT_TRUE(second.Begin(dir, {"setenv.bat"}));
  second.End();
  EXPECT_EQ("newer", ReadWholeFile("setenv.bat"));
  EXPECT_EQ((std::vector<std::string>{"setenv.bat", "tar.~po"}), Listing());
}

// Without a handle to a directory, by name.
TEST_F(Win9xTest, SameDirectoryKnowsADirectoryInEverySpellingByName) {
  ExpectSameDirectoryInEverySpelling(*platform_);
}

// NT writes the registry lazily: the mount table is flushed once its last
// value is set, before the next step.
TEST_F(Win9xTest, TheMountTableIsFlushedAfterItsLastValue) {
  ASSERT_TRUE(CreateDirectoryA("tools", nullptr));
  WriteMountTable(*platform_->OpenRegistry(), platform_->FullPath("tools"));
  const std::vector<std::string>& calls = win9x::Calls();
  std::vector<std::string> registry;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(registry),
               [](const std::string& call) { return call.rfind("Reg", 0) == 0; });
  ASSERT_EQ(21u, registry.size());
  EXPECT_EQ("RegSetValueExA unix", registry[19]);
  EXPECT_EQ("RegFlushKey", registry[20]);
  platform_->OpenRegistry()->DeleteTree("Software\\Cygnus Solutions\\CYGWIN.DLL setup");
}

}  // namespace
}  // namespace pendrake
