// The release kit's list of what each archive holds (CONTENTS.LST beside
// the archives), read as untrusted text: whoever can write the
// distribution can write it.
#ifndef PENDRAKE_ARCHIVES_CONTENTS_LIST_H_
#define PENDRAKE_ARCHIVES_CONTENTS_LIST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pendrake {

/// The list's file name beside the archives.
inline constexpr char kContentsListName[] = "CONTENTS.LST";
/// The largest list that is read: more than any kit writes for a CD's worth
/// of archives. A larger file is refused unread.
inline constexpr std::size_t kContentsListLimit = std::size_t{16} << 20;

/// One member of an archive as the list gives it.
struct ListedMember {
  /// Its path below the install directory, "/" between its parts, without
  /// the "/" that ends a directory's.
  std::string path;
  bool directory = false;
  /// Bytes; 0 for a directory.
  std::uint64_t size = 0;
  /// Last-write time, seconds since 1970-01-01 00:00:00 UTC.
  std::int64_t time = 0;
  /// Its line, as the list gives it.
  std::string line;
};

/// One archive as the list gives it.
struct ListedArchive {
  /// Its bare file name.
  std::string name;
  std::uint64_t size = 0;
  /// The SHA-256 digest of its bytes, 64 lower-case hexadecimal digits.
  std::string digest;
  std::vector<ListedMember> members;
};

/// The archives `text` lists; nothing when it is not a list as the release
/// kit writes one: lines ending CR LF; comments starting ";"; "archive SIZE
/// DIGEST NAME", then its members, each "f SIZE DAY TIME PATH" or "d - DAY
/// TIME PATH/", the time in UTC as "YYYY-MM-DD HH:MM:SS" from 1980 on. Each
/// archive is named once, and every path stays below the install
/// directory: relative, under "pendrake/", without "." or ".." parts, a
/// drive, a "\" or a character Windows refuses in names, and no part is a
/// device's name. A list the kit would refuse to write is not its list.
std::optional<std::vector<ListedArchive>> ParseContentsList(const std::string& text);

/// Whether `a` and `b` name one archive: Windows names files without regard
/// to the case of ASCII letters.
bool SameArchiveName(const std::string& a, const std::string& b);

/// The member that `line` gives, when it is one member's line as such a
/// list gives it (without its CR LF); nothing otherwise.
std::optional<ListedMember> ReadMember(const std::string& line);

}  // namespace pendrake

#endif  // PENDRAKE_ARCHIVES_CONTENTS_LIST_H_
