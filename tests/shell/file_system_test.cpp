/*
 * Runs HostFileSystem against real files in a temporary directory, and against a pipe for the
 * interrupted read. Failures come back as negative errno values in the result itself, so the tests
 * compare return values and do not consult errno. Details such as size, kind and mode come back
 * through a pointer the caller passes in.
 */
#include "shell/file_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_drive.h"

TEST(HostFileSystem, ReportsFailuresAsNegativeErrno) {
  ScopedTempDir dir;
  dir.WriteFile("file", "12345");
  dir.MakeDirectory("sub");
  HostFileSystem fs;
  // The calls run while this array is initialised, from top to bottom; the loop below only
  // compares their results.
  struct Row {
    const char* what;
    int result;
    int expected;
  } rows[] = {
      {"open missing", fs.Open(dir.HostPath("missing").c_str(), O_RDONLY, 0), -ENOENT},
      {"open below a file", fs.Open(dir.HostPath("file/x").c_str(), O_RDONLY, 0), -ENOTDIR},
      {"open a directory for writing", fs.Open(dir.HostPath("sub").c_str(), O_WRONLY, 0), -EISDIR},
      {"exclusive create of an existing file",
       fs.Open(dir.HostPath("file").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666), -EEXIST},
      {"unlink missing", fs.Unlink(dir.HostPath("missing").c_str()), -ENOENT},
      {"rename missing",
       fs.Rename(dir.HostPath("missing").c_str(), dir.HostPath("x").c_str()), -ENOENT},
      {"close a bad descriptor", fs.Close(-1), -EBADF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.result, row.expected);
  }
}

TEST(HostFileSystem, StatAndListDirectory) {
  ScopedTempDir dir;
  dir.WriteFile("a.txt", "12345");
  dir.MakeDirectory("sub");
  // The target is relative, so it resolves from the folder that holds the link, not from the
  // current directory.
  ASSERT_EQ(::symlink("a.txt", dir.HostPath("link").c_str()), 0);
  HostFileSystem fs;

  FileInfo info;
  ASSERT_EQ(fs.Stat(dir.HostPath("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 5);
  ASSERT_EQ(fs.Stat(dir.HostPath("sub").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  // Stat follows the link and reports on a.txt, hence a regular file.
  ASSERT_EQ(fs.Stat(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);

  std::vector<std::string> names;
  std::vector<EntryKind> kinds;
  ASSERT_EQ(fs.ListDirectory(dir.Path().c_str(),
                             [&](std::string_view name, EntryKind kind) {
                               names.emplace_back(name);
                               kinds.push_back(kind);
                             }),
            0);
  // Listing order is up to the host, so any order passes, but an entry for "." or ".." would fail.
  EXPECT_THAT(names, testing::UnorderedElementsAre("a.txt", "sub", "link"));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // The entry kind is a hint: a symbolic link is left for Stat to follow.
    if (names[i] == "link") {
      EXPECT_EQ(kinds[i], EntryKind::kUnknown);
    } else if (names[i] == "sub") {
      // Some file systems give no type with a directory entry, so kUnknown is accepted here too.
      EXPECT_THAT(kinds[i], testing::AnyOf(EntryKind::kDirectory, EntryKind::kUnknown));
    }
  }
  EXPECT_EQ(fs.ListDirectory(dir.HostPath("missing").c_str(), [](std::string_view, EntryKind) {}),
            -ENOENT);

  SpaceInfo space;
  EXPECT_EQ(fs.FreeSpace(dir.Path().c_str(), &space), 0);
}

TEST(HostFileSystem, WritesReadsAndTruncates) {
  ScopedTempDir dir;
  HostFileSystem fs;
  std::string path = dir.HostPath("f");
  int fd = fs.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0640);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fs.Write(fd, "hello world", 11), 11);
  // Pwrite overwrites the first five bytes, leaving "HELLO world".
  EXPECT_EQ(fs.Pwrite(fd, "HELLO", 5, 0), 5);
  char buffer[16] = {};
  // Asks for 16 bytes from offset 6 of an 11-byte file: the 5 that remain are a short count, not
  // an error.
  EXPECT_EQ(fs.Pread(fd, buffer, sizeof buffer, 6), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(fs.Ftruncate(fd, 4), 0);
  // Unlike the mode given to Open, this one is not reduced by the umask, so exactly 0600 can be
  // expected below.
  EXPECT_EQ(fs.Fchmod(fd, 0600), 0);
  FileInfo info;
  ASSERT_EQ(fs.Fstat(fd, &info), 0);
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(info.mode, 0600u);
  EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(dir.ReadFile("f"), "HELL");
}

namespace {
// Atomic because the handler raises it on the reading thread while the writer thread polls it.
std::atomic<int> interrupts{0};
void CountInterrupt(int) { ++interrupts; }
}  // namespace

TEST(HostFileSystem, ReadRetriesWhenASignalInterruptsIt) {
  struct sigaction action = {};
  action.sa_handler = CountInterrupt;  // no SA_RESTART: read fails with EINTR
  struct sigaction old_action;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old_action), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  interrupts = 0;
  // Taken before the thread starts: inside the lambda, pthread_self would name the writer.
  pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    // Signal until one has been taken, then a few more so that at least one
    // lands inside the blocked read; the bytes follow after them.
    while (interrupts < 5) {
      ::pthread_kill(reader, SIGUSR1);
      // Pending signals of the same number merge into one, so the pause gives each a chance to be
      // taken before the next.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The pipe stays empty until five signals have been counted, so a Read that gave up on EINTR
    // would return an error instead of 2.
    ASSERT_EQ(::write(pipe_fds[1], "ok", 2), 2);
  });
  HostFileSystem fs;
  char buffer[2] = {};
  ssize_t n = fs.Read(pipe_fds[0], buffer, sizeof buffer);
  // The writer uses pipe_fds by reference, so it must finish before the descriptors are closed.
  writer.join();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(buffer, 2), "ok");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::sigaction(SIGUSR1, &old_action, nullptr);
}
