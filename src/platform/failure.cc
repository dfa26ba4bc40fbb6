#include "platform/failure.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace pendrake {
namespace {

FailureEnd failure_end = nullptr;
// A failure while the report of another is written (memory running out
// again) ends the process without a second report.
bool ending = false;
// Memory held back for the report when memory runs out, given back first.
std::unique_ptr<char[]> reserve;

[[noreturn]] void EndRun(const char* class_name, const std::string& message, const void* address) {
  if (!ending && failure_end != nullptr) {
    ending = true;
    failure_end(class_name, message, address);
  }
  std::_Exit(1);
}

// Not inlined, so that the return address lies in the allocator that ran
// out: the report needs only a code address, and this is the nearest one
// that is not ours.
[[gnu::noinline]] void OnAllocationFailure() { RaiseOutOfMemory(__builtin_return_address(0)); }

}  // namespace

FailureEnd SetFailureEnd(FailureEnd end) {
  const FailureEnd before = failure_end;
  failure_end = end;
  ending = false;
  if (!reserve) reserve = std::make_unique<char[]>(std::size_t{64} << 10);
  return before;
}

// Not inlined, so that the return address is the raising call's site.
[[gnu::noinline]] void Raise(const char* class_name, const std::string& message) {
  EndRun(class_name, message, __builtin_return_address(0));
}

void RaiseOutOfMemory(const void* address) {
  reserve.reset();
  // Short enough to be held without an allocation.
  EndRun("EOutOfMemory", "Out of memory", address);
}

void InstallOutOfMemoryHandler() { std::set_new_handler(OnAllocationFailure); }

}  // namespace pendrake
