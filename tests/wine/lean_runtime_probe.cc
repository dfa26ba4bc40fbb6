// The shipped program's last resorts (platform/win32/lean_runtime-win32.cc)
// in a probe of their own. Given
// - "length": a text larger than memory can hold raises std::bad_alloc, which
//   the installer reports as an exhausted allocation; prints "bad_alloc";
// - "range": an index out of range ends the program with abort();
// - "uncaught": an exception that nobody catches ends it with abort() too.
#include <cstdio>
#include <new>
#include <string>

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "length") {
    try {
      std::string text;
      text.reserve(text.max_size() + 1);
    } catch (const std::bad_alloc&) {
      std::puts("bad_alloc");
      return 0;
    } catch (...) {
      std::puts("another exception");
    }
    return 1;
  }
  if (what == "range") {
    std::puts(std::string("x").substr(5).c_str());
    return 1;
  }
  if (what == "uncaught") throw what;
  return 2;
}
