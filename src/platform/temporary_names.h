// The names of the files written beside a target before they take its
// place. A run records the ones it makes (see file_placement.h); a name is
// never taken for proof that a file is ours.
#ifndef PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
#define PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_

#include <string>
#include <vector>

namespace pendrake {

/// Where the new file for `target` is written before it is renamed over
/// `target`: beside it, its three-letter extension replaced by "~pd"
/// (setenv.bat: setenv.~pd). The path is exactly as long as `target`'s, so
/// wherever the target's path fits the system's limit (MAX_PATH), so does
/// this one. A name without such an extension gets ".~pd" appended.
std::string TemporaryNameFor(const std::string& target);

/// Where an old `target` is set aside while the new file takes its name, on
/// systems that cannot replace a file in one step: "~po" in the same way
/// (setenv.bat: setenv.~po).
std::string AsideNameFor(const std::string& target);

/// The names a temporary for `target` may take, in the order they are
/// tried: TemporaryNameFor's first, then "~p1" to "~p9" in its place, for
/// when a user's files have the earlier ones. All are as long as the first.
std::vector<std::string> TemporaryNamesFor(const std::string& target);

/// The same for an old file set aside: AsideNameFor's, then "~o1" to "~o9".
std::vector<std::string> AsideNamesFor(const std::string& target);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
