#include "setup/environment_script.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/system_platform.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace pendrake {
namespace {

namespace fs = std::filesystem;

struct ScriptCase {
  const char* install_dir;
  const char* line;
};

TEST(EnvironmentScriptLineTest, PutsTheToolsBinDirectoryInFrontOfPath) {
  const ScriptCase cases[] = {
      {"C:\\TOOLS", "path=C:\\TOOLS\\pendrake\\bin;%path%\r\n"},
      {"C:\\TOOLS\\", "path=C:\\TOOLS\\\\pendrake\\bin;%path%\r\n"},
      {"C:\\Program Files\\pd", "path=C:\\Program Files\\pd\\pendrake\\bin;%path%\r\n"},
      {"C:\\Tools & Utils", "set \"path=C:\\Tools & Utils\\pendrake\\bin;%path%\"\r\n"},
      {"D:\\100%\\x", "set \"path=D:\\100%%\\x\\pendrake\\bin;%path%\"\r\n"},
      {"D:\\a|b<c>d^e", "set \"path=D:\\a|b<c>d^e\\pendrake\\bin;%path%\"\r\n"},
  };
  for (const ScriptCase& c : cases) {
    EXPECT_EQ(c.line, EnvironmentScriptLine(c.install_dir, LeadBytes())) << c.install_dir;
  }
  EXPECT_EQ(35u, EnvironmentScriptLine("C:\\TOOLS", LeadBytes()).size());
}

// On Japanese Windows (code page 932) "\x83\x7C" and "\x83\x5E" are
// letters, not a "|" or a "^" that cmd.exe would act on.
TEST(EnvironmentScriptLineTest, ReadsTheDirectoryByCharacter) {
  const LeadBytes cp932 = FakePlatform::Cp932LeadBytes();
  EXPECT_EQ("path=C:\\\x83\x7C\x83\x5E\\pendrake\\bin;%path%\r\n",
            EnvironmentScriptLine("C:\\\x83\x7C\x83\x5E", cp932));
  EXPECT_EQ("set \"path=C:\\\x83\x7C|\\pendrake\\bin;%path%\"\r\n",
            EnvironmentScriptLine("C:\\\x83\x7C|", cp932));
}

TEST(WriteEnvironmentScriptTest, ADirectoryWithALineBreakGetsNoScript) {
  for (const char* install_dir : {"C:\\a\nrun-this", "C:\\a\r\nrun-this", "C:\\a\r"}) {
    FakePlatform platform;
    EXPECT_FALSE(WriteEnvironmentScript(platform, install_dir, EnvironmentScriptPath(install_dir)));
    EXPECT_TRUE(platform.calls.empty()) << "no file is even created or emptied";
  }
}

struct CodePageCase {
  const char* name;
  const char* install_dir;  // ANSI (1252)
  const char* short_path;   // its 8.3 form; null: none
  const char* script;       // OEM (437); null: no script
};

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.name; }

class ScriptCodePageTest : public testing::TestWithParam<CodePageCase> {};

