// The runtime mount table as the tests expect to find it, stated once.
#ifndef PENDRAKE_TESTS_SUPPORT_MOUNT_TABLE_ENTRIES_H_
#define PENDRAKE_TESTS_SUPPORT_MOUNT_TABLE_ENTRIES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pendrake {

/// The settings tree, deleted whole, and the key the entries go below.
extern const char kSettingsTree[];
extern const char kMountsKey[];

struct MountEntry {
  std::string key;  // below kMountsKey: "00" to "04"
  std::uint32_t fbinary;
  std::uint32_t fsilent;
  std::string native;
  std::string unix_path;
};

/// The five entries in write order, the last with `install_dir` as root.
std::vector<MountEntry> ExpectedMountTable(const std::string& install_dir);

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_MOUNT_TABLE_ENTRIES_H_
