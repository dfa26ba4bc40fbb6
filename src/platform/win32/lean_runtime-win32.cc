// The C++ library's last resorts, in the small form the shipped program
// needs. The library's own versions bring in more than half of the program:
// its terminate handler names the uncaught exception's type through the
// demangler and prints it with the C library's formatted output, and its
// __throw_* functions make exception objects that carry copy-on-write
// strings. None of that is reached by a program without a fault.
//
// - A length error is a text or list larger than memory can hold: it ends
//   the run as an allocation that fails does ("EOutOfMemory"), and so does
//   a failed allocation (which the new-handler ends first).
// - A logic error, an index out of range or an empty function called is a
//   fault of the program: it ends as std::terminate would end it, with
//   std::abort() ("abnormal program termination").
//
// The text type's members are made here too, rather than taken from the
// C++ library, whose one object holds every one of them (about 30 KB, kept
// whole by its unwind table): made in the program, link-time optimization
// keeps only those it calls.
#include <cstdlib>
#include <new>
#include <string>

#include "platform/failure.h"

// The library's own names, which these take the place of.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl58-cpp)

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_alloc() { pendrake::RaiseOutOfMemory(__builtin_return_address(0)); }
void __throw_bad_array_new_length() { pendrake::RaiseOutOfMemory(__builtin_return_address(0)); }
void __throw_length_error(const char* /*what*/) {
  pendrake::RaiseOutOfMemory(__builtin_return_address(0));
}
void __throw_logic_error(const char* /*what*/) { std::abort(); }
void __throw_out_of_range_fmt(const char* /*format*/, ...) { std::abort(); }
void __throw_bad_function_call() { std::abort(); }

}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl58-cpp)

template class std::__cxx11::basic_string<char>;
