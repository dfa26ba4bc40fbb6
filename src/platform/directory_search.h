// The rules of a Windows directory search, for the platforms that must
// follow them without the Windows call: which names a wildcard matches and
// in which order the entries come.
#ifndef PENDRAKE_PLATFORM_DIRECTORY_SEARCH_H_
#define PENDRAKE_PLATFORM_DIRECTORY_SEARCH_H_

#include <string>

namespace pendrake {

/// Whether `name` matches `pattern`, with "*" for any run of characters and
/// "?" for any one, without regard to letter case.
bool MatchesWildcard(const std::string& pattern, const std::string& name);

/// The order NTFS and Wine return entries in: by upper-cased name, ties by
/// the bytes themselves.
bool SearchesBefore(const std::string& a, const std::string& b);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_DIRECTORY_SEARCH_H_
