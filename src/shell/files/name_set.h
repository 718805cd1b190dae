// NameSet: a hash set of names packed in one buffer, so that the names of a
// directory of 1.5 million ELM files cost about 30 MB instead of a heap
// node per name, and adding a name allocates only when a buffer grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameSet {
 public:
  bool Insert(std::string_view name);  // false when it was there
  bool Contains(std::string_view name) const;
  void Erase(std::string_view name);
  size_t Size() const { return count_; }

 private:
  size_t FindSlot(std::string_view name, size_t hash) const;
  void Grow();

  std::string arena_;                 // every name followed by a NUL
  std::vector<std::uint32_t> table_;  // 1 + offset into arena_, 0 free, kErased
  size_t count_ = 0;
  size_t used_ = 0;  // live and erased slots
};
