#include "question_text.h"

#include <algorithm>
#include <functional>

#include "windows1251.h"

namespace quiz {

long long Find(std::string_view needle, std::string_view text) {
  if (needle.empty() || text.empty()) return 0;
  // Boyer-Moore stays linear in the text even for needles that almost match
  // everywhere, and skips ahead by the marker's length on ordinary text.
  const std::boyer_moore_searcher searcher(needle.begin(), needle.end());
  const auto found = std::search(text.begin(), text.end(), searcher);
  return found == text.end() ? 0 : (found - text.begin()) + 1;
}

std::string_view Piece(std::string_view text, long long start, long long count) {
  const long long first = std::max(start, 1LL) - 1;
  if (first >= static_cast<long long>(text.size())) return {};
  const long long length = std::max(count, 0LL);
  return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(std::min<long long>(
                                                          length, static_cast<long long>(text.size()) - first)));
}

std::string Marker(std::int32_t number) { return std::string("Вопрос№"_cp1251) + std::to_string(number); }

void SetHeading(QuizView& view, std::int32_t number) { view.SetCaption(Label::Label1, Marker(number)); }

void CutQuestion(const QuizState& state, QuizView& view) {
  const long long textStart = Find(view.Caption(Label::Label1), state.QuestionText);
  const long long textEnd = Find(Marker(state.QuestionOrder[state.Position + 2LL]), state.QuestionText);
  view.SetText(TextBox::Memo1, Piece(state.QuestionText, textStart, textEnd - textStart));
}

}  // namespace quiz
