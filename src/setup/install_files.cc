#include "setup/install_files.h"

#include <optional>

namespace pendrake {

bool CopyInstallFile(Console& console, Platform& platform, const std::string& source,
                     const std::string& name, const std::string& destination_dir) {
  const std::string destination = destination_dir + "\\" + name;
  // The copy's date from its directory entry: a copy that a running program
  // holds open is dated all the same.
  const std::optional<std::uint32_t> destination_date = platform.EntryDate(destination);
  PlaceResult copied = PlaceResult::kFailed;
  if (!destination_date) {
    // Also when something stands there that is no dated file, such as a
    // directory: the copy then fails and leaves it alone. Without the
    // directory to copy into (no archive made it) no copy can be made, and
    // none is begun: no entry is put on disk in the run's record for a file
    // that could never be made.
    if (platform.KindOf(destination_dir) == EntryKind::kDirectory) {
      copied = platform.CopyFile(source, destination, IfExists::kFail);
    }
  } else {
    const std::optional<std::uint32_t> source_date = platform.OpenedFileDate(source);
    // Without the install file's date nothing can show that it is the newer
    // one: the copy in place stays.
    if (!source_date) return true;
    if (*destination_date > *source_date) {
      console.WriteLine("Newer " + name + " exists!");
      return true;
    }
    copied = platform.CopyFile(source, destination, IfExists::kReplace);
  }
  if (copied == PlaceResult::kInUse) {
    console.WriteLine(name + " is in use: close the programs that use it and run install again.");
  } else if (copied != PlaceResult::kPlaced) {
    console.WriteLine("Unable to copy " + name);
  }
  return copied == PlaceResult::kPlaced;
}

}  // namespace pendrake
