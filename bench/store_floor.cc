// The floor under the installer's cost for a registry store: one plain read
// and parse of the store, and one write of it (a new file beside it, put on
// disk and renamed over it), timed in this process.
//
//   store_floor STORE RUNS
//
// Prints "read_parse_ms write_ms bytes" as medians over RUNS.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/regedit4.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string store = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> reads;
  std::vector<double> writes;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    std::ifstream in(store, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string read = text.str();
    const std::optional<pendrake::RegistryTree> tree = pendrake::ParseRegedit4(read);
    reads.push_back(MillisecondsSince(start));
    if (!tree) {
      std::cerr << "the store does not parse\n";
      return 1;
    }
    bytes = read.size();

    start = std::chrono::steady_clock::now();
    std::string written;
    pendrake::WriteRegedit4(*tree, [&written](std::string_view piece) { written.append(piece); });
    const std::string temp = store + ".floor";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 ||
        write(fd, written.data(), written.size()) != static_cast<ssize_t>(written.size()) ||
        fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), store.c_str()) != 0) {
      std::cerr << "the store cannot be written\n";
      return 1;
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      fsync(directory);
      close(directory);
    }
    writes.push_back(MillisecondsSince(start));
  }
  std::cout << Median(reads) << ' ' << Median(writes) << ' ' << bytes << '\n';
  return 0;
}
