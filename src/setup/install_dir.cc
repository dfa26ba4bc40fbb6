#include "setup/install_dir.h"

#include "platform/paths.h"

namespace pendrake {

// A device path ("\\?\C:\TOOLS") passes every check, and then the archive
// tool and the runtime cannot use it. A name ending in a space is made
// without the space, and every later path through it fails. Such forms are
// refused before anything changes.
bool UsableInstallDir(const std::string& install_dir, const LeadBytes& lead) {
  const std::string slashed = WithSlashes(install_dir, lead);
  if (slashed.rfind("//?/", 0) == 0 || slashed.rfind("//./", 0) == 0) return false;
  std::size_t start = 0;
  while (start <= slashed.size()) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    if (end > start && slashed[end - 1] == ' ') return false;
    start = end + 1;
  }
  return true;
}

// The install directory as the mount table, setenv.bat, the archive tool and
// the copies all name it: the one full form the system gives it, relative
// ones ("TOOLS", "C:TOOLS", "\TOOLS") and rewritten ones ("C:/TOOLS",
// "C:\A\..\TOOLS", "C:\TOOLS.") alike, without a trailing separator but
// at a root ("C:\").
std::string FullInstallDir(Platform& platform, const std::string& install_dir) {
  std::string full = platform.FullPath(install_dir);
  if (full.empty()) return install_dir;
  const LeadBytes lead = platform.AnsiLeadBytes();
  const std::size_t root = IsDrivePath(full) ? 3 : 1;
  while (full.size() > root && AfterLastOf(full, "\\/", lead) == full.size()) full.pop_back();
  return full;
}

}  // namespace pendrake
