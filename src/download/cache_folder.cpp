// The cache folder's files, on the helpers every whole-file write of the
// program uses (file_operations.h).
#include "download/cache_folder.h"

#include <vector>

#include "shell/files/directory_listings.h"
#include "shell/files/file_operations.h"
#include "shell/files/temporary_files.h"

namespace {

// More than any state file holds (a few lines a folder).
constexpr std::int64_t kMostReadBytes = std::int64_t{1} << 20;

}  // namespace

std::string CacheFolder::Of(const char* name) const { return JoinedPath(path_, name); }

int CacheFolder::Make() { return MakeFolders(fs_, path_); }

// Any failure of LinkInfo gives -1, not only a missing file. The look is at the name itself, so a
// link gives -2 and never its target's size.
std::int64_t CacheFolder::RegularSize(const char* name) {
  FileInfo info;
  if (fs_.LinkInfo(Of(name).c_str(), &info) != 0) return -1;
  return info.kind == EntryKind::kRegular ? info.size : -2;
}

std::optional<std::string> CacheFolder::Read(const char* name) {
  const std::int64_t size = RegularSize(name);
  // Both negative answers of RegularSize end here too, before anything is opened.
  if (size < 0 || size > kMostReadBytes) return std::nullopt;
  std::string text;
  FileInfo info;
  if (ReadWholeFile(fs_, Of(name), text, info) != 0) return std::nullopt;
  return text;
}

int CacheFolder::WriteWhole(const char* name, std::string_view text) {
  // The counter goes up with each call, so two writes of one process ask for different temporary
  // names.
  const std::string temporary = JoinedPath(path_, TemporaryFileName(fs_.ProcessId(), ++temporaries_));
  FileHandle file = kNoFile;
  int result = fs_.CreateNew(temporary.c_str(), 0666, &file);
  if (result < 0) return result;
  result = WriteAll(fs_, file, text);
  const int closed = fs_.Close(file);
  // The file is closed even after a failed write, and the first error is the one returned. A
  // failed close also stops the rename, so the old content stays under `name`.
  if (result == 0) result = closed;
  if (result == 0) result = fs_.Rename(temporary.c_str(), Of(name).c_str());
  if (result < 0) fs_.Remove(temporary.c_str());
  return result;
}

// The names are gathered first and removed once the listing is over, so the folder does not change
// while it is being read.
void CacheFolder::RemoveLeftovers() {
  std::vector<std::string> gone;
  fs_.ListDirectory(path_.c_str(), [&](std::string_view entry, EntryKind) {
    const ProcessNumber writer = TemporaryFileWriter(entry);
    if (writer != 0 && !fs_.ProcessIsRunning(writer)) gone.emplace_back(entry);
  });
  for (const std::string& entry : gone) fs_.Remove(JoinedPath(path_, entry).c_str());
}
