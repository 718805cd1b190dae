// The seam's shared operations: every byte written or a full disk said,
// a file read whole, folders made as mkdir -p makes them.
#include "shell/files/file_operations.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class FileOperationsTest : public ::testing::Test {
 protected:
  // A new file `name` holding what `write` put there, and its result.
  int WriteNew(const std::string& name, const std::function<int(FileHandle)>& write) {
    FileHandle file = kNoFile;
    EXPECT_EQ(faulty_.CreateNew(dir_.HostPath(name).c_str(), 0666, &file), 0);
    const int result = write(file);
    faulty_.Close(file);
    return result;
  }

  ScopedTempDir dir_;
  HostFileSystem host_;
  FaultyFileSystem faulty_{host_};
};

// Short writes go on from where they stopped; a write that takes nothing
// is a full disk; a failure says how far the bytes got.
TEST_F(FileOperationsTest, WriteAllWritesEverythingOrSaysWhyNot) {
  struct Row {
    const char* what;
    FsCall call;  // kWrite or kWriteAt
    std::function<void(FaultyFileSystem&)> fault;
    int result;
    std::size_t written;
  };
  const std::string data = "0123456789abcdef";
  const std::vector<Row> rows = {
      {"whole", FsCall::kWrite, [](FaultyFileSystem&) {}, 0, 16},
      {"a short write, then the rest", FsCall::kWrite,
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWrite, 1, 5, 0); }, 0, 16},
      {"a short write, then a failure", FsCall::kWrite,
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWrite, 1, 5, EIO); }, -EIO, 5},
      {"at an offset, short", FsCall::kWriteAt,
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWriteAt, 1, 7, 0); }, 0, 16},
      {"at an offset, refused", FsCall::kWriteAt,
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWriteAt, 1, ENOSPC); }, -ENOSPC, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    faulty_.ClearFaults();
    row.fault(faulty_);
    std::size_t written = 99;
    const int result = WriteNew("out", [&](FileHandle file) {
      return row.call == FsCall::kWrite ? WriteAll(faulty_, file, data, std::nullopt, &written)
                                        : WriteAll(faulty_, file, data, FileSize{0}, &written);
    });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(dir_.ReadFile("out"), data.substr(0, row.written));
    std::remove(dir_.HostPath("out").c_str());
  }
}

// A file system that takes nothing and says nothing is full.
class TakesNothing final : public FileSystem {
  FileSystem& real_;

 public:
  explicit TakesNothing(FileSystem& real) : real_(real) {}
  std::int64_t Write(FileHandle, const void*, std::size_t) override { return 0; }
  std::int64_t WriteAt(FileHandle, const void*, std::size_t, FileSize) override { return 0; }
#define PASS(name, params, args) \
  auto name params->decltype(real_.name args) override { return real_.name args; }
  PASS(OpenToRead, (const char* p, FileHandle* h, FileInfo* i), (p, h, i))
  PASS(OpenToCompare, (const char* p, FileHandle* h, FileInfo* i), (p, h, i))
  PASS(Read, (FileHandle h, void* b, std::size_t s), (h, b, s))
  PASS(ReadAt, (FileHandle h, void* b, std::size_t s, FileSize o), (h, b, s, o))
  PASS(CreateNew, (const char* p, Permissions m, FileHandle* h), (p, m, h))
  PASS(OpenToRewrite, (const char* p, FileHandle* h, FileInfo* i), (p, h, i))
  PASS(OpenToReport, (const char* p, FileHandle* h, FileInfo* i), (p, h, i))
  PASS(Truncate, (FileHandle h, FileSize s), (h, s))
  PASS(SetPermissions, (FileHandle h, Permissions m), (h, m))
  PASS(Close, (FileHandle h), (h))
  PASS(Info, (const char* p, FileInfo* i), (p, i))
  PASS(LinkInfo, (const char* p, FileInfo* i), (p, i))
  PASS(ReadLink, (const char* p, std::string* t), (p, t))
  PASS(Rename, (const char* a, const char* b), (a, b))
  PASS(Remove, (const char* p), (p))
  PASS(MakeDirectory, (const char* p), (p))
  PASS(ListDirectory, (const char* p, const std::function<void(std::string_view, EntryKind)>& e),
       (p, e))
  PASS(FreeSpace, (const char* p, SpaceInfo* i), (p, i))
  PASS(SyncFileSystem, (const char* p), (p))
  PASS(LockOpenFile, (FileHandle h, ProcessNumber* n), (h, n))
  PASS(LockFolder, (const char* p, FileHandle* h, ProcessNumber* n), (p, h, n))
  PASS(UnlockFolder, (FileHandle h), (h))
  PASS(ProcessId, (), ())
  PASS(ProcessIsRunning, (ProcessNumber n), (n))
#undef PASS
};

