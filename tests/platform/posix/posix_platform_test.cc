// What only the POSIX backend does: rebuild a Windows-style command line
// from argv, and end a console line at a terminal's Enter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/command_line.h"
#include "platform/system_platform.h"
#include "support/temp_dir.h"

namespace pendrake {
namespace {

// Builds a null-terminated argv of pointers into this function's own copy of the strings, as main
// would receive it. It makes the system platform from that argv and splits the command line the
// platform rebuilt. The result holds only what follows the program, because the tests compare it
// with argv minus its first entry.
std::vector<std::string> ArgumentsSeenFor(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // argc counts the strings, not the terminating null pointer.
  auto platform = MakeSystemPlatform(static_cast<int>(argv.size()), pointers.data());
  return SplitArguments(platform->CommandLine());
}

TEST(PosixPlatformTest, CommandLineSplitsBackToTheSameArguments) {
  // Each argument list must come back unchanged. The lists cover none at all, spaces, tab and
  // newline, high bytes, a 400-byte argument and arguments that look like options.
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
  // A quote inside an argument is not kept, so "a\"b c\"" comes back as "ab c". The space in the
  // program's directory does not spill into the arguments.
  EXPECT_EQ(std::vector<std::string>{"ab c"},
            ArgumentsSeenFor({"/dist/my dir/install.exe", "a\"b c\""}));
  // An empty argument vanishes rather than coming back as "", whether it stands alone or comes
  // before another argument.
  EXPECT_EQ(std::vector<std::string>{}, ArgumentsSeenFor({"install.exe", ""}));
  EXPECT_EQ(std::vector<std::string>{"x"}, ArgumentsSeenFor({"install.exe", "", "x"}));
}

// Reads a console line from standard input holding `input`; returns what
// the read left unread.
std::string LeftAfterReading(const std::string& input) {
  // The whole input goes into a pipe, and the write end is closed first, so the read meets end of
  // file after the input instead of blocking.
  int fds[2];
  EXPECT_EQ(0, pipe(fds));
  EXPECT_EQ(static_cast<ssize_t>(input.size()), write(fds[1], input.data(), input.size()));
  close(fds[1]);
  // Standard input is swapped for the pipe just for this read, and the saved descriptor puts it
  // back before returning.
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  char program[] = "install.exe";
  char* argv[] = {program, nullptr};
  // The "rest" expected in each case shows this read takes no more than its own line.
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
  // An empty line uses only its "\n", and "\r\n" counts as one ending. In "a\r\n\nrest" the second
  // "\n" stays for the next read. Ctrl-Z also ends the line, and with no ending at all everything
  // is consumed.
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
  // "link/.." names the directory that holds the link, not "real".
  EXPECT_FALSE(platform->SameDirectory(link + "/..", real));
}

}  // namespace
}  // namespace pendrake
