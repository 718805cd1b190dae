// The comparison behind --changed-only: the name opened read-only without
// following a link, then the opened file looked at.
#include "shell/files/unchanged_file.h"

#include <array>
#include <cstring>

namespace {

// ELM files are 163 bytes; anything up to this is compared in one read.
constexpr std::size_t kMostCompared = 512;

bool SameBytesExcept(std::string_view a, std::string_view b, std::size_t free_from,
                     std::size_t free_count) {
  const std::size_t free_to = free_from + free_count;
  if (std::memcmp(a.data(), b.data(), std::min(free_from, a.size())) != 0) return false;
  if (free_to >= a.size()) return true;
  return std::memcmp(a.data() + free_to, b.data() + free_to, a.size() - free_to) == 0;
}

}  // namespace

bool FileMatchesExcept(FileSystem& fs, const std::string& path, std::string_view content,
                       std::size_t free_from, std::size_t free_count,
                       bool (*file_holds)(std::string_view bytes)) {
  if (content.empty() || content.size() > kMostCompared) return false;
  const auto size = static_cast<FileSize>(content.size());
  // One look, at the opened file itself: a link there is refused, never
  // followed, and nothing can be swapped in between two looks.
  FileHandle file = kNoFile;
  FileInfo opened;
  if (fs.OpenToCompare(path.c_str(), &file, &opened) != 0) return false;
  bool same = opened.kind == EntryKind::kRegular && opened.links == 1 && opened.size == size;
  std::array<char, kMostCompared + 1> buffer;
  if (same) {
    // One byte more than expected shows a file that grew since.
    const std::int64_t n = fs.ReadAt(file, buffer.data(), content.size() + 1, 0);
    same = n == size &&
           SameBytesExcept(content, {buffer.data(), content.size()}, free_from, free_count) &&
           (file_holds == nullptr || file_holds({buffer.data(), content.size()}));
  }
  fs.Close(file);  // read only: nothing to lose
  return same;
}
