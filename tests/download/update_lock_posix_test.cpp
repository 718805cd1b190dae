// The update's lock on POSIX where a name is no file of ours: a FIFO (never
// opened, so never waited on), a symbolic link (never followed, its target
// untouched, a dangling one never made real, one to a device never opened).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "download/update_lock.h"
#include "support/temp_drive.h"

namespace {

TEST(UpdateLockPosixTest, NamesThatAreNoLockFile) {
  ScopedTempDir dir;
  const std::string path = dir.HostPath("update.lock");
  dir.WriteFile("target", "someone's file");
  struct Row {
    const char* what;
    std::function<void()> make;
    NotALock expected;
  };
  const Row rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, NotALock::kFifo},
      {"a link", [&] { ASSERT_EQ(::symlink(dir.HostPath("target").c_str(), path.c_str()), 0); },
       NotALock::kSymbolicLink},
      {"a dangling link", [&] { ASSERT_EQ(::symlink(dir.HostPath("nowhere").c_str(), path.c_str()), 0); },
       NotALock::kSymbolicLink},
      {"a link to a device", [&] { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); },
       NotALock::kSymbolicLink},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.make();
    UpdateLock lock;
    const LockTry attempt = lock.TryTake(path, 4242);
    EXPECT_EQ(attempt.result, LockTry::Result::kNotALock);
    EXPECT_EQ(attempt.what, row.expected);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(dir.ReadFile("target"), "someone's file");
    EXPECT_FALSE(dir.Exists("nowhere"));
    ::unlink(path.c_str());
  }
}

}  // namespace
