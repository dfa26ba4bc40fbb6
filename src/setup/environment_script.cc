#include "setup/environment_script.h"

#include <optional>

namespace pendrake {
namespace {

// cmd.exe acts on these outside double quotes: a directory holding one would
// make the plain line run a command or expand a variable. Of them only "^"
// and "|" can be the second byte of a double-byte character, which cmd.exe
// reads as part of that character.
const char kCommandCharacters[] = "&|<>^%";

// "%" is never the second byte of a double-byte character.
std::string WithPercentDoubled(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

}  // namespace

std::string EnvironmentScriptLine(const std::string& install_dir, const LeadBytes& lead) {
  if (HoldsAnyOf(install_dir, kCommandCharacters, lead)) {
    // Between the quotes of set "name=value" cmd.exe takes every character
    // literally but the doubled %, so the tools bin directory goes in as it
    // is and %path% still expands.
    return "set \"path=" + WithPercentDoubled(install_dir) + "\\pendrake\\bin;%path%\"\r\n";
  }
  return "path=" + install_dir + "\\pendrake\\bin;%path%\r\n";
}

std::string EnvironmentScriptPath(const std::string& install_dir) {
  return install_dir + "\\setenv.bat";
}

std::optional<std::string> EnvironmentScriptText(Platform& platform,
                                                 const std::string& install_dir) {
  const LeadBytes lead = platform.AnsiLeadBytes();
  // A line break would end the one line early and make cmd.exe run the rest
  // of the directory's name as a command: such a directory gets no script.
  if (HoldsAnyOf(install_dir, "\r\n", lead)) return std::nullopt;
  // In the double-byte code pages, the console's code page is the ANSI one:
  // the same lead bytes read both.
  std::optional<std::string> directory = platform.ToOemText(install_dir);
  if (!directory || HoldsAnyOf(*directory, ";", lead)) {
    // The short form names the same directory in plain characters, without
    // a ";"; a script naming any other directory would be worse than none.
    const std::string short_dir = platform.ShortPath(install_dir);
    if (short_dir.empty() || HoldsAnyOf(short_dir, ";", lead)) return std::nullopt;
    directory = platform.ToOemText(short_dir);
    if (!directory) return std::nullopt;
  }
  return EnvironmentScriptLine(*directory, lead);
}

bool WriteEnvironmentScript(Platform& platform, const std::string& install_dir,
                            const std::string& path) {
  const std::optional<std::string> text = EnvironmentScriptText(platform, install_dir);
  if (!text) return false;
  // The whole path, however long: a name cut short would be another file.
  // A read-only script is the user's, kept on purpose; one in use is not
  // written.
  const PlaceResult placed = platform.PutBytesInPlace(path, *text, IfExists::kReplace);
  return placed == PlaceResult::kPlaced || placed == PlaceResult::kKeptReadOnly;
}

}  // namespace pendrake
