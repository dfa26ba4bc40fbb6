// The exit statuses of install and remove, one for each way a run ends.
//
// 0 and 1 are the installer's own: 0 at every end of the sequence that
// leaves nothing to do (complete, nothing new, the usage screen, no
// archives), 1 after the failure report. The others tell a logon script or
// a deployment tool what to do next, and are numbered so that an
// `if errorlevel` ladder, which is true for a status or any above it, reads
// them from the highest down: the later the remedy, the higher the status.
#ifndef PENDRAKE_COMMON_EXIT_STATUS_H_
#define PENDRAKE_COMMON_EXIT_STATUS_H_

namespace pendrake {

enum ExitStatus : int {
  /// Done, or nothing to do.
  kStatusDone = 0,
  /// The failure report: a failure ended the run; a rerun starts over.
  kStatusFailure = 1,
  /// Installed the archives one run takes; more remain: run again.
  kStatusMoreRemain = 2,
  /// Changed, but not finished: one rerun finishes once the problem named
  /// is gone (a file in use, a full disk).
  kStatusIncomplete = 3,
  /// Refused before any change: what was named must be mended first (the
  /// current directory, the install directory, the user's settings).
  kStatusRefused = 4,
  /// Another install or remove held the machine for the whole wait: try
  /// again later.
  kStatusBusy = 5,
};

}  // namespace pendrake

#endif  // PENDRAKE_COMMON_EXIT_STATUS_H_
