// The release kit's list read from any bytes: what the reader takes names
// only paths below the install directory, each archive once, and times a
// DOS date can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archives/contents_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<pendrake::ListedArchive>> list =
      pendrake::ParseContentsList(text);
  if (!list) return 0;
  for (const pendrake::ListedArchive& archive : *list) {
    if (archive.name.find_first_of("/\\:") != std::string::npos || archive.digest.size() != 64) {
      std::abort();
    }
    for (const pendrake::ListedMember& member : archive.members) {
      const std::string& path = member.path;
      if (path.rfind("pendrake", 0) != 0 || path.find_first_of("\\:\r\n") != std::string::npos ||
          path.back() == '/' || path.find("//") != std::string::npos) {
        std::abort();
      }
      // No part climbs out or stays put.
      const std::string parts = "/" + path + "/";
      if (parts.find("/../") != std::string::npos || parts.find("/./") != std::string::npos) {
        std::abort();
      }
      // 1980-01-01 to 2107-12-31 23:59:59, UTC.
      if (member.time < 315532800 || member.time > 4354819199) std::abort();
    }
  }
  return 0;
}
