// Checks on what a run wrote to standard output.
#ifndef PENDRAKE_TESTS_SUPPORT_TRANSCRIPT_H_
#define PENDRAKE_TESTS_SUPPORT_TRANSCRIPT_H_

#include <gtest/gtest.h>

#include <string>

namespace pendrake {

/// Whether `transcript` ends with exactly `ending`; says what it ends with
/// when not.
inline testing::AssertionResult EndsWith(const std::string& transcript, const std::string& ending) {
  if (transcript.size() >= ending.size() &&
      transcript.compare(transcript.size() - ending.size(), ending.size(), ending) == 0) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "the transcript ends with\n"
         << testing::PrintToString(transcript.substr(transcript.size() > ending.size() + 40
                                                         ? transcript.size() - ending.size() - 40
                                                         : 0))
         << "\nnot with\n"
         << testing::PrintToString(ending);
}

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_TRANSCRIPT_H_
