// The registry store's reader and writer on any file content: what the
// reader accepts (with sections appended and "[-key]" deletions), the writer
// gives back compact so that it reads the same again; a store whose whole
// sections it rejects is one the registry never writes, byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/posix/posix_io.h"
#include "platform/posix/registry_store.h"
#include "platform/regedit4.h"

namespace {

std::string Written(const pendrake::RegistryTree& tree) {
  std::string text;
  pendrake::WriteRegedit4(tree, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // As the store reads it: whole, to its last byte.
  const std::optional<pendrake::RegistryTree> tree = pendrake::ParseRegedit4(text);
  if (tree) {
    const std::string written = Written(*tree);
    const std::optional<pendrake::RegistryTree> again = pendrake::ParseRegedit4(written);
    if (!again || !(*again == *tree) || Written(*again) != written) std::abort();
    return 0;
  }
  // The start of a new store's header (a creator killed at once) is an
  // empty store, not a damaged one.
  const std::string header = "REGEDIT4\r\n\r\n";
  if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) return 0;
  static const std::string store = [] {
    char dir[] = "/tmp/pendrake-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    return std::string(dir) + "/HKEY_CURRENT_USER.reg";
  }();
  {
    std::ofstream out(store, std::ios::binary | std::ios::trunc);
    out << text;
  }
  {
    pendrake::PosixFiles files;
    std::unique_ptr<pendrake::Registry> registry = pendrake::OpenRegistryStore(store, files);
    if (registry->CreateKey("Software\\x") || registry->WriteString("v", "x") ||
        registry->DeleteTree("Software")) {
      std::abort();
    }
  }
  if (ReadAll(store) != text) std::abort();
  return 0;
}
