#include "archives/expand_archive.h"

#include "platform/child_arguments.h"
#include "platform/paths.h"

namespace pendrake {
namespace {

// Names and directories go into the tool's command line as they are, unless
// a blank, tab or quote would split them or let them run into the next
// option; then they are quoted, so the tool always gets each as one argument.
std::string AsOneArgument(const std::string& text) {
  return NeedsQuotes(text) ? QuoteArgument(text) : text;
}

}  // namespace

std::string ToRuntimePath(const std::string& full_path, const LeadBytes& lead) {
  // By character: in a double-byte code page a "\" byte may be the second
  // half of a letter, which must reach the tool as it is.
  std::string path = full_path;
  if (!IsDrivePath(path)) return WithSlashes(path, lead);
  path.erase(1, 1);
  return "//" + WithSlashes(path, lead);
}

std::string ToolCommandLine(const std::string& runtime_dir, const std::string& archive) {
  return "tar -xf" + AsOneArgument(archive) +
         " --use-compress-program=bzip2 --directory=" + AsOneArgument(runtime_dir);
}

std::string EchoedCommandLine(const std::string& runtime_dir, const std::string& archive) {
  return "tar -xvf" + AsOneArgument(archive) +
         " --use-compress-program=./bzip2 --directory=" + AsOneArgument(runtime_dir);
}

bool ExpandArchive(Console& console, Platform& platform, const std::string& full_dir,
                   const std::string& archive) {
  const std::string runtime_dir = ToRuntimePath(full_dir, platform.AnsiLeadBytes());
  console.WriteLine(EchoedCommandLine(runtime_dir, archive));
  // The tool writes to the same output; what the installer wrote before it
  // must be out first.
  console.Flush();
  const ProcessResult result =
      platform.RunAndWait("tar.exe", ToolCommandLine(runtime_dir, archive));
  const bool expanded = result.started && result.exit_status == 0;
  console.WriteLine(expanded ? "Completed OK" : "Unable to expand archive");
  return expanded;
}

}  // namespace pendrake
