/*
 * Checks that WriteMountTable deletes the settings tree once and then writes five mount keys, 00
 * to 04, each with four values in a fixed order, before it flushes and closes. It also checks that
 * a refused key or value ends the install run with a report naming it, and leaves exactly the
 * values written before. The helpers turn the expected table, the fake's call log and the fake's
 * stored registry into lists of strings of one form, "RegWriteInteger name=value" or
 * "RegWriteString name=value". That lets the order of calls and the stored contents be compared
 * against the same list.
 */
#include "setup/mount_table.h"

#include <gtest/gtest.h>

#include "install/install_sequence.h"
#include "support/fake_platform.h"
#include "support/mount_table_entries.h"
#include "support/registry_text.h"
#include "support/transcript.h"

namespace pendrake {
namespace {

const std::string kTree = kSettingsTree;
// The trailing backslash lets a key name be appended directly, so kMounts + "0" + "3" names mount
// key 03.
const std::string kMounts = std::string(kMountsKey) + "\\";

// Every value of the table, in write order, as the fake records it.
std::vector<std::string> TableWrites(const std::string& install_dir) {
  // Four strings per entry, always in the order fbinary, fsilent, native, unix, so entry i
  // occupies indexes 4*i to 4*i+3. The form matches what FakeRegistry::WriteValue records.
  std::vector<std::string> writes;
  for (const MountEntry& entry : ExpectedMountTable(install_dir)) {
    writes.push_back("RegWriteInteger fbinary=" + std::to_string(entry.fbinary));
    writes.push_back("RegWriteInteger fsilent=" + std::to_string(entry.fsilent));
    writes.push_back("RegWriteString native=" + entry.native);
    writes.push_back("RegWriteString unix=" + entry.unix_path);
  }
  return writes;
}

std::vector<std::string> RegistryCalls(const FakePlatform& platform) {
  std::vector<std::string> calls;
  for (const std::string& call : platform.CallLog()) {
    // rfind with position 0 is a prefix test: only calls whose name starts with "Reg" are kept,
    // and file and console calls drop out.
    if (call.rfind("Reg", 0) == 0) calls.push_back(call);
  }
  return calls;
}

// The values the fake's registry holds, in table order, as recorded writes.
std::vector<std::string> StoredValues(const FakePlatform& platform) {
  std::vector<std::string> stored;
  // Only keys 00 to 04 are read, so a leftover key such as 05 never shows up in this list.
  for (int i = 0; i < 5; ++i) {
    const std::string key = kMounts + "0" + std::to_string(i);
    for (const char* name : {"fbinary", "fsilent", "native", "unix"}) {
      const std::optional<RegistryValue> value = ValueIn(platform.registry, key, name);
      // An absent value is skipped rather than reported, so a half-written table gives a shorter
      // list that can be compared with a prefix of TableWrites.
      if (!value) continue;
      if (value->type == kRegDword) {
        stored.push_back(std::string("RegWriteInteger ") + name + "=" +
                         std::to_string(static_cast<unsigned char>(value->data[0])));
      } else {
        stored.push_back(std::string("RegWriteString ") + name + "=" + value->data);
      }
    }
  }
  return stored;
}

TEST(WriteMountTableTest, OneDeletionFiveKeysTwentyValuesInTableOrder) {
  FakePlatform platform;
  platform.AddDirectory("C:\\TOOLS");
  WriteMountTable(*platform.OpenRegistry(), "C:\\TOOLS");
  // RegOpen is recorded by OpenRegistry itself; the single deletion of the whole tree must come
  // before any key is created.
  std::vector<std::string> expected = {"RegOpen", "RegDeleteTree " + kTree};
  const std::vector<std::string> writes = TableWrites("C:\\TOOLS");
  for (int i = 0; i < 5; ++i) {
    expected.push_back("RegCreateKey " + kMounts + "0" + std::to_string(i));
    // Entry i's four values follow its own RegCreateKey, because each value is written to the key
    // created last.
    expected.insert(expected.end(), writes.begin() + 4 * i, writes.begin() + 4 * i + 4);
  }
  // On disk before the object is released and the next step starts.
  expected.push_back("RegFlush");
  expected.push_back("RegClose");
  EXPECT_EQ(expected, RegistryCalls(platform));
  EXPECT_EQ(writes, StoredValues(platform));
}

TEST(WriteMountTableTest, TheRootEntryHoldsTheInstallDirectoryAsGiven) {
  // A trailing separator, lower case, a relative name and a space: the native value is expected to
  // keep each spelling unchanged.
  for (const char* install_dir : {"C:\\TOOLS\\", "c:\\tools", "tools", "C:\\My Tools"}) {
    FakePlatform platform;
    platform.AddDirectory(install_dir);
    WriteMountTable(*platform.OpenRegistry(), install_dir);
    const std::optional<RegistryValue> native =
        ValueIn(platform.registry, kMounts + "04", "native");
    ASSERT_TRUE(native);
    EXPECT_EQ(install_dir, native->data);
    EXPECT_EQ(std::string(1, '/'), ValueIn(platform.registry, kMounts + "04", "unix")->data);
  }
}

// The seeded registry has a stray key 05, deeper subkeys and an extra value under 00, an older
// b14.0 key, a value on the tree root, and two keys outside the tree. Only the outside keys should
// survive, so the result must print the same as a registry that began with just those two keys.
TEST(WriteMountTableTest, AnOldTreeIsReplacedWholeAndOthersAreKept) {
  FakePlatform platform;
  RegistryTree& registry = platform.registry;
  registry.CreateKey(kMounts + "05");
  registry.SetValue(kMounts + "05", RegistryValue{"native", kRegString, "D:\\old"});
  registry.CreateKey(kMounts + "00\\deeper\\still");
  registry.SetValue(kMounts + "00", RegistryValue{"extra", kRegString, "x"});
  registry.CreateKey(kTree + "\\b14.0");
  registry.SetValue(kTree, RegistryValue{"setting", kRegDword, std::string(4, '\1')});
  registry.CreateKey("Software\\Cygnus Solutions\\Other");
  registry.CreateKey("Software\\Elsewhere");
  platform.AddDirectory("C:\\TOOLS");

  WriteMountTable(*platform.OpenRegistry(), "C:\\TOOLS");

  FakePlatform fresh;
  fresh.registry.CreateKey("Software\\Cygnus Solutions\\Other");
  fresh.registry.CreateKey("Software\\Elsewhere");
  fresh.AddDirectory("C:\\TOOLS");
  WriteMountTable(*fresh.OpenRegistry(), "C:\\TOOLS");
  EXPECT_EQ(Regedit4Text(fresh.registry), Regedit4Text(platform.registry));
}

class RefusedValueTest : public testing::TestWithParam<int> {};

// The registry refuses value write N: the run ends with the report naming
// that value, and exactly the values before it are in the registry.
TEST_P(RefusedValueTest, EndsTheRunWithWhatWasWrittenBefore) {
  const int refused = GetParam();
  FakePlatform platform;
  platform.AddFile("C:\\DIST\\base.bz2");
  platform.AddInstallFiles();
  // Each entry writes two numbers, then two texts.
  const int entry = (refused - 1) / 4;
  const int place = (refused - 1) % 4;
  // Each entry makes two integer writes and then two string writes, so the refused value is call
  // number entry*2 + place%2 + 1 of its type. For example, refused 7 gives entry 1 and place 2, so
  // string write 3 is refused, which is entry 01's native.
  platform.Fail(place < 2 ? Op::kRegWriteInteger : Op::kRegWriteString, entry * 2 + place % 2 + 1);
  const std::vector<std::string> writes = TableWrites("C:\\TOOLS");
  const std::string& write = writes[refused - 1];
  // The value's name lies between the first space and the "=": "RegWriteString native=C:\TOOLS"
  // gives "native".
  const std::string name = write.substr(write.find(' ') + 1, write.find('=') - write.find(' ') - 1);

  EXPECT_EQ(1, RunToItsEnd(platform));
  const std::string transcript = platform.Transcript();
  const std::string ending =
      "Creating Registry Entries...\r\nException ERegistryException in "
      "module install.exe at 0040A1B2.\nFailed to set data for '" +
      name + "'.\r\n";
  EXPECT_TRUE(EndsWith(transcript, ending));
  EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + refused - 1),
            StoredValues(platform));
  EXPECT_EQ("RegClose", RegistryCalls(platform).back()) << "the registry object is released";
}

