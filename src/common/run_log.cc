/*
 * Builds the one line each run adds to a shared log and appends it: RunLogLine formats the time
 * and columns, and WriteRunLog finds the log through the environment, starts a new file with the
 * header, and says on the console when the line does not go in.
 */
#include "common/run_log.h"

#include <optional>
#include <vector>

#include "common/command_line.h"

namespace pendrake {
namespace {

// `number` in `width` decimal digits, after `separator`.
void AppendNumber(std::string& line, char separator, int number, int width) {
  // Adds the separator, then fills `width` characters from the last one back, one decimal digit
  // each, so month 7 with width 2 becomes "07".
  line += separator;
  const std::size_t end = line.size() + static_cast<std::size_t>(width);
  line.resize(end);
  for (std::size_t at = end; at-- > end - static_cast<std::size_t>(width); number /= 10) {
    line[at] = static_cast<char>('0' + number % 10);
  }
}

// `text` as one column: control characters written as blanks.
void AppendColumn(std::string& line, const std::string& text) {
  line += '\t';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab is below 0x20 too, so no text can add a column break.
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
}

// Why a line was not written, by how the append ended.
const char* const kNotWritten[] = {
    "",
    ": other runs held it for 20 seconds.",
    ": it is not a log this program writes.",
    "",
};

}  // namespace

std::string RunLogLine(const UtcTime& time, const std::string& computer, const std::string& user,
                       const std::string& program, const std::string& InstallDir, int status,
                       const std::string& last_line) {
  std::string line;
  AppendNumber(line, '-', time.year, 4);
  // The year needs no separator before it; this drops the '-' that AppendNumber added.
  line.erase(0, 1);
  AppendNumber(line, '-', time.month, 2);
  AppendNumber(line, '-', time.day, 2);
  AppendNumber(line, ' ', time.hour, 2);
  AppendNumber(line, ':', time.minute, 2);
  AppendNumber(line, ':', time.second, 2);
  for (const std::string* column : {&computer, &user, &program, &InstallDir}) {
    AppendColumn(line, *column);
  }
  line += "\tstatus";
  AppendNumber(line, ' ', status, 1);
  AppendColumn(line, last_line);
  return line;
}

void WriteRunLog(Console& console, Platform& platform, const std::string& program, int status) {
  const std::optional<std::string> log = platform.EnvironmentValue(kRunLogVariable);
  if (!log || log->empty()) return;
  const std::vector<std::string> arguments = SplitArguments(platform.CommandLine());
  // The install directory column holds the command line's argument only when there is exactly one;
  // otherwise it stays empty.
  std::string line =
      RunLogLine(platform.NowUtc(), platform.ComputerName(), platform.UserName(), program,
                 arguments.size() == 1 ? arguments[0] : std::string(), status, console.LastLine());
  line += "\r\n";
  const SharedAppend appended = platform.AppendShared(
      *log, kRunLogWaitMilliseconds,
      [&](const std::string& head, bool at_line_start) -> std::optional<std::string> {
        std::string text;
        // An empty file gets the header line and CR LF before the run's line.
        if (head.empty()) {
          text = kRunLogHeader;
          text += "\r\n";
        } else if (head.compare(0, sizeof kRunLogHeader - 1, kRunLogHeader) != 0 ||
                   head.compare(sizeof kRunLogHeader - 1, 2, "\r\n") != 0) {
          // A file whose first line is not exactly the header and CR LF is left untouched.
          return std::nullopt;
        } else if (!at_line_start) {
          // After a line that a stop cut short, on a line of its own.
          text = "\r\n";
        }
        return text + line;
      });
  if (appended == SharedAppend::kAppended) return;
  // The reason comes from kNotWritten, indexed by the append result's value.
  console.WriteLine("Unable to write this run's line to the log " + *log +
                    kNotWritten[static_cast<int>(appended)]);
  console.Flush();
}

}  // namespace pendrake
