// The names of the files a backend writes beside a target before they take
// its place. Both backends use these and nothing else, so a later run can
// tell its own leftovers by their exact names: it never looks at a file for
// a pattern, and never removes one that merely looks like a temporary.
#ifndef PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
#define PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_

#include <string>

namespace pendrake {

/// Where the new file for `target` is written before it is renamed over
/// `target`: beside it, its three-letter extension replaced by "~pd"
/// (setenv.bat: setenv.~pd). The path is exactly as long as `target`'s, so
/// wherever the target's path fits the system's limit (MAX_PATH), so does
/// this one. A name without such an extension gets ".~pd" appended.
std::string TemporaryNameFor(const std::string& target);

/// How long a run waits for a temporary that a live run holds (that run is
/// writing the same target and puts it in place within moments) before it
/// gives up its own write: kLeftoverWaits steps of kLeftoverWaitMs.
constexpr int kLeftoverWaits = 600;
constexpr int kLeftoverWaitMs = 50;

/// Where an old `target` is set aside while the new file takes its name, on
/// systems that cannot replace a file in one step: "~po" in the same way
/// (setenv.bat: setenv.~po).
std::string AsideNameFor(const std::string& target);

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_TEMPORARY_NAMES_H_
