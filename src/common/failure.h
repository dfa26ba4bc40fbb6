// Failures that end the run with the failure report.
//
// The installer handles none of them: they travel to the one handler in the
// entry point, which writes the report and ends with status 1. Each carries
// the name of its class as the report shows it, its message and the code
// address it was raised from.
#ifndef PENDRAKE_COMMON_FAILURE_H_
#define PENDRAKE_COMMON_FAILURE_H_

#include <exception>
#include <new>
#include <string>

namespace pendrake {

// Plain std::exception, not std::runtime_error: the library's own error
// classes keep their text in a string type of their own that would bring
// its code into the shipped program.
class Failure : public std::exception {
 public:
  Failure(std::string class_name, std::string message, const void* address)
      : class_name_(std::move(class_name)), message_(std::move(message)), address_(address) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& class_name() const { return class_name_; }
  const void* address() const { return address_; }

 private:
  std::string class_name_;
  std::string message_;
  const void* address_;
};

/// Memory exhausted; raised from the allocator through the new-handler.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(const void* address) : address_(address) {}
  const char* what() const noexcept override { return "Out of memory"; }
  const void* address() const { return address_; }

 private:
  const void* address_;
};

/// Raises `Failure` of class `class_name`, recording the caller as the place
/// it was raised from.
[[noreturn]] void Raise(const char* class_name, const std::string& message);

/// Makes every failed allocation raise `OutOfMemory` with its address.
void InstallOutOfMemoryHandler();

}  // namespace pendrake

#endif  // PENDRAKE_COMMON_FAILURE_H_
