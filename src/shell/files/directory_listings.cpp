#include "shell/files/directory_listings.h"

#include <algorithm>

#include "shell/files/temporary_files.h"

namespace {

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void FoldInto(std::string_view s, std::string& out) {
  out.assign(s);
  for (char& c : out) c = FoldChar(c);
}

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string folded;
  FoldInto(name, folded);
  return folded;
}

std::string JoinedPath(std::string_view dir, std::string_view leaf) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += leaf;
  return path;
}

// ---- DirectoryNames ----

void DirectoryNames::Add(std::string_view actual) {
  std::string& folded = folded_scratch_;
  FoldInto(actual, folded);
  bool plain = folded == actual;
  auto variants = variants_.find(folded);
  if (variants == variants_.end()) {
    bool was_there = !folded_.Insert(folded);
    if (plain) return;
    std::vector<std::string> names;
    if (was_there) names.emplace_back(folded);  // the all-lower-case entry
    names.emplace_back(actual);
    std::sort(names.begin(), names.end());
    variants_.emplace(folded, std::move(names));
    return;
  }
  std::vector<std::string>& names = variants->second;
  auto at = std::lower_bound(names.begin(), names.end(), actual);
  if (at == names.end() || *at != actual) names.emplace(at, actual);
}

void DirectoryNames::Remove(std::string_view actual) {
  std::string& folded = folded_scratch_;
  FoldInto(actual, folded);
  auto variants = variants_.find(folded);
  if (variants == variants_.end()) {
    if (folded == actual) folded_.Erase(folded);
    return;
  }
  std::vector<std::string>& names = variants->second;
  auto at = std::find(names.begin(), names.end(), actual);
  if (at != names.end()) names.erase(at);
  if (names.empty()) {
    variants_.erase(variants);
    folded_.Erase(folded);
  }
}

bool DirectoryNames::Find(std::string_view name, std::string& actual) const {
  std::string& folded = folded_scratch_;
  FoldInto(name, folded);
  if (!folded_.Contains(folded)) return false;
  auto variants = variants_.find(folded);
  if (variants == variants_.end()) {
    actual = folded;
    return true;
  }
  for (const std::string& candidate : variants->second) {
    if (candidate == name) {
      actual = candidate;
      return true;
    }
  }
  actual = variants->second.front();
  return true;
}

// ---- DirectoryListings ----

DirectoryNames* DirectoryListings::Kept(const std::string& dir) {
  auto found = listings_.find(dir);
  return found == listings_.end() ? nullptr : &found->second;
}

bool DirectoryListings::FindEntry(const std::string& dir, std::string_view leaf,
                                  std::string& actual) {
  if (DirectoryNames* kept = Kept(dir)) {
    if (kept->Find(leaf, actual)) return true;
    // A miss in a kept listing may be a file made since by someone else (a
    // user who copies ASTORB.DAT in and answers again): look once more.
    listings_.erase(dir);
  }
  DirectoryNames names;
  int result = fs_.ListDirectory(dir.c_str(),
                                 [&names](std::string_view name, EntryKind) { names.Add(name); });
  if (result < 0) return false;
  return listings_.emplace(dir, std::move(names)).first->second.Find(leaf, actual);
}

int DirectoryListings::EnsureListed(Written& written, const std::string& dir) {
  if (written.listed) return 0;
  std::string folded;
  std::vector<std::string> leftovers;
  const ProcessNumber self = fs_.ProcessId();
  int result = fs_.ListDirectory(dir.c_str(), [&](std::string_view name, EntryKind) {
    FoldInto(name, folded);
    if (folded != name) written.variants.Add(name);
    const ProcessNumber writer = TemporaryFileWriter(name);
    if (writer != 0 && writer != self) leftovers.emplace_back(name);
  });
  written.listed = true;
  written.listing_result = result;
  RemoveDeadTemporaries(dir, leftovers);
  return result;
}

// A process number can be taken again by another program once its process
// is gone: such a file is kept until that one ends too. What is removed is
// only ever a regular file of that name.
void DirectoryListings::RemoveDeadTemporaries(const std::string& dir,
                                              const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (fs_.ProcessIsRunning(TemporaryFileWriter(name))) continue;
    const std::string path = JoinedPath(dir, name);
    FileInfo info;
    if (fs_.LinkInfo(path.c_str(), &info) == 0 && info.kind == EntryKind::kRegular) {
      fs_.Remove(path.c_str());
    }
  }
}

void DirectoryListings::Added(const std::string& dir, std::string_view leaf) {
  if (FoldedName(leaf) != leaf) {
    auto written = written_.find(dir);
    if (written != written_.end()) written->second.variants.Add(leaf);
  }
  if (DirectoryNames* names = Kept(dir)) names->Add(leaf);
}

void DirectoryListings::Removed(const std::string& dir, std::string_view leaf) {
  auto written = written_.find(dir);
  if (written != written_.end()) written->second.variants.Remove(leaf);
  if (DirectoryNames* names = Kept(dir)) names->Remove(leaf);
}

void DirectoryListings::Forget(const std::string& dir) {
  written_.erase(dir);
  listings_.erase(dir);
}
