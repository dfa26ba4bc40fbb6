/*
 * Tests the REGEDIT4 reader and writer and the in-memory RegistryTree they share. Trees built with
 * CreateKey and SetValue are written with Regedit4Text and read back with ParseRegedit4, and the
 * result must equal the tree it came from. The cases pin the exact export layout, byte-exact round
 * trips of awkward texts, and acceptance of forms other tools write. They also cover refusal of
 * text that is no export of the current user's hive, section-order semantics, case-blind key names
 * sorted parents first, and subkey listing.
 */
#include "platform/regedit4.h"

#include <gtest/gtest.h>

#include "support/registry_text.h"

namespace pendrake {
namespace {

// A plain string value (kRegString) named `name` holding `text`.
RegistryValue Text(const std::string& name, const std::string& text) {
  return RegistryValue{name, kRegString, text};
}

TEST(Regedit4Test, WritesTheExportFormat) {
  RegistryTree tree;
  // Creating only the deepest key creates every key above it too, and each of those is written as
  // a section of its own with no values.
  tree.CreateKey("Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\04");
  const std::string key = "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\04";
  // A dword's data is four bytes, lowest first, so "\x0a\0\0\0" comes out as dword:0000000a.
  tree.SetValue(key, RegistryValue{"fsilent", kRegDword, std::string("\x0a\0\0\0", 4)});
  tree.SetValue(key, Text("native", "C:\\My \"Tools\""));
  // An empty value name is the key's default value, written as "@".
  tree.SetValue(key, Text("", "default"));
  EXPECT_EQ(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\04]\r\n"
      "\"fsilent\"=dword:0000000a\r\n"
      "\"native\"=\"C:\\\\My \\\"Tools\\\"\"\r\n"
      "@=\"default\"\r\n"
      "\r\n",
      Regedit4Text(tree));
}

TEST(Regedit4Test, TextsRoundTripByteForByte) {
  // Quotes, backslashes, high bytes, line breaks, a lone carriage return, an embedded NUL (the
  // explicit length 10 keeps it) and a trailing backslash must all come back unchanged.
  const std::string texts[] = {"",           "C:\\TOOLS\\", "\\\\.\\tape1:",
                               "say \"hi\"", "\\\"\\\\\"",  "\xe9t\xe9 \xff\x80",
                               "two\nlines", "cr\rhere",    std::string("nul\0inside", 10),
                               "ends in \\"};
  RegistryTree tree;
  tree.CreateKey("K");
  int n = 0;
  // Each text gets a value name of its own: v0, v1 and so on.
  for (const std::string& text : texts) tree.SetValue("K", Text("v" + std::to_string(n++), text));
  // The value name itself needs the same escaping as the data.
  tree.SetValue("K", Text("name \"with\" \\ quotes", "x"));
  const std::optional<RegistryTree> back = ParseRegedit4(Regedit4Text(tree));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(tree, *back);
}

TEST(Regedit4Test, ReadsWhatWindowsToolsWrite) {
  // The input has bare "\n" line ends, a short "dword:1", a hex list continued by a trailing
  // backslash onto an indented line, typed hex(2) and hex(1) data, a comment line, and a section
  // for the hive's root.
  const std::optional<RegistryTree> tree = ParseRegedit4(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\\B]\n\"n\"=dword:1\n\"bin\"=hex:01,02,\\\n  ff\n"
      "\"exp\"=hex(2):25,00\n; a comment\n\"sz\"=hex(1):61,62,00\n\n[HKEY_CURRENT_USER]\n"
      "@=\"root\"\n");
  ASSERT_TRUE(tree.has_value());
  EXPECT_TRUE(tree->HasKey("A"));
  // Lookup ignores case in key and value names, and "dword:1" widens to the four bytes 01 00 00
  // 00.
  EXPECT_EQ(std::string("\1\0\0\0", 4), ValueIn(*tree, "a\\b", "N")->data);
  EXPECT_EQ("\x01\x02\xff", ValueIn(*tree, "A\\B", "bin")->data);
  EXPECT_EQ(2u, ValueIn(*tree, "A\\B", "exp")->type);
  // The hex(1) bytes 61,62,00 read as "ab", with the final NUL dropped.
  EXPECT_EQ("ab", ValueIn(*tree, "A\\B", "sz")->data);
  // The root key is the empty path, and its default value has the empty name.
  EXPECT_EQ("root", ValueIn(*tree, "", "")->data);
  // What it read, it writes back so that it reads the same again.
  EXPECT_EQ(*tree, *ParseRegedit4(Regedit4Text(*tree)));
}

