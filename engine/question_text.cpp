// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/question_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/numbers.h"
#include "engine/windows1251.h"

namespace quiz {

namespace {

// The place in the needle whose byte is rarest in the text's first part:
// the search jumps from one occurrence of that byte to the next.
std::size_t RarestPlace(std::string_view needle, std::string_view text) {
  constexpr std::size_t kSample = 64 << 10;
  std::array<std::uint32_t, 256> counts{};
  for (const char byte : text.substr(0, kSample)) ++counts[static_cast<unsigned char>(byte)];
  std::size_t rarest = needle.size() - 1;
  for (std::size_t i = needle.size(); i-- > 0;) {
    if (counts[static_cast<unsigned char>(needle[i])] < counts[static_cast<unsigned char>(needle[rarest])]) rarest = i;
  }
  return rarest;
}

long long BoyerMooreFind(std::string_view needle, std::string_view text, std::size_t from) {
  const std::boyer_moore_searcher searcher(needle.begin(), needle.end());
  const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher);
  return found == text.end() ? 0 : (found - text.begin()) + 1;
}

}  // namespace

long long Find(std::string_view needle, std::string_view text) {
  if (needle.empty() || text.empty() || needle.size() > text.size()) return 0;
  // memchr to each place where the needle's rarest byte would stand, and a
  // compare there: several times faster than a shifting search on real
  // text. A text that makes those places come too often (one letter over
  // and over, say) goes on with Boyer-Moore, so the search stays linear.
  const std::size_t anchor = RarestPlace(needle, text);
  const char byte = needle[anchor];
  const char* const begin = text.data();
  const char* const last = begin + (text.size() - needle.size()) + anchor;  // the anchor of the last start
  std::size_t compared = 0;
  for (const char* at = begin + anchor; at <= last; ++at) {
    at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr) return 0;
    const char* const start = at - anchor;
    if (std::memcmp(start, needle.data(), needle.size()) == 0) return (start - begin) + 1;
    compared += needle.size();
    if (compared > 2 * static_cast<std::size_t>(at - begin) + 4096) {
      return BoyerMooreFind(needle, text, static_cast<std::size_t>(start - begin) + 1);
    }
  }
  return 0;
}

std::string_view Piece(std::string_view text, long long start, long long count) {
  const long long first = std::max(start, 1LL) - 1;
  if (first >= static_cast<long long>(text.size())) return {};
  const long long length = std::max(count, 0LL);
  return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(std::min<long long>(
                                                          length, static_cast<long long>(text.size()) - first)));
}

std::string Marker(std::int32_t number) { return std::string(MarkerStem()) + std::to_string(number); }

std::string_view MarkerStem() { return "Вопрос№"_cp1251; }

std::optional<MarkerPlace> NextMarker(std::string_view text, std::size_t from) {
  const std::string_view stem = MarkerStem();
  // The stem ends in "№", which ordinary text rarely holds: jumping from one
  // to the next runs at the speed of memchr.
  const char sign = stem.back();
  const std::size_t before = stem.size() - 1;
  if (from > text.size()) return std::nullopt;
  for (std::size_t at = from + before; at < text.size();) {
    const auto* found = static_cast<const char*>(std::memchr(text.data() + at, sign, text.size() - at));
    if (found == nullptr) return std::nullopt;
    const auto signAt = static_cast<std::size_t>(found - text.data());
    at = signAt + 1;
    if (std::memcmp(found - before, stem.data(), before) != 0) continue;
    const std::size_t digits = at < text.size() && text[at] == '-' ? at + 1 : at;
    if (digits == text.size() || !IsDigit(text[digits])) continue;
    std::size_t end = digits;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return MarkerPlace{signAt - before, at, end};
  }
  return std::nullopt;
}

void SetHeading(QuizView& view, std::int32_t number) { view.SetCaption(Label::Label1, Marker(number)); }

void CutQuestion(const QuizState& state, QuizView& view) {
  const IndexedText& text = state.QuestionText;
  // The heading is read back from Label1 as the search key, as designed:
  // a caller that shows no heading first cuts out the question it names.
  const long long textStart = text.FindWhole(view.Caption(Label::Label1));
  if (textStart == 0) return view.SetText(TextBox::Memo1, "");
  const long long textEnd = text.NextMarkerAfter(textStart);
  const long long count = (textEnd == 0 ? static_cast<long long>(text.size()) + 1 : textEnd) - textStart;
  view.SetText(TextBox::Memo1, Piece(text, textStart, count));
}

}  // namespace quiz
