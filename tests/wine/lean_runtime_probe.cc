// The shipped program's last resorts (platform/win32/lean_runtime-win32.cc,
// platform/failure.cc) in a probe of their own, built as the program is:
// without exceptions. Given
// - "length": a text larger than memory can hold ends the run as memory
//   exhausted; the probe's failure end prints "EOutOfMemory: Out of memory";
// - "memory": so does an allocation that fails (the new-handler);
// - "range": an index out of range ends the program with abort();
// - "function": so does an empty function called.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "platform/failure.h"

namespace {

void PrintAndEnd(const char* class_name, const std::string& message, const void* /*address*/) {
  std::printf("%s: %s\n", class_name, message.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  pendrake::SetFailureEnd(PrintAndEnd);
  pendrake::InstallOutOfMemoryHandler();
  if (what == "length") {
    std::string text;
    text.reserve(text.max_size() + 1);
    return 1;
  }
  if (what == "memory") {
    // More than any process can be given, asked for at run time.
    volatile std::size_t size = SIZE_MAX / 2;
    char* block = new char[size];
    std::printf("%p\n", static_cast<void*>(block));
    return 1;
  }
  if (what == "range") {
    std::puts(std::string("x").substr(5).c_str());
    return 1;
  }
  if (what == "function") {
    const std::function<void()> empty;
    empty();
    return 1;
  }
  return 2;
}
