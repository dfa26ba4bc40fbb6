#include "setup/placed_files.h"

#include "setup/environment_script.h"
#include "setup/installed_archives.h"

namespace pendrake {

std::string ToolsBinDir(const std::string& install_dir) { return install_dir + "\\pendrake\\bin"; }

std::vector<std::string> PlacedFiles(const std::string& install_dir, const LeadBytes& lead) {
  std::vector<std::string> files = {
      EnvironmentScriptPath(install_dir),
      InstalledNotePath(install_dir, lead),
  };
  for (const char* file : kInstallFiles) files.push_back(ToolsBinDir(install_dir) + "\\" + file);
  return files;
}

}  // namespace pendrake
