// Reads a registry store and prints each value as key|name|type|data, one
// a line, in key order, reading it as the installer does (a last section
// that a killed run cut short is left out); exits 1 when the store does not
// parse, 0 when it does or is absent (an empty hive). Given a key too, it
// prints that key's tree as a REGEDIT4 export instead.
//
//   store_dump STORE [KEY]
#include <iostream>

#include "platform/posix/registry_store.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const std::optional<pendrake::RegistryTree> tree = pendrake::ReadRegistryStore(argv[1]);
  if (!tree) {
    std::cout << "unparseable\n";
    return 1;
  }
  if (argc == 3) {
    std::cout << pendrake::ExportKeyTree(*tree, argv[2]);
    return 0;
  }
  for (const std::string& key : tree->KeyPaths()) {
    for (const pendrake::RegistryValue& value : tree->Values(key)) {
      std::cout << key << '|' << value.name << '|' << value.type << '|' << value.data << '\n';
    }
  }
  return 0;
}
