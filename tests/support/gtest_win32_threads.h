// Forced into every GoogleTest translation unit of the Windows builds.
//
// The compilers of the win32 thread model (the ones the shipped program
// needs) have no std::mutex or std::condition_variable, and GoogleTest's
// Notification, which only its own multi-threaded tests use, is built on
// them. Our tests start no threads, so a Notification that never waits
// serves; GoogleTest's own locks are Windows critical sections either way.
#ifndef PENDRAKE_TESTS_SUPPORT_GTEST_WIN32_THREADS_H_
#define PENDRAKE_TESTS_SUPPORT_GTEST_WIN32_THREADS_H_

#ifdef __cplusplus
#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  void Notify() { notified_ = true; }
  void WaitForNotification() const {}

 private:
  bool notified_ = false;
};

}  // namespace internal
}  // namespace testing
#endif  // __cplusplus

#endif  // PENDRAKE_TESTS_SUPPORT_GTEST_WIN32_THREADS_H_