// cmd.exe reads the script in the console's code page, so the line must
// name the directory in it, or by a short form that needs none.
TEST_P(ScriptCodePageTest, NamesTheDirectoryInTheConsoleCodePage) {
  const CodePageCase& c = GetParam();
  FakePlatform platform;
  platform.AddDirectory(c.install_dir);
  if (c.short_path != nullptr) platform.short_paths[c.install_dir] = c.short_path;
  EXPECT_EQ(c.script != nullptr,
            WriteEnvironmentScript(platform, c.install_dir, EnvironmentScriptPath(c.install_dir)));
  const std::optional<std::string> script =
      platform.FileContents(std::string(c.install_dir) + "\\setenv.bat");
  if (c.script == nullptr) {
    EXPECT_EQ(std::nullopt, script);
  } else {
    EXPECT_EQ(c.script, script);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCodePageTest,
    testing::Values(CodePageCase{"Ascii", "C:\\TOOLS", "C:\\TOOLS",
                                 "path=C:\\TOOLS\\pendrake\\bin;%path%\r\n"},
                    CodePageCase{"LettersWithOemForms",
                                 "C:\\Werkzeuge f\xFCr Stra\xDF"
                                 "e",
                                 nullptr,
                                 "path=C:\\Werkzeuge f\x81r Stra\xE1"
                                 "e\\pendrake\\bin;%path%\r\n"},
                    CodePageCase{"NoOemFormTakesTheShortPath", "C:\\pay \xA4", "C:\\PAY~1",
                                 "path=C:\\PAY~1\\pendrake\\bin;%path%\r\n"},
                    CodePageCase{"NoOemFormNorShortPath", "C:\\pay \xA4", nullptr, nullptr},
                    CodePageCase{"SemicolonTakesTheShortPath", "C:\\a;b", "C:\\A_B~1",
                                 "path=C:\\A_B~1\\pendrake\\bin;%path%\r\n"},
                    CodePageCase{"SemicolonWithoutShortPath", "C:\\a;b", nullptr, nullptr},
                    CodePageCase{"CommandCharactersStayQuoted", "C:\\caf\xE9 & co", nullptr,
                                 "set \"path=C:\\caf\x82 & co\\pendrake\\bin;%path%\"\r\n"}),
    [](const testing::TestParamInfo<CodePageCase>& param) { return param.param.name; });

class EnvironmentScriptTest : public testing::Test {
 protected:
  EnvironmentScriptTest() {
    char program[] = "install.exe";
    char* argv[] = {program, nullptr};
    platform_ = MakeSystemPlatform(1, argv);
  }

  ScopedTempDir dir_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(EnvironmentScriptTest, WritesExactlyTheLineIntoTheInstallDirectory) {
  struct Case {
    const char* install_dir;
    const char* directory;  // the same, as this system names it
    const char* script;
  };
  for (const Case& c : {Case{"tools", "tools", "path=tools\\pendrake\\bin;%path%\r\n"},
                        Case{"tools2\\", "tools2", "path=tools2\\\\pendrake\\bin;%path%\r\n"},
                        Case{"my tools", "my tools", "path=my tools\\pendrake\\bin;%path%\r\n"},
                        Case{"a&b", "a&b", "set \"path=a&b\\pendrake\\bin;%path%\"\r\n"},
                        Case{"50%", "50%", "set \"path=50%%\\pendrake\\bin;%path%\"\r\n"}}) {
    fs::create_directory(c.directory);
    WriteEnvironmentScript(*platform_, c.install_dir, EnvironmentScriptPath(c.install_dir));
    EXPECT_EQ(c.script, ReadWholeFile(fs::path(c.directory) / "setenv.bat")) << c.install_dir;
  }
}

TEST_F(EnvironmentScriptTest, ReplacesAnOlderScriptWhole) {
  fs::create_directory("tools");
  WriteWholeFile("tools/setenv.bat", "@echo off\r\nset a=1\r\nset b=2\r\npath=x;%path%\r\n");
  WriteEnvironmentScript(*platform_, "tools", EnvironmentScriptPath("tools"));
  EXPECT_EQ("path=tools\\pendrake\\bin;%path%\r\n", ReadWholeFile("tools/setenv.bat"));
}

// The result says whether a script is there for the user to run.
TEST(WriteEnvironmentScriptTest, TellsWhetherTheScriptIsThere) {
  FakePlatform platform;
  platform.AddDirectory("C:\\TOOLS");
  EXPECT_TRUE(WriteEnvironmentScript(platform, "C:\\TOOLS", EnvironmentScriptPath("C:\\TOOLS")));
  platform.SetReadOnly("C:\\TOOLS\\setenv.bat");
  EXPECT_TRUE(WriteEnvironmentScript(platform, "C:\\TOOLS", EnvironmentScriptPath("C:\\TOOLS")))
      << "kept read-only on purpose";
  platform.AddDirectory("C:\\FULL");
  platform.Fail(Op::kWriteNew);
  EXPECT_FALSE(WriteEnvironmentScript(platform, "C:\\FULL", EnvironmentScriptPath("C:\\FULL")))
      << "a full disk";
  EXPECT_EQ(std::nullopt, platform.FileContents("C:\\FULL\\setenv.bat"));
}

TEST_F(EnvironmentScriptTest, AMissingDirectoryGetsNothingAndRaisesNothing) {
  EXPECT_FALSE(WriteEnvironmentScript(*platform_, "missing", EnvironmentScriptPath("missing")));
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(EnvironmentScriptTest, ALongPathIsNeverCutToAnotherName) {
  // 261 characters with the file name: one that keeps only the first 259
  // would write setenv.b instead.
  const fs::path long_dir(std::string(250, 'd'));
  fs::create_directory(long_dir);
  const bool written = WriteEnvironmentScript(*platform_, long_dir.string(),
                                              EnvironmentScriptPath(long_dir.string()));
  // Written whole where the system reaches the path (POSIX), otherwise
  // (Windows' MAX_PATH) not at all; no other file of that name, cut short or
  // temporary, is left in the directory.
  std::vector<std::string> listing;
  std::error_code unreachable;
  for (fs::directory_iterator entry(long_dir, unreachable), end; !unreachable && entry != end;
       entry.increment(unreachable)) {
    // Wine lists the working directory for a relative path beyond its
    // limit, whose length varies with the test's own directory: only names
    // this write could make count.
    const std::string name = entry->path().filename().string();
    if (name.rfind("setenv", 0) == 0) listing.push_back(name);
  }
  // Where the system cannot even list the directory, nothing was written.
  EXPECT_EQ(written ? std::vector<std::string>{"setenv.bat"} : std::vector<std::string>{}, listing);
  if (written) {
    EXPECT_EQ("path=" + long_dir.string() + "\\pendrake\\bin;%path%\r\n",
              ReadWholeFile(long_dir / "setenv.bat"));
  }
}

}  // namespace
}  // namespace pendrake
