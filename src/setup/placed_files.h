// The install directory and the files a run puts in place there, worked out
// once: the only files whose temporaries and set-aside copies a run
// records, and the only ones a later run tidies after a killed one
// (platform/file_placement.h).
#ifndef PENDRAKE_SETUP_PLACED_FILES_H_
#define PENDRAKE_SETUP_PLACED_FILES_H_

#include <array>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace pendrake {

/// The install files: taken from the distribution, copied into the tools
/// bin directory.
inline constexpr const char* kInstallFiles[] = {"install.exe", "tar.exe", "bzip2.exe",
                                                "cygwinb19.dll"};
inline constexpr std::size_t kInstallFileCount = sizeof kInstallFiles / sizeof kInstallFiles[0];

/// The tools bin directory of the install directory `install_dir`.
std::string ToolsBinDir(const std::string& install_dir);

/// A run's install directory and its targets, worked out once, which the
/// run's record and its steps both take. What is the user's own (the POSIX
/// registry store, the copies of a user's settings tree) is kept where only
/// that user writes, and never here.
struct RunTargets {
  /// The install directory as typed, which the lines show.
  std::string InstallDir;
  /// Its one full form, which every path and setting is made from.
  std::string full_dir;
  /// The tools bin directory, which the archives make.
  std::string tools_bin_dir;
  /// setenv.bat, and the note of installed archives.
  std::string script;
  std::string note;
  /// Each install file's copy in the tools bin directory, in the order of
  /// kInstallFiles.
  std::array<std::string, kInstallFileCount> copies;

  /// Every file a run puts in place, by PutBytesInPlace or CopyFile,
  /// spelled as it is passed there: the record's targets. A step that puts
  /// another file in place adds it here.
  std::vector<std::string> Placed() const;
};

/// The targets of a run into `InstallDir`, whose full form is `full_dir`.
RunTargets TargetsOf(const std::string& InstallDir, const std::string& full_dir,
                     const LeadBytes& lead);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_PLACED_FILES_H_
