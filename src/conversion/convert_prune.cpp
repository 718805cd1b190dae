// Pruning through the FileSystem seam: one listing, then per candidate a
// stat of the name (never a link: the listing's kind says so), a
// read of its 163 bytes (is it a line this program writes?) and an unlink,
// which removes a name and never what a link points to.
#include "conversion/convert_prune.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "conversion/elm_line.h"
#include "shell/files/errno_map.h"
#include "textconv/error_code.h"
#include "textconv/whole_number.h"

namespace {

constexpr std::size_t kLeftAloneKept = 100;
constexpr off_t kElmFileSize = 163;  // 161 columns and CR LF

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "<digits>.elm" in any case, leading zeros allowed: what looks like an ELM
// file to a person, whatever wrote it.
bool LooksLikeElmFile(std::string_view name) {
  if (name.size() < 5) return false;
  const std::string_view extension = name.substr(name.size() - 4);
  if (extension[0] != '.' || (extension[1] | 0x20) != 'e' || (extension[2] | 0x20) != 'l' ||
      (extension[3] | 0x20) != 'm') {
    return false;
  }
  for (char c : name.substr(0, name.size() - 4)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

void LeaveAlone(PruneResult& result, std::string_view name, std::string_view why) {
  ++result.left_alone_count;
  if (result.left_alone.size() < kLeftAloneKept) {
    result.left_alone.push_back(std::string(name) + " (" + std::string(why) + ")");
  }
}

// "/srv/elm/12.elm: cannot remove it: Permission denied".
std::string Failed(std::string_view what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}


}  // namespace

std::optional<std::uint64_t> ElmFileNumber(std::string_view name) {
  if (!LooksLikeElmFile(name) || name[0] == '0') return std::nullopt;
  // Digits alone: none only when they are too many for 64 bits.
  return WholeNumber<std::uint64_t>(name.substr(0, name.size() - 4))
      .value_or(std::numeric_limits<std::uint64_t>::max());
}

void WrittenNumbers::Add(std::string_view file_name) {
  const std::optional<std::uint64_t> number = ElmFileNumber(file_name);
  // Seven digits at most, but a bound keeps a surprise from costing memory.
  if (!number || *number >= (std::uint64_t{1} << 27)) return;
  Set(*number);
}

void WrittenNumbers::AddNumber(float number) {
  if (const auto digits = DigitsFileNumber(number)) Set(*digits);
}

void WrittenNumbers::Set(std::uint64_t number) {
  const std::size_t word = static_cast<std::size_t>(number / 64);
  if (word >= bits_.size()) bits_.resize(word + 1 + word / 4);
  bits_[word] |= std::uint64_t{1} << (number % 64);
}

bool WrittenNumbers::Contains(std::uint64_t number) const {
  const std::uint64_t word = number / 64;
  return word < bits_.size() && (bits_[static_cast<std::size_t>(word)] >> (number % 64) & 1) != 0;
}

namespace {

// Whether the file at `path`, the one `named` described, holds what this
// program writes; read-only, and only the file that was looked at.
bool HoldsAnElmLine(FileSystem& fs, const std::string& path, const FileInfo& named) {
  FileHandle file = kNoFile;
  FileInfo opened;
  if (fs.OpenToRead(path.c_str(), &file, &opened) != 0) return false;
  char bytes[kElmFileSize + 1];
  // One byte more than the size shows a file that grew since it was looked at.
  const std::int64_t read =
      named.identity.known && !SameIdentity(named.identity, opened.identity)
          ? -1
          : fs.ReadAt(file, bytes, sizeof bytes, 0);
  fs.Close(file);
  return read == kElmFileSize && ReadsAsElmFile({bytes, static_cast<std::size_t>(read)});
}

}  // namespace

PruneResult PruneElmFolder(FileSystem& fs, const std::string& dir, const WrittenNumbers& written,
                           bool dry_run, const std::function<bool()>& stop) {
  struct Candidate {
    std::string name;
    EntryKind kind;
  };
  std::vector<Candidate> candidates;
  PruneResult result;
  const int listed = fs.ListDirectory(dir.c_str(), [&](std::string_view name, EntryKind kind) {
    if (!LooksLikeElmFile(name)) return;  // notes.elm, 12.elm.bak: not ours to judge
    const std::optional<std::uint64_t> number = ElmFileNumber(name);
    if (!number) {
      LeaveAlone(result, name, "not a name this program writes");
    } else if (!written.Contains(*number)) {
      candidates.push_back({std::string(name), kind});
    }
  });
  if (listed < 0)
    RaiseOnFile(ErrorCodeForErrno(-listed, ErrnoContext::kDirectory), dir,
                Failed("cannot list the folder", -listed));

  std::string path;
  for (const Candidate& candidate : candidates) {
    if (stop()) {
      result.interrupted = true;
      break;
    }
    if (candidate.kind == EntryKind::kDirectory) {
      LeaveAlone(result, candidate.name, "a folder");
      continue;
    }
    if (candidate.kind != EntryKind::kRegular) {
      // A link, or an entry the listing could not tell: following it to
      // judge what it points to would judge another file.
      LeaveAlone(result, candidate.name, "not a regular file");
      continue;
    }
    path.assign(dir).append(dir.empty() || dir.back() != '/' ? "/" : "").append(candidate.name);
    FileInfo info;
    const int stat = fs.LinkInfo(path.c_str(), &info);
    if (stat == -ENOENT) continue;  // gone meanwhile
    if (stat < 0) RaiseOnFile(ErrorCodeForErrno(-stat), path, Failed("cannot look at it", -stat));
    if (info.kind != EntryKind::kRegular) {
      LeaveAlone(result, candidate.name, "not a regular file");
      continue;
    }
    if (info.size != kElmFileSize) {
      LeaveAlone(result, candidate.name, std::to_string(info.size) + " bytes");
      continue;
    }
    // 163 bytes of somebody's own (another user's, as root) are no file of
    // ours to remove.
    if (!HoldsAnElmLine(fs, path, info)) {
      LeaveAlone(result, candidate.name, "not an ELM file of this program");
      continue;
    }
    if (!dry_run) {
      const int removed = fs.Remove(path.c_str());
      if (removed == -ENOENT) continue;
      if (removed < 0)
        RaiseOnFile(ErrorCodeForErrno(-removed), path, Failed("cannot remove it", -removed));
    }
    ++result.pruned;
  }
  // In name order, not the folder's: the same folder gives the same report.
  std::sort(result.left_alone.begin(), result.left_alone.end());
  return result;
}
