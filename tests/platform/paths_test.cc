// Paths read by character: in the double-byte code pages of Japanese,
// Chinese and Korean Windows the second byte of a letter may be 0x5C, the
// byte of "\", and must never be taken for a separator.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/temporary_names.h"
#include "support/fake_platform.h"

namespace pendrake {
namespace {

// Code page 932 (Shift-JIS): these letters end in the byte 0x5C.
const char kHyou[] = "\x95\x5C";  // the letter for "table"
const char kSo[] = "\x83\x5C";    // katakana so
const char kNou[] = "\x94\x5C";   // the letter for "ability"

struct PathCase {
  std::string path;
  std::string directory;
  std::string file;
};

TEST(PathsTest, PartsSplitAtTheLastSeparatorCharacter) {
  const LeadBytes cp1252;
  const LeadBytes cp932 = FakePlatform::Cp932LeadBytes();
  const std::string so_dir = std::string("C:\\") + kSo + "\\";
  const PathCase single_byte[] = {{"C:\\DIST\\install.exe", "C:\\DIST\\", "install.exe"},
                                  {"C:install.exe", "C:", "install.exe"},
                                  {"/opt/dist/install.exe", "/opt/dist/", "install.exe"},
                                  {"install.exe", "", "install.exe"},
                                  {"C:\\a/b\\", "C:\\a/b\\", ""}};
  for (const PathCase& c : single_byte) {
    for (const LeadBytes* lead : {&cp1252, &cp932}) {
      EXPECT_EQ(c.directory, DirectoryPart(c.path, *lead)) << c.path;
      EXPECT_EQ(c.file, FileNamePart(c.path, *lead)) << c.path;
    }
  }
  const PathCase double_byte[] = {
      {so_dir + "install.exe", so_dir, "install.exe"},
      {std::string("C:\\") + kHyou, "C:\\", kHyou},
      {std::string("C:\\dist\\") + kNou + kSo, "C:\\dist\\", std::string(kNou) + kSo},
      // A lead byte at the very end has no second byte: it stands alone.
      {"C:\\a\\\x95", "C:\\a\\", "\x95"}};
  for (const PathCase& c : double_byte) {
    EXPECT_EQ(c.directory, DirectoryPart(c.path, cp932)) << c.path;
    EXPECT_EQ(c.file, FileNamePart(c.path, cp932)) << c.path;
  }
  // Read byte by byte, the same path splits inside the letter.
  EXPECT_EQ(std::string("C:\\\x83\\"), DirectoryPart(std::string("C:\\") + kSo + "x", cp1252));
}

TEST(PathsTest, SlashesReplaceOnlySeparators) {
  const LeadBytes cp932 = FakePlatform::Cp932LeadBytes();
  EXPECT_EQ(std::string("C:/") + kHyou + "/" + kSo + "/tools",
            WithSlashes(std::string("C:\\") + kHyou + "\\" + kSo + "\\tools", cp932));
  EXPECT_EQ("C:/a/b/", WithSlashes("C:\\a\\b/", cp932));
  EXPECT_EQ(2u, CharacterCount(std::string(kHyou) + kSo, cp932));
  EXPECT_TRUE(HoldsAnyOf(std::string(kHyou) + "|", "|^", cp932));
  // "\x83\x5E" and "\x83\x7C" are letters whose second bytes are "^" and "|".
  EXPECT_FALSE(HoldsAnyOf("\x83\x5E\x83\x7C", "|^", cp932));
  EXPECT_TRUE(HoldsAnyOf("\x83\x5E\x83\x7C", "|^", LeadBytes()));
}

// A temporary's path is never longer than its target's, so that every target
// that fits MAX_PATH can be written through one.
TEST(TemporaryNamesTest, AreTheTargetsLengthBesideIt) {
  struct Case {
    const char* target;
    const char* temporary;
    const char* aside;
  };
  for (const Case& c :
       {Case{"C:\\TOOLS\\setenv.bat", "C:\\TOOLS\\setenv.~pd", "C:\\TOOLS\\setenv.~po"},
        Case{"bin\\tar.exe", "bin\\tar.~pd", "bin\\tar.~po"},
        Case{"bin\\cygwinb19.dll", "bin\\cygwinb19.~pd", "bin\\cygwinb19.~po"},
        Case{"/home/u/.config/pendrake/HKEY_CURRENT_USER.reg",
             "/home/u/.config/pendrake/HKEY_CURRENT_USER.~pd",
             "/home/u/.config/pendrake/HKEY_CURRENT_USER.~po"}}) {
    EXPECT_EQ(c.temporary, TemporaryNamesFor(c.target).front());
    EXPECT_EQ(c.aside, AsideNamesFor(c.target).front());
  }
  // Names without a three-letter extension of plain letters get the mark
  // added: never the target itself, never a name cut into a letter.
  for (const char* target : {"bin\\tar", "bin\\.bat", "a.~pd", "x.b\x95\x5C", "dir.x\\file"}) {
    EXPECT_EQ(std::string(target) + ".~pd", TemporaryNamesFor(target).front()) << target;
  }
}

}  // namespace
}  // namespace pendrake
