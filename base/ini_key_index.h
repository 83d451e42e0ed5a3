#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ini_line.h"

namespace base {

// The positions of the keys of one INI section, found by name without regard to ASCII case.
// Open addressing over (hash, position) pairs in one vector: a file of many keys is indexed
// with no allocation per key, and a look-up touches one slot and the line itself. Names are
// not copied; the caller's `name_at(position)` gives the name stored at a position.
class IniKeyIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void Reserve(std::size_t keys) {
    std::size_t wanted = 16;
    while (wanted < keys * 2) wanted *= 2;
    if (wanted > slots_.size()) Rehash(wanted);
  }

  template <typename NameAt>
  [[nodiscard]] std::size_t Find(std::string_view name, const NameAt& name_at) const {
    if (slots_.empty()) return kNone;
    const std::uint64_t hash = Hash(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.position == kNone) return kNone;
      if (slot.hash == hash && SameName(name_at(slot.position), name)) return slot.position;
    }
  }

  // Adds the name at `position` unless the name is there already; true when added.
  template <typename NameAt>
  bool TryAdd(std::string_view name, std::size_t position, const NameAt& name_at) {
    if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::uint64_t hash = Hash(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.position == kNone) {
        slot = Slot{hash, position};
        ++count_;
        return true;
      }
      if (slot.hash == hash && SameName(name_at(slot.position), name)) return false;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = kNone;
  };

  static bool SameName(std::string_view a, std::string_view b) { return ini_line::SameName(a, b); }
  // FNV-1a over the lowered bytes, then mixed so that the low bits used for the slot depend on
  // every byte.
  static std::uint64_t Hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
      h ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
      h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }

  void Rehash(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    for (const Slot& slot : old) {
      if (slot.position == kNone) continue;
      std::size_t i = slot.hash & (size - 1);
      while (slots_[i].position != kNone) i = (i + 1) & (size - 1);
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace base
