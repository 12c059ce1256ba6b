// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A text of at most 255 bytes in a 256-byte slot: a length byte, then the
// text. The whole slot is kept, because answer-key files read and write slots
// whole and carry whatever bytes follow the text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quiz {

class ShortText {
 public:
  static constexpr std::size_t kSlotSize = 256;
  static constexpr std::size_t kMaxLength = kSlotSize - 1;
  using Slot = std::array<unsigned char, kSlotSize>;

  // Writes the length byte and the text; the rest of the slot stays as it was.
  void Store(std::string_view text) {
    const std::size_t length = std::min(text.size(), kMaxLength);
    slot_[0] = static_cast<unsigned char>(length);
    std::copy_n(text.begin(), length, slot_.begin() + 1);
  }

  std::string_view Text() const { return {reinterpret_cast<const char*>(slot_.data()) + 1, slot_[0]}; }

  const Slot& Bytes() const { return slot_; }
  Slot& Bytes() { return slot_; }

 private:
  Slot slot_{};
};

}  // namespace quiz