// Range's end is excluded, so the values run from 1 to 20, one per value of the table.
INSTANTIATE_TEST_SUITE_P(EveryValue, RefusedValueTest, testing::Range(1, 21));

TEST(WriteMountTableTest, AKeyThatCannotBeCreatedTakesNoValuesAnywhere) {
  FakePlatform platform;
  platform.AddFile("C:\\DIST\\base.bz2");
  platform.AddInstallFiles();
  // Keys 00 and 01 are created first, so the third RegCreateKey call is the one for key 02.
  platform.Fail(Op::kRegCreateKey, 3);
  EXPECT_EQ(1, RunToItsEnd(platform));
  const std::string transcript = platform.Transcript();
  const std::string ending =
      "Exception ERegistryException in module install.exe at 0040A1B2.\n"
      "Failed to create key '\\Software\\Cygnus Solutions\\CYGWIN.DLL setup\\b15.0\\mounts\\02'."
      "\r\n";
  EXPECT_TRUE(EndsWith(transcript, ending));
  // Entry 01 keeps its own values; nothing of entry 02 was written.
  const std::vector<std::string> writes = TableWrites("C:\\TOOLS");
  // Eight values are the four of entry 00 and the four of entry 01.
  EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + 8), StoredValues(platform));
}

}  // namespace
}  // namespace pendrake
