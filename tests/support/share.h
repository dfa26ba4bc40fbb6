// A fleet's share in the fake: a distribution on the network drive N:
// with the release kit's list, whose tar.exe writes each member the kit
// gave an archive, as install and remove tests need it.
#ifndef PENDRAKE_TESTS_SUPPORT_SHARE_H_
#define PENDRAKE_TESTS_SUPPORT_SHARE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace pendrake {

// 2001-02-03 04:05:06 as the list gives it, and as a DOS date-time.
inline constexpr char kTime[] = "2001-02-03 04:05:06";
inline constexpr std::uint32_t kDate = 0x2A4320A3;
// A later day.
inline constexpr std::uint32_t kLater = kDate + (1u << 16);

// One member of an archive: a file of `size` bytes, or a directory.
struct Member {
  std::string path;
  int size = -1;  // a directory
  // Its time in the list; the file system keeps it in two-second steps.
  std::string time = kTime;
};

// A share N:\DIST with the release kit's list, and a tar.exe that expands an
// archive into C:\TOOLS by writing each member the kit gave it, each file of
// its size ("x" repeated) with the list's time as a FAT disk keeps it.
class Share {
 public:
  Share();

  // Puts `version` of the archive `name` on the share, and into the list.
  // Every version has the same size and time: only the digest tells them
  // apart.
  void Ship(const std::string& name, char version, const std::vector<Member>& members);

  // One install, as a logon starts it; what it expanded in `expanded`.
  int Logon();
  // One run of remove from the share, C:\TOOLS unless told.
  int Remove(const std::string& command_line = "remove C:\\TOOLS");

  FakePlatform platform;
  std::vector<std::string> expanded;

 private:
  std::map<std::string, std::vector<Member>> shipped_;
  std::map<std::string, std::string> lists_;
};

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_SHARE_H_
