/*
 * Defines the registry paths and the five mount entries the tests expect: four device mounts, then
 * the install directory mounted as "/", all in write order.
 */
#include "support/mount_table_entries.h"

namespace pendrake {

const char kSettingsTree[] = "Software\\Cygnus Solutions\\CYGWIN.DLL setup";
const char kMountsKey[] = "Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts";

std::vector<MountEntry> ExpectedMountTable(const std::string& install_dir) {
  // The device entries set fsilent to 1; only the root entry has it 0.
  return {{"00", 0, 1, "\\\\.\\tape1:", "/dev/st1"},
          {"01", 0, 1, "\\\\.\\tape0:", "/dev/st0"},
          {"02", 0, 1, "\\\\.\\b:", "/dev/fd1"},
          {"03", 0, 1, "\\\\.\\a:", "/dev/fd0"},
          {"04", 0, 0, install_dir, "/"}};
}

}  // namespace pendrake
