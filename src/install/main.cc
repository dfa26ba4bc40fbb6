// The entry point: the process-wide settings, the real platform, the run.
#include <csignal>

#include "common/failure.h"
#include "install/install_sequence.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console line that cannot be written is passed over, as WriteFile on a
  // closed pipe fails on Windows: a reader that went away must not end the
  // run between two steps. (Only POSIX systems have the signal.)
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGCHLD
  // A parent that ignores SIGCHLD would have its children reaped unseen, and
  // no archive tool's end could be waited for.
  std::signal(SIGCHLD, SIG_DFL);
#endif
  pendrake::InstallOutOfMemoryHandler();
  std::unique_ptr<pendrake::Platform> platform = pendrake::MakeSystemPlatform(argc, argv);
  return pendrake::RunInstall(*platform);
}
