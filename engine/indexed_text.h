// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole question text, with an index of its markers. Showing a question
// then costs the size of that question, not of the whole text: every answer
// looks up where its marker stands and where the next marker after it
// stands. The index is made at the first search after the text changed, and
// the text changes only by assignment, so the index is never stale.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// Where the markers of a text stand: every "Вопрос№" followed by a digit,
// or by a minus and a digit, and for each number 0..MostIndexed() where its
// marker first stands as a whole number ("Вопрос№1" is not found inside
// "Вопрос№12").
class MarkerIndex {
 public:
  explicit MarkerIndex(std::string_view text);

  // The numbers a run can ask or close with: 0 and 1..one past the most
  // questions a test may have.
  static std::int64_t MostIndexed();

  // 1-based position of the first whole-number marker of the number, 0 for
  // none; the number is 0..MostIndexed().
  long long FirstOf(std::int64_t number) const { return first_[static_cast<std::size_t>(number)]; }

  // 1-based position of the first marker that starts after the 1-based
  // position, 0 for none.
  long long NextAfter(long long position) const;

 private:
  std::vector<long long> first_;
  std::vector<long long> markers_;  // 1-based positions, ascending
};

class IndexedText {
 public:
  IndexedText() = default;
  // Implicit, so that a text can be given wherever an indexed text is taken.
  IndexedText(std::string text) : text_(std::move(text)) {}
  IndexedText(const IndexedText& other) : text_(other.text_) {}
  IndexedText& operator=(const IndexedText& other) { return *this = other.text_; }
  IndexedText& operator=(std::string text) {
    text_ = std::move(text);
    index_.reset();
    return *this;
  }

  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }
  operator std::string_view() const { return text_; }
  std::size_t size() const { return text_.size(); }

  // 1-based position of the first occurrence of the needle that is not
  // followed by a digit when the needle ends in one, so that a heading is
  // found only as a whole number; 0 for none. By the index for a marker it
  // holds, by a search of the text otherwise.
  long long FindWhole(std::string_view needle) const;

  // 1-based position of the first marker after the 1-based position, 0 for
  // none.
  long long NextMarkerAfter(long long position) const { return Index().NextAfter(position); }

  friend bool operator==(const IndexedText& text, std::string_view other) { return text.text_ == other; }

 private:
  const MarkerIndex& Index() const;

  std::string text_;
  mutable std::unique_ptr<MarkerIndex> index_;
};

}  // namespace quiz
