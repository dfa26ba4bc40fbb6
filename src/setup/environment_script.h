// setenv.bat, the script that puts the tools in front of PATH.
#ifndef PENDRAKE_SETUP_ENVIRONMENT_SCRIPT_H_
#define PENDRAKE_SETUP_ENVIRONMENT_SCRIPT_H_

#include <optional>
#include <string>

#include "platform/platform.h"

namespace pendrake {

/// The one line of setenv.bat, with its CR LF: "path=" `install_dir`
/// "\pendrake\bin;%path%", or, for a directory holding a character that
/// cmd.exe would act on (& | < > ^ %), the same put literally as
/// set "path=...;%path%" with each % of the directory doubled. The
/// directory is read by character in the code page whose lead bytes are
/// `lead`.
std::string EnvironmentScriptLine(const std::string& install_dir, const LeadBytes& lead);

/// Where setenv.bat goes: in `install_dir`.
std::string EnvironmentScriptPath(const std::string& install_dir);

/// The bytes setenv.bat holds for `install_dir` (its full form): its one
/// line, naming the directory in the console's code page (its short form
/// where it has no exact one there, or holds a ";"); nothing where no
/// script can name it.
std::optional<std::string> EnvironmentScriptText(Platform& platform,
                                                 const std::string& install_dir);

/// Writes setenv.bat for `install_dir` at `path`, replacing one that is there whole
/// or not at all; a read-only one is left alone. The line is in the console's
/// (OEM) code page, in which cmd.exe and COMMAND.COM read batch files. Where
/// the directory's name has no OEM form, or holds a ";" (which would split
/// PATH), the line names the directory by its short 8.3 form, which has
/// neither; without one, no script is written. Nor for a directory whose
/// name holds a line break, which no one-line script can hold. Returns
/// whether the script is there for the user to run: written, or a
/// read-only one that its owner keeps. Raises nothing.
bool WriteEnvironmentScript(Platform& platform, const std::string& install_dir,
                            const std::string& path);

}  // namespace pendrake

#endif  // PENDRAKE_SETUP_ENVIRONMENT_SCRIPT_H_
