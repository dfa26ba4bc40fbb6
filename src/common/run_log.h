// The line each run adds to the log an administrator names: one file, on a
// share typically, that every machine's runs of install and remove append
// to, so that a fleet's state can be read in one place.
#ifndef PENDRAKE_COMMON_RUN_LOG_H_
#define PENDRAKE_COMMON_RUN_LOG_H_

#include <string>

#include "common/console.h"
#include "platform/platform.h"

namespace pendrake {

/// The environment variable that names the log; no line is written where
/// it is not set or empty.
inline constexpr char kRunLogVariable[] = "PENDRAKE_LOG";

/// The first line of every log, naming its columns, which tab characters
/// separate. A file that does not begin with it is not a log this program
/// writes, and nothing is appended to it.
inline constexpr char kRunLogHeader[] =
    "pendrake run (UTC)\tcomputer\tuser\tprogram\tinstall directory\tstatus\tlast line";

/// How long an append waits while other runs append, in milliseconds: far
/// more than a few hundred machines that log on at once take to append a
/// line each over a network.
inline constexpr std::uint32_t kRunLogWaitMilliseconds = 20 * 1000;

/// One line of the log, without its CR LF: the time, the computer, the
/// user, the program ("install" or "remove"), the install directory as
/// typed, "status N" and the last line the run printed. A tab, CR, LF or
/// other control character in any of them is written as a blank, so that
/// the line stays one line of seven columns.
std::string RunLogLine(const UtcTime& time, const std::string& computer, const std::string& user,
                       const std::string& program, const std::string& InstallDir, int status,
                       const std::string& last_line);

/// Appends the run's line to the log the environment names, once the run
/// has ended with `status` and printed its last line on `console`. A log
/// that cannot be written changes nothing of the run: the console says
/// that the line was not written, and why.
void WriteRunLog(Console& console, Platform& platform, const std::string& program, int status);

}  // namespace pendrake

#endif  // PENDRAKE_COMMON_RUN_LOG_H_
