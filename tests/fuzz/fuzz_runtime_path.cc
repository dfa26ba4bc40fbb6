// ToRuntimePath on any install directory. Whatever it decides of the path,
// the result is the path it worked from (the path itself, or its full form
// where it asked for one) in one of two forms: with "\" turned into "/", or
// as a drive path "X:rest" becomes "//X" and rest so turned. A path it took
// as it was is always a drive path. No result holds a backslash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archives/expand_archive.h"
#include "support/fake_platform.h"

namespace {

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  pendrake::FakePlatform platform;
  const std::string runtime = pendrake::ToRuntimePath(platform, path);
  if (runtime.find('\\') != std::string::npos) std::abort();
  const bool made_full = platform.CallCount(pendrake::Op::kFullPath) > 0;
  const std::string worked_from = made_full ? platform.FullPath(path) : path;
  const bool as_drive = worked_from.size() >= 2 && worked_from[1] == ':' &&
                        runtime == "//" + worked_from.substr(0, 1) + Slashed(worked_from.substr(2));
  if (!made_full && !as_drive) std::abort();
  if (!as_drive && runtime != Slashed(worked_from)) std::abort();
  return 0;
}
