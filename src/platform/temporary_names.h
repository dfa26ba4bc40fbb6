// The names of the files written beside a target before they take its
// place. A run records the ones it makes (see file_placement.h); a name is
// never taken for proof that a file is ours.
#ifndef PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
#define PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_

#include <string>
#include <vector>

namespace pendrake {

/// The names the new file for `target` may take beside it before it is
/// renamed over `target`, in the order they are tried: its three-letter
/// extension replaced by "~pd" (setenv.bat: setenv.~pd), then "~p1" to
/// "~p9" in its place, for when a user's files have the earlier ones. A name
/// without such an extension gets ".~pd" appended. Where the extension is
/// replaced, every name is exactly as long as `target`, so wherever the
/// target's path fits the system's limit (MAX_PATH), so do these.
std::vector<std::string> TemporaryNamesFor(const std::string& target);

/// Where an old `target` is set aside while the new file takes its name, on
/// systems that cannot replace a file in one step: "~po", then "~o1" to
/// "~o9", in the same way (setenv.bat: setenv.~po).
std::vector<std::string> AsideNamesFor(const std::string& target);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
