// --prune: after a whole-database run, the ELM files of the folder that the
// run did not write are removed. Only what can only be an old ELM file
// goes: a name "<digits>.elm" in any case, a regular file (never a link) of
// exactly 163 bytes that reads as this program's line (CR LF at its end,
// the stamp's text at column 126). Everything else stays; lookalikes are
// named.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/files/file_system.h"

// The numbers of the files a run wrote, one bit each: file names have at
// most seven digits (a single-precision number prints with seven), so the
// set stays below 1.3 MB.
class WrittenNumbers {
 public:
  // `file_name` as the run wrote it ("433.elm"); other forms are ignored,
  // they can never be a "<digits>.elm" lookalike.
  void Add(std::string_view file_name);
  // The number a file was written for, as ElmFileName names it: a whole
  // number from 1 to 9999999 prints as its digits, anything else (a
  // fraction, seven digits exceeded: "1.234568E+7") is no digits name.
  // Costs no formatting per file.
  void AddNumber(float number);
  bool Contains(std::uint64_t number) const;

 private:
  void Set(std::uint64_t number);

  std::vector<std::uint64_t> bits_;
};

// The number of "<digits>.elm" in any case, as this program writes it (no
// leading zero, not 0): "433.ELM" -> 433; "0433.elm", "0.elm", "4a.elm",
// ".elm", "12.elm.bak" -> nullopt. More digits than fit 64 bits -> max.
std::optional<std::uint64_t> ElmFileNumber(std::string_view name);

struct PruneResult {
  std::uint64_t pruned = 0;  // removed, or to remove in a dry run
  std::vector<std::string> left_alone;  // the first few, with why
  std::uint64_t left_alone_count = 0;
  bool interrupted = false;
};

// Lists the host folder `dir` once and removes each stale ELM file (not in
// `written`); with `dry_run` only counts them. `stop` is asked between two
// files. Left alone and named: a "<digits>.elm" entry that is a folder, a
// link or another kind of file, or a file of another size, and a name
// with leading zeros. Raises the errno's code, its detail naming the path
// and what failed, when the folder cannot be listed or a file removed.
PruneResult PruneElmFolder(FileSystem& fs, const std::string& dir, const WrittenNumbers& written,
                           bool dry_run, const std::function<bool()>& stop);
