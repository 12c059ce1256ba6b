#pragma once

// The whole question text, with an index of where the marker of each
// question a test can have first stands. Showing a question then costs the
// size of that question, not of the whole text: every answer looks up two
// markers. The index is made at the first search after the text changed,
// and the text changes only by assignment, so the index is never stale.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// Where "Вопрос№0" .. "Вопрос№<kMostIndexed>" first occur in a text.
class MarkerIndex {
 public:
  explicit MarkerIndex(std::string_view text);

  // The numbers a run can ask or close with: 0 and 1..one past the most
  // questions a test may have.
  static std::int64_t MostIndexed();

  // 1-based position of the first marker of the number, 0 for none, as
  // Find gives it; the number is 0..MostIndexed().
  long long FirstOf(std::int64_t number) const { return first_[static_cast<std::size_t>(number)]; }

 private:
  std::vector<long long> first_;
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

  // Find(needle, text): by the index for a marker it holds, by a search
  // of the text otherwise.
  long long FindFirst(std::string_view needle) const;

  friend bool operator==(const IndexedText& text, std::string_view other) { return text.text_ == other; }

 private:
  std::string text_;
  mutable std::unique_ptr<MarkerIndex> index_;
};

}  // namespace quiz
