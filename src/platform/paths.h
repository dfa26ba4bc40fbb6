// How Windows paths are taken apart, for the install logic and the backends
// alike. Texts are in the system's ANSI code page. In the double-byte code
// pages of Japanese, Chinese and Korean Windows the second byte of a
// character may be 0x5C, the backslash, so a path is read by character,
// never by byte: only a whole one-byte character "\" separates components.
#ifndef PENDRAKE_PLATFORM_PATHS_H_
#define PENDRAKE_PLATFORM_PATHS_H_

#include <bitset>
#include <cstddef>
#include <string>

namespace pendrake {

/// The bytes that begin a two-byte character in an ANSI code page: none in
/// the one-byte code pages, and none where texts are plain bytes (POSIX).
struct LeadBytes {
  std::bitset<256> bytes;

  bool Starts(char byte) const { return bytes[static_cast<unsigned char>(byte)]; }
};

/// The position right after the last character of `path` that is one of
/// `delimiters` (one-byte characters), stepping by character; 0 when there
/// is none.
std::size_t AfterLastOf(const std::string& path, const char* delimiters, const LeadBytes& lead);

/// Whether a character of `text` is one of `characters` (one-byte characters).
bool HoldsAnyOf(const std::string& text, const char* characters, const LeadBytes& lead);

/// The number of characters in `text`.
std::size_t CharacterCount(const std::string& text, const LeadBytes& lead);

/// Everything up to and including the last "\", "/" or ":" of a path.
std::string DirectoryPart(const std::string& path, const LeadBytes& lead);

/// The last component of a path: what follows its last "\", "/" or ":".
std::string FileNamePart(const std::string& path, const LeadBytes& lead);

/// Whether `path` begins with a drive letter, a colon and a separator
/// ("C:\TOOLS"): a full path on that drive. "C:TOOLS" and "C:" name a place
/// relative to the drive's current directory.
bool IsDrivePath(const std::string& path);

/// `text` with the ASCII letters of its one-byte characters in upper case,
/// as Windows' file systems compare names: the second byte of a two-byte
/// character is never changed.
std::string UpperAscii(std::string text, const LeadBytes& lead);

/// `path` with every "\" character turned into "/".
std::string WithSlashes(std::string path, const LeadBytes& lead);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_PATHS_H_
