#include "archives/find_archives.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace pendrake {
namespace {

void AddAll(FakePlatform& platform, const std::vector<std::string>& names) {
  for (const std::string& name : names) platform.AddFile("C:\\DIST\\" + name);
}

std::vector<std::string> Listed(const ArchiveList& list) {
  return std::vector<std::string>(list.Names.begin(), list.Names.begin() + list.Count);
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("part" + std::to_string(10 + i) + ".bz2");
  return names;
}

TEST(FindArchivesTest, NothingFoundGivesAnEmptyListAndNoSearchToClose) {
  FakePlatform platform;
  ArchiveList list;
  FindArchives(platform, "C:\\DIST\\", &list);
  EXPECT_EQ(0, list.Count);
  EXPECT_EQ(std::vector<std::string>{"FindFirstFile C:\\DIST\\*.bz2"}, platform.CallLog());
}

TEST(FindArchivesTest, KeepsBareNamesInSearchOrder) {
  FakePlatform platform;
  AddAll(platform, {"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "readme.txt"});
  platform.AddDirectory("C:\\DIST\\old.bz2");
  ArchiveList list;
  FindArchives(platform, "C:\\DIST\\", &list);
  EXPECT_EQ((std::vector<std::string>{"ALPHA.BZ2", "my tools.bz2", "old.bz2", "zeta.bz2"}),
            Listed(list));
  EXPECT_EQ(Op::kFindClose, platform.calls.back().op);
}

// The list keeps whatever order the volume's search gives: a FAT volume
// lists entries as they were made, unsorted.
TEST(FindArchivesTest, KeepsAnUnsortedSearchOrderAsItIs) {
  FakePlatform platform;
  platform.search_in_making_order = true;
  AddAll(platform, {"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "beta.bz2"});
  ArchiveList list;
  FindArchives(platform, "C:\\DIST\\", &list);
  EXPECT_EQ((std::vector<std::string>{"zeta.bz2", "ALPHA.BZ2", "my tools.bz2", "beta.bz2"}),
            Listed(list));
}

TEST(FindArchivesTest, StopsAtElevenWithoutAskingForMore) {
  for (int found : {11, 14}) {
    FakePlatform platform;
    AddAll(platform, Numbered(found));
    ArchiveList list;
    FindArchives(platform, "C:\\DIST\\", &list);
    EXPECT_EQ(11, list.Count);
    EXPECT_EQ(Numbered(11), Listed(list));
    // One start, ten more entries, the close: never a twelfth entry.
    EXPECT_EQ(10, platform.CallCount(Op::kFindNextFile));
    EXPECT_EQ(12u, platform.calls.size());
  }
}

TEST(FindArchivesTest, DropsEntriesMatchedOnlyThroughTheirShortAlias) {
  FakePlatform platform;
  platform.short_name_aliases = true;
  std::vector<std::string> found = {"a.bz2x", "b.bz2", "notes.bz2~", "C.Bz2"};
  for (const std::string& name : Numbered(11)) found.push_back(name);
  AddAll(platform, found);
  ArchiveList list;
  FindArchives(platform, "C:\\DIST\\", &list);
  std::vector<std::string> expected = {"b.bz2", "C.Bz2"};
  for (const std::string& name : Numbered(9)) expected.push_back(name);
  EXPECT_EQ(expected, Listed(list));
}

TEST(FindArchivesTest, AFailingSearchKeepsWhatWasFound) {
  FakePlatform platform;
  AddAll(platform, {"a.bz2", "b.bz2"});
  platform.Fail(Op::kFindNextFile);
  ArchiveList list;
  FindArchives(platform, "C:\\DIST\\", &list);
  EXPECT_EQ(std::vector<std::string>{"a.bz2"}, Listed(list));
  EXPECT_EQ(Op::kFindClose, platform.calls.back().op);
}

}  // namespace
}  // namespace pendrake
