#include "shell/files/name_set.h"

#include <cassert>
#include <functional>

namespace {
constexpr std::uint32_t kErased = UINT32_MAX;
}  // namespace

// Linear probing over a power-of-two table; the slot where `name` is, or
// the free slot where it would go.
size_t NameSet::FindSlot(std::string_view name, size_t hash) const {
  size_t mask = table_.size() - 1;
  size_t first_erased = SIZE_MAX;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    std::uint32_t entry = table_[i];
    if (entry == 0) return first_erased != SIZE_MAX ? first_erased : i;
    if (entry == kErased) {
      if (first_erased == SIZE_MAX) first_erased = i;
      continue;
    }
    const char* stored = arena_.data() + (entry - 1);
    if (std::string_view(stored) == name) return i;
  }
}

void NameSet::Grow() {
  std::vector<std::uint32_t> old = std::move(table_);
  // At most half full after growing, so probes stay short.
  size_t size = 64;
  while (size < 2 * (count_ + 1)) size *= 2;
  table_.assign(size, 0);
  size_t mask = table_.size() - 1;
  for (std::uint32_t entry : old) {
    if (entry == 0 || entry == kErased) continue;
    std::string_view name(arena_.data() + (entry - 1));
    size_t i = std::hash<std::string_view>()(name) & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = entry;
  }
  used_ = count_;
}

bool NameSet::Insert(std::string_view name) {
  if (table_.empty() || (used_ + 1) * 4 > table_.size() * 3) Grow();
  size_t hash = std::hash<std::string_view>()(name);
  size_t slot = FindSlot(name, hash);
  std::uint32_t entry = table_[slot];
  if (entry != 0 && entry != kErased) return false;
  // Offsets are 32-bit: 4 GB of names is far beyond any directory.
  assert(arena_.size() + name.size() + 1 < kErased);
  if (entry == 0) ++used_;
  table_[slot] = static_cast<std::uint32_t>(arena_.size() + 1);
  arena_.append(name);
  arena_.push_back('\0');
  ++count_;
  return true;
}

bool NameSet::Contains(std::string_view name) const {
  if (table_.empty()) return false;
  std::uint32_t entry = table_[FindSlot(name, std::hash<std::string_view>()(name))];
  return entry != 0 && entry != kErased;
}

void NameSet::Erase(std::string_view name) {
  if (table_.empty()) return;
  size_t slot = FindSlot(name, std::hash<std::string_view>()(name));
  std::uint32_t entry = table_[slot];
  if (entry == 0 || entry == kErased) return;
  table_[slot] = kErased;  // its bytes stay in the arena
  --count_;
}
