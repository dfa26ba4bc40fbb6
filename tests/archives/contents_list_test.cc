#include "archives/contents_list.h"

#include <gtest/gtest.h>

#include <string>

namespace pendrake {
namespace {

const std::string kDigest = "ddbb3e25327d9a149de9a970c5471718e1a410fca7ca7b6bc950b9dd52a0ae6f";

// A list as the release kit writes one: two archives, comments, a blank in
// a name.
std::string KitList() {
  return "; pendrake Release 4: what each archive holds, as the release kit made it.\r\n"
         "; archive SIZE SHA-256 NAME, then for each member: f SIZE or d -,\r\n"
         "; its last-write time (UTC) and its path.\r\n"
         "archive 253 " +
         kDigest +
         " base.bz2\r\n"
         "d - 2001-02-03 04:05:06 pendrake/\r\n"
         "d - 2000-02-29 00:00:00 pendrake/bin/\r\n"
         "f 35 2107-12-31 23:59:59 pendrake/bin/hello\r\n"
         "archive 0 " +
         kDigest +
         " My Tools.BZ2\r\n"
         "f 0 1980-01-01 00:00:00 pendrake/doc/read me.txt\r\n";
}

TEST(ContentsListTest, ReadsEachArchiveAndMemberAsTheKitWritesThem) {
  const std::optional<std::vector<ListedArchive>> list = ParseContentsList(KitList());
  ASSERT_TRUE(list);
  ASSERT_EQ(2u, list->size());
  const ListedArchive& base = (*list)[0];
  EXPECT_EQ("base.bz2", base.name);
  EXPECT_EQ(253u, base.size);
  EXPECT_EQ(kDigest, base.digest);
  ASSERT_EQ(3u, base.members.size());
  // Times as `date -d "... UTC" +%s` gives them.
  EXPECT_EQ("pendrake", base.members[0].path);
  EXPECT_TRUE(base.members[0].directory);
  EXPECT_EQ(981173106, base.members[0].time);
  EXPECT_EQ("pendrake/bin", base.members[1].path);
  EXPECT_EQ(951782400, base.members[1].time);
  EXPECT_EQ("pendrake/bin/hello", base.members[2].path);
  EXPECT_FALSE(base.members[2].directory);
  EXPECT_EQ(35u, base.members[2].size);
  EXPECT_EQ(4354819199, base.members[2].time);
  const ListedArchive& tools = (*list)[1];
  EXPECT_EQ("My Tools.BZ2", tools.name);
  ASSERT_EQ(1u, tools.members.size());
  EXPECT_EQ("pendrake/doc/read me.txt", tools.members[0].path);
  EXPECT_EQ(315532800, tools.members[0].time);
}

// Whoever can write the distribution can write a list: one that the kit
// would not write names nothing, whole, however little is wrong with it.
TEST(ContentsListTest, AListTheKitWouldNotWriteIsRefusedWhole) {
  const std::string archive = "archive 253 " + kDigest + " base.bz2\r\n";
  const std::string file = "f 35 2001-02-03 04:05:06 ";
  const struct {
    const char* fault;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"comments alone", "; a list\r\n"},
      {"no line end at the end", archive + file + "pendrake/x"},
      {"a line feed alone", archive + file + "pendrake/x\n"},
      {"a carriage return inside", archive + file + "pendrake/\rx\r\n"},
      {"a member before any archive", file + "pendrake/x\r\n" + archive},
      {"an archive twice, in another case", archive + "archive 1 " + kDigest + " BASE.bz2\r\n"},
      {"an upper-case digest", "archive 253 " + std::string(64, 'A') + " base.bz2\r\n"},
      {"a digest cut short", "archive 253 " + kDigest.substr(1) + " base.bz2\r\n"},
      {"no name", "archive 253 " + kDigest + " \r\n"},
      {"not an archive's name", "archive 253 " + kDigest + " base.tar\r\n"},
      {"a path for a name", "archive 253 " + kDigest + " x/base.bz2\r\n"},
      {"a size with a leading zero", "archive 0253 " + kDigest + " base.bz2\r\n"},
      {"a size beyond 64 bits", "archive 18446744073709551616 " + kDigest + " base.bz2\r\n"},
      {"a negative size", archive + "f -1 2001-02-03 04:05:06 pendrake/x\r\n"},
      {"an absolute path", archive + file + "/etc/passwd\r\n"},
      {"a drive", archive + file + "C:pendrake/x\r\n"},
      {"a backslash", archive + file + "pendrake\\..\\x\r\n"},
      {"a .. part", archive + file + "pendrake/../x\r\n"},
      {"a . part", archive + file + "pendrake/./x\r\n"},
      {"an empty part", archive + file + "pendrake//x\r\n"},
      {"outside pendrake", archive + file + "other/x\r\n"},
      {"a device", archive + file + "pendrake/bin/con.txt\r\n"},
      {"a device with blanks", archive + file + "pendrake/LPT1 .log\r\n"},
      {"a part ending in a dot", archive + file + "pendrake/x.\r\n"},
      {"a wildcard", archive + file + "pendrake/x*\r\n"},
      {"a byte outside ASCII", archive + file + "pendrake/caf\xe9\r\n"},
      {"a file that ends like a directory", archive + file + "pendrake/x/\r\n"},
      {"a directory that does not", archive + "d - 2001-02-03 04:05:06 pendrake/x\r\n"},
      {"a directory with a size", archive + "d 0 2001-02-03 04:05:06 pendrake/x/\r\n"},
      {"an unknown kind", archive + "l 1 2001-02-03 04:05:06 pendrake/x\r\n"},
      {"a time before 1980", archive + "f 1 1979-12-31 23:59:59 pendrake/x\r\n"},
      {"a day the calendar lacks", archive + "f 1 2001-02-29 00:00:00 pendrake/x\r\n"},
      {"an hour 24", archive + "f 1 2001-02-03 24:00:00 pendrake/x\r\n"},
      {"a time without seconds", archive + "f 1 2001-02-03 04:05 pendrake/x\r\n"},
      {"two blanks", archive + "f 1  2001-02-03 04:05:06 pendrake/x\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseContentsList(c.text)) << c.fault;
  }
}

}  // namespace
}  // namespace pendrake
