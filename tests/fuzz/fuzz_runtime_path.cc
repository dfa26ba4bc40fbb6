// ToRuntimePath on any full path. The result is the path in one of two
// forms: as a drive path "X:\rest" becomes "//X" and rest with "\" turned
// into "/", or any other path with "\" so turned. No result holds a
// backslash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archives/expand_archive.h"

namespace {

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string runtime = pendrake::ToRuntimePath(path, pendrake::LeadBytes());
  if (runtime.find('\\') != std::string::npos) std::abort();
  const bool as_drive = path.size() >= 2 && path[1] == ':' &&
                        runtime == "//" + path.substr(0, 1) + Slashed(path.substr(2));
  if (!as_drive && runtime != Slashed(path)) std::abort();
  return 0;
}
