#include "test_pair.h"

#include <algorithm>
#include <optional>

#include "markers.h"
#include "question_text.h"
#include "short_text.h"
#include "windows1251.h"

namespace quiz::authoring {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string KeyRecord(char letter) {
  std::string record(ShortText::kSlotSize, '\0');
  record[0] = 1;
  record[1] = letter;
  return record;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(kLineEnd, start), text.size());
    lines.emplace_back(text.substr(start, end - start));  // blanks and tabs as they stand
    start = end + kLineEnd.size();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

// The option of a line "а) text" for the letter of index, or nothing.
std::optional<std::string> OptionOfLine(std::string_view line, int index) {
  const char prefix[] = {OptionLetter(index), ')'};
  if (!line.starts_with(std::string_view(prefix, 2))) return std::nullopt;
  line.remove_prefix(2);
  // make writes "а) " and the option: the one blank goes, the rest is the option's.
  if (line.starts_with(' ')) line.remove_prefix(1);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

// Splits lines into a question's text and its trailing option lines, "а)"
// first and the letters in order; false when they do not end that way or
// the key's letter has no option.
bool SplitOptions(const std::vector<std::string>& lines, int right, Question& question) {
  const int size = static_cast<int>(lines.size());
  for (int first = std::max(0, size - kMostOptions); first <= size - kFewestOptions; ++first) {
    std::vector<std::string> options;
    for (int i = first; i < size; ++i) {
      std::optional<std::string> option = OptionOfLine(lines[static_cast<std::size_t>(i)], i - first);
      if (!option) break;
      options.push_back(std::move(*option));
    }
    if (static_cast<int>(options.size()) != size - first || right >= size - first) continue;
    std::vector<std::string> text(lines.begin(), lines.begin() + first);
    while (!text.empty() && text.back().empty()) text.pop_back();
    if (text.empty()) continue;
    question.text = std::move(text);
    question.options = std::move(options);
    question.right = right;
    return true;
  }
  return false;
}

Question QuestionOfPiece(std::string_view piece, char rightLetter, int number) {
  Question question;
  const std::vector<std::string> lines = Lines(piece);
  const int right = std::max(OptionIndex(rightLetter), 0);
  if (SplitOptions(lines, right, question)) return question;
  question.text = lines;
  if (question.text.empty())
    question.text = {std::string("(вопрос "_cp1251) + std::to_string(number) + std::string(" без текста)"_cp1251)};
  for (int i = 0; i < kMostOptions; ++i) question.options.emplace_back(1, OptionLetter(i));
  question.right = right;
  return question;
}

}  // namespace

char OptionLetter(int index) { return "абвг"_cp1251[static_cast<std::size_t>(index)]; }

int OptionIndex(char letter) {
  for (int i = 0; i < kMostOptions; ++i) {
    if (OptionLetter(i) == letter) return i;
  }
  return -1;
}

TestPair MakePair(std::span<const Question> questions) {
  TestPair pair;
  int number = 0;
  for (const Question& question : questions) {
    pair.key += KeyRecord(OptionLetter(question.right));
    pair.text.append(Marker(++number)).append(kLineEnd);
    for (const std::string& line : question.text) pair.text.append(line).append(kLineEnd);
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      pair.text.append(1, OptionLetter(static_cast<int>(i))).append(") ").append(question.options[i]).append(kLineEnd);
    }
    pair.text.append(kLineEnd);
  }
  pair.text.append(Marker(0)).append(kLineEnd).append(Marker(number + 1)).append(kLineEnd);
  return pair;
}

std::vector<Question> QuestionsOfPair(std::string_view key, std::string_view text, int count) {
  const MarkerTokens markers(text);
  const std::vector<MarkerToken>& tokens = markers.Tokens();
  std::vector<Question> questions;
  for (int number = 1; number <= count; ++number) {
    // A question's own text runs to the next marker of any number: the
    // closing "Вопрос№0" after the last question is no part of it.
    const MarkerToken* own = markers.FoundFor(number);
    const std::size_t start = own == nullptr ? text.size() : own->end;
    const std::size_t next = own == nullptr ? tokens.size() : static_cast<std::size_t>(own - tokens.data()) + 1;
    const std::size_t end = next < tokens.size() ? tokens[next].offset : text.size();
    const std::size_t record = static_cast<std::size_t>(number - 1) * ShortText::kSlotSize;
    const char letter = record + 1 < key.size() ? key[record + 1] : '\0';
    questions.push_back(QuestionOfPiece(text.substr(start, end - start), letter, number));
  }
  return questions;
}

}  // namespace quiz::authoring
