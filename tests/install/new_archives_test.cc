#include "install/new_archives.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace pendrake {
namespace {

void AddAll(FakePlatform& platform, const std::vector<std::string>& names) {
  for (const std::string& name : names) platform.AddFile("C:\\DIST\\" + name);
}

std::vector<std::string> Listed(const NewArchives& found) {
  return std::vector<std::string>(found.List.Names.begin(),
                                  found.List.Names.begin() + found.List.Count);
}

// The archives a run into C:\TOOLS, where nothing is installed yet, finds
// beside C:\DIST\install.exe.
NewArchives Find(FakePlatform& platform) {
  return FindArchives(platform, "C:\\DIST\\",
                      TargetsOf("C:\\TOOLS", "C:\\TOOLS", platform.AnsiLeadBytes()));
}

// The calls of the directory search, in order.
std::vector<std::string> SearchCalls(const FakePlatform& platform) {
  std::vector<std::string> calls;
  for (const Call& call : platform.calls) {
    if (call.op == Op::kFindFirstFile || call.op == Op::kFindNextFile ||
        call.op == Op::kFindClose) {
      calls.push_back(ToString(call));
    }
  }
  return calls;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("part" + std::to_string(10 + i) + ".bz2");
  return names;
}

TEST(FindArchivesTest, NothingFoundGivesAnEmptyListAndNoSearchToClose) {
  FakePlatform platform;
  const NewArchives found = Find(platform);
  EXPECT_EQ(0, found.List.Count);
  EXPECT_FALSE(found.More);
  EXPECT_EQ(std::vector<std::string>{"FindFirstFile C:\\DIST\\*.bz2"}, SearchCalls(platform));
}

TEST(FindArchivesTest, KeepsBareNamesInSearchOrder) {
  FakePlatform platform;
  AddAll(platform, {"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "readme.txt"});
  platform.AddDirectory("C:\\DIST\\old.bz2");
  EXPECT_EQ((std::vector<std::string>{"ALPHA.BZ2", "my tools.bz2", "old.bz2", "zeta.bz2"}),
            Listed(Find(platform)));
  EXPECT_EQ("FindClose", SearchCalls(platform).back());
}

// The list keeps whatever order the volume's search gives: a FAT volume
// lists entries as they were made, unsorted.
TEST(FindArchivesTest, KeepsAnUnsortedSearchOrderAsItIs) {
  FakePlatform platform;
  platform.search_in_making_order = true;
  AddAll(platform, {"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "beta.bz2"});
  EXPECT_EQ((std::vector<std::string>{"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "beta.bz2"}),
            Listed(Find(platform)));
}

// Eleven a run; one entry more tells whether more remain for the next run,
// and no entry is asked for after it.
TEST(FindArchivesTest, TakesElevenAndSaysWhetherMoreRemain) {
  for (int shipped : {11, 12, 14}) {
    FakePlatform platform;
    AddAll(platform, Numbered(shipped));
    const NewArchives found = Find(platform);
    EXPECT_EQ(11, found.List.Count) << shipped;
    EXPECT_EQ(Numbered(11), Listed(found)) << shipped;
    EXPECT_EQ(shipped > 11, found.More) << shipped;
    // One start, ten more entries, one more asked for, the close.
    EXPECT_EQ(11, platform.CallCount(Op::kFindNextFile)) << shipped;
    EXPECT_EQ("FindClose", SearchCalls(platform).back()) << shipped;
  }
}

TEST(FindArchivesTest, DropsEntriesMatchedOnlyThroughTheirShortAlias) {
  FakePlatform platform;
  platform.short_name_aliases = true;
  std::vector<std::string> found = {"a.bz2x", "b.bz2", "notes.bz2~", "C.Bz2"};
  for (const std::string& name : Numbered(11)) found.push_back(name);
  AddAll(platform, found);
  std::vector<std::string> expected = {"b.bz2", "C.Bz2"};
  for (const std::string& name : Numbered(9)) expected.push_back(name);
  EXPECT_EQ(expected, Listed(Find(platform)));
}

TEST(FindArchivesTest, AFailingSearchKeepsWhatWasFound) {
  FakePlatform platform;
  AddAll(platform, {"a.bz2", "b.bz2"});
  platform.Fail(Op::kFindNextFile);
  EXPECT_EQ(std::vector<std::string>{"a.bz2"}, Listed(Find(platform)));
  EXPECT_EQ("FindClose", SearchCalls(platform).back());
}

}  // namespace
}  // namespace pendrake
