/*
 * Table-driven tests fix three argument helpers: the exact bytes QuoteArgument produces, which
 * arguments NeedsQuotes says must be quoted, and how SplitChildCommandLine splits a whole command
 * line into argv. Each test walks its own array and streams the input with any failure.
 */
#include "platform/child_arguments.h"

#include <gtest/gtest.h>

namespace pendrake {
namespace {

struct QuoteCase {
  const char* argument;
  const char* quoted;
};

// The bytes of the quoted form. Whether a real C runtime splits them back
// into the argument is the platform contract's case (a real child process);
// here the form itself is held still.
TEST(QuoteArgumentTest, QuotesAndEscapesAsTheCRuntimeReadsThem) {
  // Backslashes double only where a quote follows them. "a", two backslashes, a quote and "b" give
  // five backslashes before the quote, while a backslash before a blank stays single. High bytes
  // pass through unchanged.
  const QuoteCase cases[] = {
      {"", "\"\""},
      {"my tools.bz2", "\"my tools.bz2\""},
      {"a\"b", "\"a\\\"b\""},
      {"\"", "\"\\\"\""},
      {"trailing\\", "\"trailing\\\\\""},
      {"trailing\\\\", "\"trailing\\\\\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"C:\\Program Files\\x\\", "\"C:\\Program Files\\x\\\\\""},
      {"a\\b c", "\"a\\b c\""},
      {"\xe9\xff\x80", "\"\xe9\xff\x80\""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(c.quoted, QuoteArgument(c.argument)) << c.argument;
  }
}

struct NeedsQuotesCase {
  const char* argument;
  bool needs_quotes;
};

TEST(NeedsQuotesTest, OnlyEmptyBlankTabOrQuote) {
  // Slashes, a trailing backslash and shell characters such as ; & | < > call for no quotes.
  const NeedsQuotesCase cases[] = {{"", true},           {"a b", true},       {"a\tb", true},
                                   {"a\"b", true},       {"base.bz2", false}, {"C:\\x\\", false},
                                   {"//C/TOOLS", false}, {"-x;&|<>", false}};
  for (const NeedsQuotesCase& c : cases) {
    EXPECT_EQ(c.needs_quotes, NeedsQuotes(c.argument)) << c.argument;
  }
}

struct ChildSplitCase {
  const char* command_line;
  std::vector<std::string> argv;
};

TEST(SplitChildCommandLineTest, FollowsTheCRuntimeConvention) {
  // An unquoted blank ends an argument even inside the -xf cluster. A doubled quote within quotes
  // yields one quote, and trailing blanks add no argument.
  const ChildSplitCase cases[] = {
      {"tar -xfbase.bz2 --directory=//C/TOOLS", {"tar", "-xfbase.bz2", "--directory=//C/TOOLS"}},
      {"tar -xfmy tools.bz2", {"tar", "-xfmy", "tools.bz2"}},
      {"\"C:\\a b\\tar.exe\" x", {"C:\\a b\\tar.exe", "x"}},
      {"tar a\\\\b \\x", {"tar", "a\\\\b", "\\x"}},
      {"tar \"a\\\"b\"", {"tar", "a\"b"}},
      {"tar \"a\\\\\" b", {"tar", "a\\", "b"}},
      {"tar \"a\"\"b\"", {"tar", "a\"b"}},
      {"tar   \t x  ", {"tar", "x"}},
      {"tar \"\"", {"tar", ""}},
  };
  for (const ChildSplitCase& c : cases) {
    EXPECT_EQ(c.argv, SplitChildCommandLine(c.command_line)) << c.command_line;
  }
}

}  // namespace
}  // namespace pendrake
