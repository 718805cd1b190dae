#include "shell/files/file_system.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/base/signals.h"
#include "support/scoped_umask.h"
#include "support/temp_drive.h"

namespace {

// Opens with `open`, closes what it opened; the result of the open.
int OpenResult(FileSystem& fs, int (FileSystem::*open)(const char*, FileHandle*, FileInfo*),
               const std::string& path) {
  FileHandle handle = kNoFile;
  FileInfo info;
  int result = (fs.*open)(path.c_str(), &handle, &info);
  if (result == 0) fs.Close(handle);
  return result;
}

int CreateResult(FileSystem& fs, const std::string& path) {
  FileHandle handle = kNoFile;
  int result = fs.CreateNew(path.c_str(), 0666, &handle);
  if (result == 0) fs.Close(handle);
  return result;
}

}  // namespace

TEST(HostFileSystem, ReportsFailuresAsNegativeErrno) {
  ScopedTempDir dir;
  dir.WriteFile("file", "12345");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::mkfifo(dir.HostPath("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("file", dir.HostPath("link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.HostPath("dangling").c_str()), 0);
  HostFileSystem fs;
  const auto read = &FileSystem::OpenToRead;
  const auto rewrite = &FileSystem::OpenToRewrite;
  const auto compare = &FileSystem::OpenToCompare;
  struct Row {
    const char* what;
    int result;
    int expected;
  } rows[] = {
      {"read a missing file", OpenResult(fs, read, dir.HostPath("missing")), -ENOENT},
      {"read below a file", OpenResult(fs, read, dir.HostPath("file/x")), -ENOTDIR},
      {"read a directory", OpenResult(fs, read, dir.HostPath("sub")), -EISDIR},
      {"read a FIFO: refused, without waiting", OpenResult(fs, read, dir.HostPath("fifo")),
       -EPERM},
      {"read through a link", OpenResult(fs, read, dir.HostPath("link")), 0},
      {"compare a file", OpenResult(fs, compare, dir.HostPath("file")), 0},
      {"compare a link", OpenResult(fs, compare, dir.HostPath("link")), -ELOOP},
      {"compare a dangling link", OpenResult(fs, compare, dir.HostPath("dangling")), -ELOOP},
      {"compare a FIFO: refused, without waiting", OpenResult(fs, compare, dir.HostPath("fifo")),
       -EPERM},
      {"compare a directory", OpenResult(fs, compare, dir.HostPath("sub")), -EISDIR},
      {"rewrite a missing file", OpenResult(fs, rewrite, dir.HostPath("missing")), -ENOENT},
      {"rewrite a directory", OpenResult(fs, rewrite, dir.HostPath("sub")), -EISDIR},
      {"rewrite a link", OpenResult(fs, rewrite, dir.HostPath("link")), -ELOOP},
      {"rewrite a dangling link", OpenResult(fs, rewrite, dir.HostPath("dangling")), -ELOOP},
      {"create over a file", CreateResult(fs, dir.HostPath("file")), -EEXIST},
      {"create over a link", CreateResult(fs, dir.HostPath("link")), -EEXIST},
      {"create over a dangling link", CreateResult(fs, dir.HostPath("dangling")), -EEXIST},
      {"create in a missing directory", CreateResult(fs, dir.HostPath("missing/x")), -ENOENT},
      {"remove a missing name", fs.Remove(dir.HostPath("missing").c_str()), -ENOENT},
      {"rename a missing name",
       fs.Rename(dir.HostPath("missing").c_str(), dir.HostPath("x").c_str()), -ENOENT},
      {"close a bad handle", fs.Close(-1), -EBADF},
      {"sync a missing folder", fs.SyncFileSystem(dir.HostPath("missing").c_str()), -ENOENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.result, row.expected);
  }
  // Nothing was made where the dangling link points.
  EXPECT_FALSE(dir.Exists("nowhere"));
  EXPECT_EQ(dir.ReadFile("file"), "12345");
}

