// The names of the directories a run looks into, kept for the run, so that
// case-insensitive lookup never lists a directory per file (a block run
// creates up to 1.5 million files in one folder).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/files/file_system.h"
#include "shell/files/name_set.h"

// Names compare without regard to ASCII case; other bytes (UTF-8 included)
// must match exactly. "Astorb.DAT" -> "astorb.dat".
std::string FoldedName(std::string_view name);

// dir + "/" + leaf ("/" + leaf when dir is the root).
std::string JoinedPath(std::string_view dir, std::string_view leaf);

// The names of one host directory, folded to lower case for lookup.
class DirectoryNames {
 public:
  void Add(std::string_view actual);
  void Remove(std::string_view actual);
  // The entry that `name` denotes: the exact name when it is there, else the
  // first (byte order) of those equal to it but for case. False when none.
  bool Find(std::string_view name, std::string& actual) const;

 private:
  NameSet folded_;
  // Only for folded names whose entries are not all-lower-case: every
  // actual name with that fold, sorted.
  std::unordered_map<std::string, std::vector<std::string>> variants_;
  mutable std::string folded_scratch_;  // saves an allocation per lookup
};

// Two kinds of listing per host directory. For lookups of existing files,
// every name, listed again when a lookup misses (a user may copy a file in
// meanwhile). For the directories written into, only the names that are
// not all lower case, listed once per run and kept right as the run makes
// and removes files there: a name in lower case is found by opening it, so
// a folder of 1.5 million ELM files costs no memory. A file another
// program makes in a written directory meanwhile, in another case, is not
// seen.
class DirectoryListings {
 public:
  explicit DirectoryListings(FileSystem& fs) : fs_(fs) {}

  // The entry `leaf` denotes in `dir` whatever its case; false when none
  // (or when the directory cannot be listed).
  bool FindEntry(const std::string& dir, std::string_view leaf, std::string& actual);

  struct Written {
    DirectoryNames variants;  // its names that are not all lower case
    bool listed = false;
    int listing_result = 0;  // of the listing: 0 or -errno
    bool last_was_new = false;  // then the next file is tried as new first
  };
  // The kept names of a directory written into (not listed yet at first).
  Written& ForWriting(const std::string& dir) { return written_[dir]; }
  // Lists `written` once per run; on that listing the temporary files that
  // killed runs of this program left there (their process is gone) are
  // removed. A directory that cannot be listed (mode -wx) keeps no names,
  // so names are taken as written; the failure is returned (0 or -errno).
  int EnsureListed(Written& written, const std::string& dir);

  // The run made, or removed, the file `leaf` in `dir`.
  void Added(const std::string& dir, std::string_view leaf);
  void Removed(const std::string& dir, std::string_view leaf);
  // The directory went away: every name kept for it is wrong now.
  void Forget(const std::string& dir);

 private:
  DirectoryNames* Kept(const std::string& dir);
  void RemoveDeadTemporaries(const std::string& dir, const std::vector<std::string>& names);

  FileSystem& fs_;
  std::unordered_map<std::string, DirectoryNames> listings_;
  std::unordered_map<std::string, Written> written_;
};
