// Files of one run that more than one record named: an unnumbered record is
// named by its record number, which may be another asteroid's number, and a
// number may be written twice. The later record's line stands; the run says
// which files were shared. Which record first named a file is kept without
// a table per file: for most records the file's number is the record's own.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "textconv/number_format.h"

// A file name as the run writes it, told apart by what it prints as: a
// whole number from 1 to 9999999 by its digits, anything else ("1.5",
// "-3", "1E+07") by its text.
struct FileKey {
  std::uint32_t whole = 0;  // 0 for a name kept as text
  std::string text;
  bool operator==(const FileKey&) const = default;
};

// The files named so far in a run, in record order, and the first record
// of each. Made for one thread at a time.
class FileClaims {
 public:
  explicit FileClaims(const CountrySettings& country) : country_(country) {}

  FileKey KeyOf(float file_number) const;
  // True when no earlier claim named the file of `key`; record `r` is
  // then its first.
  bool Claim(const FileKey& key, float r);
  // The record that first claimed `key`, which must have been claimed.
  // Sorts what it keeps on its first call: no claim after it.
  float FirstRecord(const FileKey& key);

 private:
  const CountrySettings& country_;
  std::vector<std::uint64_t> bits_;  // whole numbers claimed, one bit each
  // Whole numbers first claimed by a record of another number: (number, r).
  std::vector<std::pair<std::uint32_t, float>> elsewhere_;
  bool sorted_ = false;
  std::unordered_map<std::string, float> texts_;  // names kept as text: first r
};

// A file that several records named, the first few of them in record order.
struct SharedFile {
  float file_number = 0;
  std::vector<float> records;
  std::int64_t record_count = 0;  // all of them
  bool operator==(const SharedFile&) const = default;
};

struct SharedFiles {
  std::int64_t files = 0;    // files that more than one record named
  std::int64_t records = 0;  // the records that named them, every one
  // The first files, in the order their second record came.
  std::vector<SharedFile> first;
  bool operator==(const SharedFiles&) const = default;
};

// How much a run keeps of what it shared: enough to name them, a bound on
// the memory for a database that names one file a million times.
inline constexpr std::size_t kSharedFilesKept = 100;
inline constexpr std::size_t kSharedRecordsKept = 10;

// The records, told in record order, whose file an earlier record named.
class SharedFileLog {
 public:
  void Add(const FileKey& key, float file_number, float r);
  // What was shared, each file's first record found in `claims`.
  SharedFiles Result(FileClaims& claims) const;

 private:
  struct Kept {
    FileKey key;
    SharedFile file;
  };
  SharedFiles counts_;
  std::vector<Kept> kept_;
  // Whole numbers and texts of the files counted shared so far.
  std::vector<std::uint64_t> shared_bits_;
  std::unordered_set<std::string> shared_texts_;
};
