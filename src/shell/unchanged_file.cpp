// The comparison behind --changed-only: lstat first, so that a link is
// never followed into a comparison, then the file opened read-only and
// checked to be the one that was looked at.
#include "shell/unchanged_file.h"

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
                       std::size_t free_from, std::size_t free_count) {
  if (content.empty() || content.size() > kMostCompared) return false;
  const auto size = static_cast<FileSize>(content.size());
  FileInfo named;
  if (fs.LinkInfo(path.c_str(), &named) != 0) return false;
  if (named.kind != EntryKind::kRegular || named.links != 1 || named.size != size) return false;
  FileHandle file = kNoFile;
  FileInfo opened;
  if (fs.OpenToRead(path.c_str(), &file, &opened) != 0) return false;
  // The name may have been swapped for a link between the two looks: only
  // the file that was looked at counts.
  bool same = opened.kind == EntryKind::kRegular && opened.links == 1 && opened.size == size &&
              (!named.identity.known || SameIdentity(named.identity, opened.identity));
  std::array<char, kMostCompared + 1> buffer;
  if (same) {
    // One byte more than expected shows a file that grew since.
    const std::int64_t n = fs.ReadAt(file, buffer.data(), content.size() + 1, 0);
    same = n == size &&
           SameBytesExcept(content, {buffer.data(), content.size()}, free_from, free_count);
  }
  fs.Close(file);  // read only: nothing to lose
  return same;
}
