// Reads a registry store and prints each value as key|name|type|data, one
// a line, in key order, reading it as the installer does (a last section cut
// short is left out); exits 1 when the store does not parse, 0 when it does
// or is absent (an empty hive).
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/regedit4.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 0;
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  const std::optional<pendrake::RegistryTree> tree =
      pendrake::ParseRegedit4(text.substr(0, pendrake::WholeSections(text)));
  if (!tree) {
    std::cout << "unparseable\n";
    return 1;
  }
  for (const std::string& key : tree->KeyPaths()) {
    for (const pendrake::RegistryValue& value : tree->Values(key)) {
      std::cout << key << '|' << value.name << '|' << value.type << '|' << value.data << '\n';
    }
  }
  return 0;
}
