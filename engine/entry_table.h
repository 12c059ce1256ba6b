// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A table indexed 1..Capacity that grows as it is written. Entries never
// written read as a default value, and so does every index outside the table,
// entry 0 included; a write outside 1..Capacity is dropped. The engine checks
// its own indices before it writes; this keeps a fault from ever reaching
// memory outside the table.

#include <cstddef>
#include <vector>

namespace quiz {

template <typename Value, std::size_t Capacity>
class EntryTable {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  static constexpr bool Holds(long long index) {
    return index >= 1 && static_cast<unsigned long long>(index) <= Capacity;
  }

  const Value& operator[](long long index) const {
    static const Value kEmpty{};
    if (!Holds(index) || static_cast<std::size_t>(index) >= entries_.size()) return kEmpty;
    return entries_[static_cast<std::size_t>(index)];
  }

  // The entry to write, or nullptr for an index outside the table.
  Value* Writable(long long index) {
    if (!Holds(index)) return nullptr;
    const auto at = static_cast<std::size_t>(index);
    if (at >= entries_.size()) entries_.resize(at + 1);
    return &entries_[at];
  }

  void Set(long long index, const Value& value) {
    if (Value* entry = Writable(index)) *entry = value;
  }

  // How many entries have storage: one past the highest index written.
  std::size_t StoredSize() const { return entries_.size(); }

 private:
  std::vector<Value> entries_;
};

}  // namespace quiz
