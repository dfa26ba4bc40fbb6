// The files a run puts in place, in one table: the only files whose
// temporaries and set-aside copies a run records, and the only ones a later
// run tidies after a killed one (platform/file_placement.h).
#ifndef PENDRAKE_SETUP_PLACED_FILES_H_
#define PENDRAKE_SETUP_PLACED_FILES_H_

#include <string>
#include <vector>

#include "platform/paths.h"

namespace pendrake {

/// The install files: taken from the distribution, copied into the tools
/// bin directory.
inline constexpr const char* kInstallFiles[] = {"install.exe", "tar.exe", "bzip2.exe",
                                                "cygwinb19.dll"};

/// The tools bin directory of the install directory `install_dir`.
std::string ToolsBinDir(const std::string& install_dir);

/// Every file a run into `install_dir` (its full form) puts in place, by
/// PutBytesInPlace or CopyFile, spelled as it is passed there. A step that
/// puts another file in place adds it here. What is the user's own (the
/// POSIX registry store, the copies of a user's settings tree) is kept
/// where only that user writes, and never here.
std::vector<std::string> PlacedFiles(const std::string& install_dir, const LeadBytes& lead);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_PLACED_FILES_H_