TEST(Regedit4Test, RefusesWhatIsNotAnExportOfTheUsersHive) {
  // Refused here: empty text, the Version 5.00 header, another hive, a hive name with extra
  // letters, a value before any section, an unterminated string, an unknown escape, a dword longer
  // than eight digits, one-digit hex bytes, text after a value, an empty key component, deleting
  // the root, and values under a deletion.
  const char* bad[] = {
      "",
      "Windows Registry Editor Version 5.00\r\n",
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USERS\\x]\r\n",
      "REGEDIT4\r\n\r\n\"orphan\"=\"value\"\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"unterminated\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"bad \\n escape\"\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:123456789\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:1,2\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"x\" trailing\r\n",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a\\\\b]\r\n",
      "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER]\r\n",
      "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\a]\r\n\"v\"=\"below a deletion\"\r\n",
  };
  // Each must yield no tree at all, not a partial one.
  for (const char* text : bad) EXPECT_FALSE(ParseRegedit4(text).has_value()) << text;
}

// Sections read in order, as Windows imports them: a later section of a key
// sets its values again, "[-key]" deletes it with everything below.
TEST(Regedit4Test, LaterSectionsChangeWhatEarlierOnesSaid) {
  // Trace: a\b gets v=first and w=1, and a\b\c is made. A\B is the same key, so its V replaces v's
  // data while the first spellings "a\b" and "v" stay. [-a\b\c] removes c, x is made and then
  // removed, and deleting a key that never existed is accepted.
  const std::optional<RegistryTree> tree = ParseRegedit4(
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\a\\b]\r\n\"v\"=\"first\"\r\n\"w\"=dword:00000001\r\n\r\n"
      "[HKEY_CURRENT_USER\\a\\b\\c]\r\n\r\n"
      "[HKEY_CURRENT_USER\\A\\B]\r\n\"V\"=\"second\"\r\n\r\n"
      "[-HKEY_CURRENT_USER\\a\\b\\c]\r\n\r\n"
      "[HKEY_CURRENT_USER\\x]\r\n\r\n"
      "[-HKEY_CURRENT_USER\\x]\r\n\r\n"
      "[-HKEY_CURRENT_USER\\never\\there]\r\n\r\n");
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\r\n"
      "[HKEY_CURRENT_USER\\a\\b]\r\n\"v\"=\"second\"\r\n\"w\"=dword:00000001\r\n\r\n",
      Regedit4Text(*tree));
}

// Key names keep their first spelling: "a\Y\deep" reuses "A", which "A\z" made. Sorting is by
// component and ignores case, so "a\Y" comes before "A\z", and the whole "A" subtree comes before
// "a b". A plain string compare would put "a b" first, because a space sorts below "\".
TEST(Regedit4Test, KeysCompareWithoutCaseAndSortParentsFirst) {
  RegistryTree tree;
  tree.CreateKey("b");
  tree.CreateKey("a b");
  tree.CreateKey("A\\z");
  tree.CreateKey("a\\Y\\deep");
  EXPECT_TRUE(tree.HasKey("A"));
  EXPECT_TRUE(tree.HasKey("a\\y"));
  EXPECT_EQ((std::vector<std::string>{"", "A", "a\\Y", "a\\Y\\deep", "A\\z", "a b", "b"}),
            KeyPathsOf(tree));

  // Deleting "a" takes every key below it, and a second delete finds nothing and returns false.
  EXPECT_TRUE(tree.DeleteTree("a"));
  EXPECT_EQ((std::vector<std::string>{"", "a b", "b"}), KeyPathsOf(tree));
  EXPECT_FALSE(tree.DeleteTree("a"));
  // An empty component or a line break in a key name is refused.
  EXPECT_FALSE(tree.CreateKey("bad\\\\path"));
  EXPECT_FALSE(tree.CreateKey("line\nbreak"));
}

// A key's subkeys are the keys right below it, not deeper ones and not the
// keys beside it whose names start alike.
TEST(Regedit4Test, SubkeyNamesAreTheKeysRightBelow) {
  RegistryTree tree;
  // For "A", the keys a\b, a\C and a\b2 are children, while a\b\deep is a grandchild, and "a b"
  // and "ab" only share a prefix. The order b, b2, C shows the sort ignores case.
  for (const char* key : {"a\\b\\deep", "a\\C", "a b\\x", "a\\b2", "ab"}) tree.CreateKey(key);
  EXPECT_EQ((std::vector<std::string>{"b", "b2", "C"}), tree.SubkeyNames("A"));
  EXPECT_EQ((std::vector<std::string>{"deep"}), tree.SubkeyNames("a\\b"));
  // The root's children include "a" and "a b", which exist only because keys below them were
  // created.
  EXPECT_EQ((std::vector<std::string>{"a", "a b", "ab"}), tree.SubkeyNames(""));
  EXPECT_TRUE(tree.SubkeyNames("a\\b\\deep").empty());
  // A missing key lists no subkeys rather than failing.
  EXPECT_TRUE(tree.SubkeyNames("missing").empty());
}

}  // namespace
}  // namespace pendrake
