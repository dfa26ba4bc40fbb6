// Finding the distribution's archives beside the program file.
#ifndef PENDRAKE_ARCHIVES_FIND_ARCHIVES_H_
#define PENDRAKE_ARCHIVES_FIND_ARCHIVES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace pendrake {

inline constexpr int MaxArchives = 11;

/// The archives found, as bare file names in the order of the directory
/// search; only the first `Count` slots of `Names` are filled.
struct ArchiveList {
  std::array<std::string, MaxArchives> Names;
  std::int32_t Count = 0;
};

/// The archives of a directory, one by one, in the order of the directory
/// search: entries whose names end in ".bz2" (in any letter case).
class ArchiveSearch {
 public:
  /// Starts the search in `directory`, which ends in a path delimiter; the
  /// pattern is appended to it as it is.
  ArchiveSearch(Platform& platform, const std::string& directory);
  /// Moves to the next archive and stores its bare name; false when none is
  /// left (or the directory cannot be read). Asks for no entry beyond it.
  bool Next(std::string* name);

 private:
  std::unique_ptr<DirectorySearch> search_;
};

}  // namespace pendrake

#endif  // PENDRAKE_ARCHIVES_FIND_ARCHIVES_H_