TEST_F(FileOperationsTest, AWriteThatTakesNothingIsAFullDisk) {
  TakesNothing full(host_);
  FileHandle file = kNoFile;
  ASSERT_EQ(full.CreateNew(dir_.HostPath("out").c_str(), 0666, &file), 0);
  std::size_t written = 99;
  EXPECT_EQ(WriteAll(full, file, "abc", std::nullopt, &written), -ENOSPC);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(WriteAll(full, file, "abc", FileSize{0}), -ENOSPC);
  EXPECT_EQ(WriteAll(full, file, ""), 0);  // nothing to write is no failure
  full.Close(file);
}

TEST_F(FileOperationsTest, ReadWholeFileReadsItAllOrSaysWhy) {
  const std::string big(200'000, 'x');  // more than one read
  dir_.WriteFile("big", big + "end");
  std::string text = "kept:";
  FileInfo info;
  EXPECT_EQ(ReadWholeFile(faulty_, dir_.HostPath("big"), text, info), 0);
  EXPECT_EQ(text, "kept:" + big + "end");
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  text.clear();
  EXPECT_EQ(ReadWholeFile(faulty_, dir_.HostPath("none"), text, info), -ENOENT);
  faulty_.FailNth(FsCall::kRead, 2, EIO);
  const int closes = faulty_.Calls(FsCall::kClose);
  EXPECT_EQ(ReadWholeFile(faulty_, dir_.HostPath("big"), text, info), -EIO);
  EXPECT_EQ(faulty_.Calls(FsCall::kClose), closes + 1);  // closed all the same
}

TEST_F(FileOperationsTest, MakeFoldersMakesTheMissingParents) {
  dir_.WriteFile("a-file", "x");
  dir_.MakeDirectory("there");
  struct Row {
    std::string dir;
    int result;
    int windows_result;  // where Windows says it otherwise
  };
  const std::vector<Row> rows = {
      {"new", 0, 0},
      {"deep/er/still", 0, 0},
      {"trailing/slash/", 0, 0},
      {"there", 0, 0},               // a folder already
      {"there/inside", 0, 0},        // beside one that is there
      {"a-file", -EEXIST, -EEXIST},  // a file in its place
      // A file where a parent should be: Windows finds no such folder,
      // and then the file in the parent's place.
      {"a-file/x", -ENOTDIR, -EEXIST},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dir);
    const int result = MakeFolders(faulty_, dir_.HostPath(row.dir));
    EXPECT_EQ(result, kWindows ? row.windows_result : row.result);
    if (row.result == 0) {
      FileInfo info;
      EXPECT_EQ(host_.Info(dir_.HostPath(row.dir).c_str(), &info), 0);
      EXPECT_EQ(info.kind, EntryKind::kDirectory);
    }
  }
  faulty_.FailNth(FsCall::kMakeDirectory, 2, EACCES);  // the parent's
  EXPECT_EQ(MakeFolders(faulty_, dir_.HostPath("refused/child")), -EACCES);
  EXPECT_FALSE(dir_.Exists("refused"));
}

}  // namespace
