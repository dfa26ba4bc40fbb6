// What the backend the build chose does beyond the shared contract, where
// Windows and POSIX paths differ: the full form of a path.
#include "platform/system_platform.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pendrake {
namespace {

namespace fs = std::filesystem;

TEST(SystemPlatformTest, FullPathResolvesAgainstTheCurrentDirectory) {
  ScopedTempDir dir;
  char program[] = "install.exe";
  char* argv[] = {program, nullptr};
  std::unique_ptr<Platform> platform = MakeSystemPlatform(1, argv);
  EXPECT_EQ(fs::path(platform->FullPath("tools")), dir.path() / "tools");
}

}  // namespace
}  // namespace pendrake
