#include "archives/find_archives.h"

#include <cctype>
#include <cstddef>

namespace pendrake {
namespace {

// The directory search of Windows matches a pattern against an entry's short
// 8.3 alias as well as its own name, so "*.bz2" also finds names such as
// a.bz2x or notes.bz2~. Only an entry whose own name ends in ".bz2" is an
// archive.
bool IsArchiveName(const std::string& name) {
  static const char kSuffix[] = ".bz2";
  const std::size_t length = sizeof kSuffix - 1;
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[name.size() - length + i]);
    if (std::tolower(c) != kSuffix[i]) return false;
  }
  return true;
}

}  // namespace

ArchiveSearch::ArchiveSearch(Platform& platform, const std::string& directory)
    : search_(platform.FindFirstFile(directory + "*.bz2")) {}

bool ArchiveSearch::Next(std::string* name) {
  while (search_ && search_->Next(name)) {
    if (IsArchiveName(*name)) return true;
  }
  return false;
}

}  // namespace pendrake
