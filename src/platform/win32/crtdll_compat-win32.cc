// Three names the C++ library expects of its C runtime that CRTDLL.DLL does
// not have under these names. Only libstdc++'s std::random_device refers to
// them, and only because its object file comes in with the string code that
// the exception classes need; the installer never makes a random_device, so
// none of the three is ever called. Linked into the program built against
// CRTDLL.DLL only.
#include <io.h>

extern "C" {

// The POSIX names that MSVCRT.DLL's import library maps to _read and _close.
int read(int file, void* buffer, unsigned int count) { return _read(file, buffer, count); }
int close(int file) { return _close(file); }

namespace {
int NoRandS(unsigned int* /*value*/) { return 22; }  // EINVAL: no random numbers here
}  // namespace

// rand_s came with the C runtime of Windows XP; libstdc++ calls it through an
// import pointer, which this is.
int (*_imp__rand_s)(unsigned int*) = NoRandS;  // NOLINT(bugprone-reserved-identifier)

}  // extern "C"
