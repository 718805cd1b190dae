// Writing everything, reading to the end, making folders: over the seam.
#include "shell/files/file_operations.h"

#include <cerrno>

namespace {

bool IsSeparator(char c) { return c == '/'; }

// The folder that holds `path`: "/a/b/" -> "/a", "/a" -> "/", "/" -> "/";
// "" for a single name.
std::string ParentFolder(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  std::size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  if (at == 0) return "";
  return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

}  // namespace

int WriteAll(FileSystem& fs, FileHandle file, std::string_view data, std::optional<FileSize> offset,
             std::size_t* written) {
  std::size_t done = 0;
  int result = 0;
  while (done < data.size()) {
    const std::string_view rest = data.substr(done);
    const std::int64_t n =
        offset ? fs.WriteAt(file, rest.data(), rest.size(), *offset + static_cast<FileSize>(done))
               : fs.Write(file, rest.data(), rest.size());
    if (n <= 0) {
      result = n < 0 ? static_cast<int>(n) : -ENOSPC;  // nothing taken: a full disk
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written != nullptr) *written = done;
  return result;
}

int ReadToEnd(FileSystem& fs, FileHandle file, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const std::int64_t n = fs.Read(file, buffer, sizeof buffer);
    if (n <= 0) return static_cast<int>(n);
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

int ReadWholeFile(FileSystem& fs, const std::string& path, std::string& text, FileInfo& info) {
  FileHandle file = kNoFile;
  const int opened = fs.OpenToRead(path.c_str(), &file, &info);
  if (opened < 0) return opened;
  const int result = ReadToEnd(fs, file, text);
  fs.Close(file);  // read only: nothing to lose
  return result;
}

int MakeFolders(FileSystem& fs, const std::string& dir) {
  int result = fs.MakeDirectory(dir.c_str());
  if (result == -ENOENT) {
    const std::string parent = ParentFolder(dir);
    if (parent.empty() || parent == dir) return result;
    result = MakeFolders(fs, parent);
    if (result == 0) result = fs.MakeDirectory(dir.c_str());
  }
  if (result == -EEXIST) {
    // A parent that is there, or a folder another process made meanwhile.
    FileInfo info;
    if (fs.Info(dir.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) return 0;
  }
  return result;
}
