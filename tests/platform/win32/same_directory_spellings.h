// A check that both the Win32 backend and Windows 95's personality pass:
// SameDirectory knows a directory in every spelling Windows gives it.
#ifndef PENDRAKE_TESTS_PLATFORM_WIN32_SAME_DIRECTORY_SPELLINGS_H_
#define PENDRAKE_TESTS_PLATFORM_WIN32_SAME_DIRECTORY_SPELLINGS_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace pendrake {

// The same directory in every spelling Windows gives it: letter case, its
// short 8.3 form, a trailing separator; another directory is another.
inline void ExpectSameDirectoryInEverySpelling(Platform& platform) {
  const std::string full = platform.FullPath("pd-Long Directory Name");
  ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((full + "2").c_str(), nullptr));
  std::string upper = full;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::string short_path = platform.ShortPath(full);
  ASSERT_FALSE(short_path.empty());
  EXPECT_TRUE(platform.SameDirectory(full, upper));
  EXPECT_TRUE(platform.SameDirectory(short_path, full + "\\"));
  EXPECT_TRUE(platform.SameDirectory(full + "\\..\\pd-long directory name", short_path));
  EXPECT_FALSE(platform.SameDirectory(full, full + "2"));
  EXPECT_FALSE(platform.SameDirectory(short_path, full + "2"));
}

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_PLATFORM_WIN32_SAME_DIRECTORY_SPELLINGS_H_
