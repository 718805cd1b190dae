// The run's claims on file names, and the log of the files shared.
#include "conversion/shared_files.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "conversion/elm_line.h"
#include "textconv/whole_number.h"

namespace {

// Sets bit `n`; false when it was set already.
bool SetBit(std::vector<std::uint64_t>& bits, std::uint32_t n) {
  const std::size_t word = n / 64;
  if (word >= bits.size()) bits.resize(word + 1 + word / 4);
  const std::uint64_t bit = std::uint64_t{1} << (n % 64);
  if ((bits[word] & bit) != 0) return false;
  bits[word] |= bit;
  return true;
}

// The number of a name of plain digits, as a whole number prints: no
// leading zero, at most seven; none for any other name.
std::optional<std::uint32_t> DigitsNumber(const std::string& name) {
  if (name.size() > 7 || name.starts_with('0')) return std::nullopt;
  return WholeNumber<std::uint32_t>(name);
}

}  // namespace

FileKey FileClaims::KeyOf(float file_number) const {
  if (const auto digits = DigitsFileNumber(file_number)) return FileKey{.whole = *digits, .text = {}};
  // Formatted only here, for the few names that are not plain digits. A
  // fraction finer than seven digits prints as a whole number ("1" for
  // 1.0000001) and names that number's file.
  std::string name = ElmFileName(file_number, country_);
  name.resize(name.size() - 4);  // ".elm"
  if (const auto whole = DigitsNumber(name)) return FileKey{.whole = *whole, .text = {}};
  return FileKey{.whole = 0, .text = std::move(name)};
}

bool FileClaims::Claim(const FileKey& key, float r) {
  if (key.whole == 0) return texts_.emplace(key.text, r).second;
  if (!SetBit(bits_, key.whole)) return false;
  if (r != static_cast<float>(key.whole)) elsewhere_.emplace_back(key.whole, r);
  return true;
}

float FileClaims::FirstRecord(const FileKey& key) {
  if (key.whole == 0) {
    const auto found = texts_.find(key.text);
    return found == texts_.end() ? 0 : found->second;
  }
  if (!sorted_) {
    // Each number is claimed first once: no two pairs share one.
    std::sort(elsewhere_.begin(), elsewhere_.end());
    sorted_ = true;
  }
  const auto found = std::lower_bound(elsewhere_.begin(), elsewhere_.end(),
                                      std::pair<std::uint32_t, float>(key.whole, -INFINITY));
  if (found != elsewhere_.end() && found->first == key.whole) return found->second;
  return static_cast<float>(key.whole);
}

void SharedFileLog::Add(const FileKey& key, float file_number, float r) {
  ++counts_.records;
  const bool first_time = key.whole != 0
                              ? SetBit(shared_bits_, key.whole)
                              : shared_texts_.insert(key.text).second;
  if (first_time) {
    // The record that named it first counts too.
    ++counts_.records;
    ++counts_.files;
    if (kept_.size() < kSharedFilesKept) {
      kept_.push_back({key, SharedFile{.file_number = file_number, .records = {r}, .record_count = 1}});
    }
    return;
  }
  // A kept file is found among at most kSharedFilesKept; the last one
  // first, where a file named many times over is.
  for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
    if (kept->key != key) continue;
    SharedFile& file = kept->file;
    ++file.record_count;
    if (file.records.size() < kSharedRecordsKept) file.records.push_back(r);
    break;
  }
}

SharedFiles SharedFileLog::Result(FileClaims& claims) const {
  SharedFiles result = counts_;
  for (const Kept& kept : kept_) {
    SharedFile file = kept.file;
    // The first record before the later ones: one more than was told.
    file.records.insert(file.records.begin(), claims.FirstRecord(kept.key));
    if (file.records.size() > kSharedRecordsKept) file.records.pop_back();
    ++file.record_count;
    result.first.push_back(std::move(file));
  }
  return result;
}