TEST(HostFileSystem, InfoLinksAndListing) {
  ScopedTempDir dir;
  dir.WriteFile("a.txt", "12345");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::symlink("a.txt", dir.HostPath("link").c_str()), 0);
  ASSERT_EQ(::link(dir.HostPath("a.txt").c_str(), dir.HostPath("hard").c_str()), 0);
  HostFileSystem fs;

  FileInfo info;
  ASSERT_EQ(fs.Info(dir.HostPath("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.links, 2u);
  ASSERT_EQ(fs.Info(dir.HostPath("sub").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  ASSERT_EQ(fs.Info(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  ASSERT_EQ(fs.LinkInfo(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kSymbolicLink);
  ASSERT_EQ(fs.LinkInfo(dir.HostPath("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);

  std::string target;
  ASSERT_EQ(fs.ReadLink(dir.HostPath("link").c_str(), &target), 0);
  EXPECT_EQ(target, "a.txt");
  const std::string long_target(1000, 'x');
  ASSERT_EQ(::symlink(long_target.c_str(), dir.HostPath("long").c_str()), 0);
  ASSERT_EQ(fs.ReadLink(dir.HostPath("long").c_str(), &target), 0);
  EXPECT_EQ(target, long_target);
  EXPECT_EQ(fs.ReadLink(dir.HostPath("a.txt").c_str(), &target), -EINVAL);

  std::vector<std::string> names;
  std::vector<EntryKind> kinds;
  ASSERT_EQ(fs.ListDirectory(dir.Path().c_str(),
                             [&](std::string_view name, EntryKind kind) {
                               names.emplace_back(name);
                               kinds.push_back(kind);
                             }),
            0);
  EXPECT_THAT(names, testing::UnorderedElementsAre("a.txt", "sub", "link", "hard", "long"));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // The entry kind is a hint: a symbolic link is left for Info to follow.
    if (names[i] == "link") {
      EXPECT_EQ(kinds[i], EntryKind::kUnknown);
    } else if (names[i] == "sub") {
      EXPECT_THAT(kinds[i], testing::AnyOf(EntryKind::kDirectory, EntryKind::kUnknown));
    }
  }
  EXPECT_EQ(fs.ListDirectory(dir.HostPath("missing").c_str(), [](std::string_view, EntryKind) {}),
            -ENOENT);

  SpaceInfo space;
  EXPECT_EQ(fs.FreeSpace(dir.Path().c_str(), &space), 0);
  EXPECT_EQ(fs.SyncFileSystem(dir.Path().c_str()), 0);
}

// A folder's lock is the folder itself, opened read-only: nothing appears
// in it. A second take is refused (also in this process: the lock belongs
// to the open folder) and names the holder; the lock goes with the handle,
// and with the process that held it, however it ended.
TEST(HostFileSystem, LocksAFolderAndAnOpenFile) {
  ScopedTempDir dir;
  HostFileSystem fs;
  const std::string folder = dir.HostPath("elm");
  ASSERT_EQ(fs.MakeDirectory(folder.c_str()), 0);
  FileHandle lock = kNoFile;
  ProcessNumber holder = -1;
  ASSERT_EQ(fs.LockFolder(folder.c_str(), &lock, &holder), 0);
  EXPECT_EQ(holder, 0);
  FileHandle second = kNoFile;
  EXPECT_EQ(fs.LockFolder(folder.c_str(), &second, &holder), -EWOULDBLOCK);
  EXPECT_EQ(holder, ::getpid());
  int entries = 0;
  fs.ListDirectory(folder.c_str(), [&](std::string_view, EntryKind) { ++entries; });
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(fs.UnlockFolder(lock), 0);
  ASSERT_EQ(fs.LockFolder(folder.c_str(), &second, &holder), 0);
  EXPECT_EQ(fs.UnlockFolder(second), 0);
  EXPECT_EQ(fs.LockFolder(dir.HostPath("missing").c_str(), &second, &holder), -ENOENT);
  dir.WriteFile("file", "x");
  EXPECT_EQ(fs.LockFolder(dir.HostPath("file").c_str(), &second, &holder), -ENOTDIR);

  // A child holds it and is killed: the next take finds it free.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileHandle held = kNoFile;
    ProcessNumber ignored = 0;
    // The parent takes and lets go of the lock while it waits for this
    // child to hold it: a try that meets the parent's hold tries again.
    int taken = -1;
    for (int tries = 0; tries < 2000 && (taken = fs.LockFolder(folder.c_str(), &held, &ignored)) != 0;
         ++tries) {
      ::usleep(1000);
    }
    if (taken != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int taken = 0;
  while ((taken = fs.LockFolder(folder.c_str(), &second, &holder)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    fs.UnlockFolder(second);  // the child has not taken it yet
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(taken, -EWOULDBLOCK);
  EXPECT_EQ(holder, child);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(fs.LockFolder(folder.c_str(), &second, &holder), 0);
  EXPECT_EQ(fs.UnlockFolder(second), 0);

  // The same on an open file, for a lock file's holder.
  FileHandle a = kNoFile, b = kNoFile;
  FileInfo info;
  ASSERT_EQ(fs.OpenToRead(dir.HostPath("file").c_str(), &a, &info), 0);
  ASSERT_EQ(fs.OpenToRead(dir.HostPath("file").c_str(), &b, &info), 0);
  EXPECT_EQ(fs.LockOpenFile(a, &holder), 0);
  EXPECT_EQ(fs.LockOpenFile(b, &holder), -EWOULDBLOCK);
  EXPECT_EQ(holder, ::getpid());
  fs.Close(a);
  EXPECT_EQ(fs.LockOpenFile(b, &holder), 0);
  fs.Close(b);
}

TEST(HostFileSystem, WritesReadsAndTruncates) {
  ScopedTempDir dir;
  HostFileSystem fs;
  const std::string path = dir.HostPath("f");
  ScopedUmask mask(022);
  FileHandle handle = kNoFile;
  ASSERT_EQ(fs.CreateNew(path.c_str(), 0666, &handle), 0);
  EXPECT_EQ(fs.Write(handle, "hello world", 11), 11);
  EXPECT_EQ(fs.WriteAt(handle, "HELLO", 5, 0), 5);
  EXPECT_EQ(fs.Close(handle), 0);

  FileInfo info;
  ASSERT_EQ(fs.OpenToRead(path.c_str(), &handle, &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 11);
  EXPECT_EQ(info.permissions, 0644u);  // 0666 less the umask
  char buffer[16] = {};
  EXPECT_EQ(fs.ReadAt(handle, buffer, sizeof buffer, 6), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(fs.Read(handle, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "HELLO");
  EXPECT_EQ(fs.Close(handle), 0);

  ASSERT_EQ(fs.OpenToRewrite(path.c_str(), &handle, &info), 0);
  EXPECT_EQ(info.size, 11);  // nothing truncated by the open
  EXPECT_EQ(info.links, 1u);
  EXPECT_EQ(fs.Truncate(handle, 4), 0);
  EXPECT_EQ(fs.SetPermissions(handle, 0600), 0);
  EXPECT_EQ(fs.Close(handle), 0);
  ASSERT_EQ(fs.Info(path.c_str(), &info), 0);
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(info.permissions, 0600u);
  EXPECT_EQ(dir.ReadFile("f"), "HELL");

  dir.WriteFile("g", "other");
  EXPECT_EQ(fs.Rename(dir.HostPath("g").c_str(), path.c_str()), 0);
  EXPECT_EQ(dir.ReadFile("f"), "other");
  EXPECT_EQ(fs.Remove(path.c_str()), 0);
  EXPECT_FALSE(dir.Exists("f"));
}

TEST(HostFileSystem, OpenToReportTakesTheNameAsAShellsRedirectionDoesButEmptiesNothing) {
  ScopedTempDir dir;
  dir.WriteFile("old", "old text");
  dir.WriteFile("target", "target text");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::symlink("target", dir.HostPath("link").c_str()), 0);
  ASSERT_EQ(::symlink("made", dir.HostPath("dangling").c_str()), 0);
  HostFileSystem fs;
  ScopedUmask mask(022);
  struct Row {
    const char* what;
    std::string path;
    int expected;
    const char* file;    // what holds the bytes written, "" for none
    const char* before;  // what it holds once opened, before it is emptied
  } rows[] = {
      {"a missing file: made", dir.HostPath("new"), 0, "new", ""},
      {"a file: kept as it was", dir.HostPath("old"), 0, "old", "old text"},
      {"a link: followed", dir.HostPath("link"), 0, "target", "target text"},
      {"a dangling link: its target made", dir.HostPath("dangling"), 0, "made", ""},
      {"a device", "/dev/null", 0, "", ""},
      {"a directory", dir.HostPath("sub"), -EISDIR, "", ""},
      {"in a missing directory", dir.HostPath("missing/x"), -ENOENT, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FileHandle handle = kNoFile;
    FileInfo opened;
    ASSERT_EQ(fs.OpenToReport(row.path.c_str(), &handle, &opened), row.expected);
    if (row.expected != 0) continue;
    const std::string before = *row.file == '\0' ? "" : dir.ReadFile(row.file);
    if (opened.kind == EntryKind::kRegular) {
      EXPECT_EQ(fs.Truncate(handle, 0), 0);
    }
    EXPECT_EQ(fs.Write(handle, "report", 6), 6);
    EXPECT_EQ(fs.Close(handle), 0);
    if (*row.file == '\0') {
      EXPECT_EQ(opened.kind, EntryKind::kOther);
      continue;
    }
    EXPECT_EQ(before, row.before);
    EXPECT_EQ(dir.ReadFile(row.file), "report");
    FileInfo info;
    ASSERT_EQ(fs.Info(dir.HostPath(row.file).c_str(), &info), 0);
    EXPECT_EQ(info.kind, EntryKind::kRegular);
    EXPECT_TRUE(SameIdentity(opened.identity, info.identity));
  }
  FileInfo info;
  ASSERT_EQ(fs.Info(dir.HostPath("new").c_str(), &info), 0);
  EXPECT_EQ(info.permissions, 0644u);  // 0666 less the umask
  ASSERT_EQ(fs.LinkInfo(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kSymbolicLink);  // the link itself stays
}

// Whether two paths name one file by the identity Info gives (what the
// command line tells its files apart by); -errno when one cannot be seen.
int SameByIdentity(FileSystem& fs, const std::string& first, const std::string& second,
                   bool* same) {
  FileInfo a, b;
  int result = fs.Info(first.c_str(), &a);
  if (result == 0) result = fs.Info(second.c_str(), &b);
  if (result == 0) *same = SameIdentity(a.identity, b.identity);
  return result;
}

TEST(HostFileSystem, InfoTellsOneFileByDeviceAndInode) {
  ScopedTempDir dir;
  dir.WriteFile("a", "same bytes");
  dir.WriteFile("b", "same bytes");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::link(dir.HostPath("a").c_str(), dir.HostPath("hard").c_str()), 0);
  ASSERT_EQ(::symlink("a", dir.HostPath("link").c_str()), 0);
  HostFileSystem fs;
  struct Row {
    const char* what;
    const char* second;
    int result;
    bool same;
  } rows[] = {
      {"the same name", "a", 0, true},
      {"another spelling", "sub/../a", 0, true},
      {"a hard link", "hard", 0, true},
      {"a symbolic link", "link", 0, true},
      {"another file of the same bytes", "b", 0, false},
      {"a directory", "sub", 0, false},
      {"a missing file", "missing", -ENOENT, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool same = !row.same;
    EXPECT_EQ(SameByIdentity(fs, dir.HostPath("a"), dir.HostPath(row.second), &same),
              row.result);
    if (row.result == 0) {
      EXPECT_EQ(same, row.same);
    }
    // Either way round.
    same = !row.same;
    EXPECT_EQ(SameByIdentity(fs, dir.HostPath(row.second), dir.HostPath("a"), &same),
              row.result);
    if (row.result == 0) {
      EXPECT_EQ(same, row.same);
    }
  }
}

TEST(HostFileSystem, MakeDirectoryMakesOneAndNothingThroughALink) {
  ScopedTempDir dir;
  dir.WriteFile("file", "x");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::symlink("nowhere", dir.HostPath("dangling").c_str()), 0);
  HostFileSystem fs;
  ScopedUmask mask(022);
  struct Row {
    const char* what;
    const char* path;
    int expected;
  } rows[] = {
      {"a new directory", "new", 0},
      {"one in a new one", "new/inner", 0},
      {"a directory that is there", "sub", -EEXIST},
      {"over a file", "file", -EEXIST},
      {"over a dangling link", "dangling", -EEXIST},
      {"below a missing directory", "missing/x", -ENOENT},
      {"below a file", "file/x", -ENOTDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(fs.MakeDirectory(dir.HostPath(row.path).c_str()), row.expected);
  }
  FileInfo info;
  ASSERT_EQ(fs.Info(dir.HostPath("new/inner").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  EXPECT_EQ(info.permissions, 0755u);  // 0777 less the umask
  EXPECT_FALSE(dir.Exists("nowhere"));
  EXPECT_FALSE(dir.Exists("missing"));
}

TEST(HostFileSystem, TellsRunningProcessesFromGoneOnes) {
  HostFileSystem fs;
  EXPECT_EQ(fs.ProcessId(), ::getpid());
  EXPECT_TRUE(fs.ProcessIsRunning(fs.ProcessId()));
  EXPECT_TRUE(fs.ProcessIsRunning(1));  // another user's process runs too
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(fs.ProcessIsRunning(child));
  EXPECT_FALSE(fs.ProcessIsRunning(0));
  EXPECT_FALSE(fs.ProcessIsRunning(-5));
  EXPECT_FALSE(fs.ProcessIsRunning(ProcessNumber{1} << 40));
}

namespace {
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
  pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    // Signal until one has been taken, then a few more so that at least one
    // lands inside the blocked read; the bytes follow after them.
    while (interrupts < 5) {
      ::pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(::write(pipe_fds[1], "ok", 2), 2);
  });
  HostFileSystem fs;
  char buffer[2] = {};
  std::int64_t n = fs.Read(pipe_fds[0], buffer, sizeof buffer);
  writer.join();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(buffer, 2), "ok");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::sigaction(SIGUSR1, &old_action, nullptr);
}

TEST(HostFileSystem, AReadGivesWayToATerminationSignal) {
  struct sigaction action = {};
  action.sa_handler = CountInterrupt;
  struct sigaction old_action;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old_action), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  interrupts = 0;
  // As if SIGTERM had come: the next interruption ends the wait.
  SimulateTerminationSignal(SIGTERM);
  pthread_t reader = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  HostFileSystem fs;
  char buffer[2] = {};
  std::int64_t n = fs.Read(pipe_fds[0], buffer, sizeof buffer);
  done = true;
  interrupter.join();
  SimulateTerminationSignal(0);
  EXPECT_EQ(n, -EINTR);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::sigaction(SIGUSR1, &old_action, nullptr);
}
