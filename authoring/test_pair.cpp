// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/test_pair.h"

#include <algorithm>
#include <optional>

#include "authoring/markers.h"
#include "engine/question_text.h"
#include "engine/short_text.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string KeyRecord(char letter) {
  std::string record(ShortText::kSlotSize, '\0');
  record[0] = 1;
  record[1] = letter;
  return record;
}

// The text without empty lines at either end.
std::string_view WithoutEmptyEnds(std::string_view text) {
  while (text.starts_with(kLineEnd)) text.remove_prefix(kLineEnd.size());
  while (text.ends_with(kLineEnd)) text.remove_suffix(kLineEnd.size());
  return text;
}

// Lines ended by CR LF joined by LF instead, as a question holds them.
std::string JoinedByLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kLineEnd, start);
    out.append(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + kLineEnd.size();
  }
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

// The last few lines of a body, in order, with where each begins.
struct LastLines {
  std::vector<std::string_view> lines;
  std::vector<std::size_t> starts;
};

LastLines LastLinesOf(std::string_view body, int most) {
  LastLines last;
  std::size_t end = body.size();
  while (static_cast<int>(last.lines.size()) < most) {
    const std::size_t found = end == 0 ? std::string_view::npos : body.rfind(kLineEnd, end - 1);
    const std::size_t start = found == std::string_view::npos ? 0 : found + kLineEnd.size();
    last.lines.insert(last.lines.begin(), body.substr(start, end - start));
    last.starts.insert(last.starts.begin(), start);
    if (found == std::string_view::npos) break;
    end = found;
  }
  return last;
}

// Splits a body into a question's text and its trailing option lines, "а)"
// first and the letters in order; false when it does not end that way or
// the key's letter has no option. Only the last lines are looked at, so
// that a piece of any length costs no line table.
bool SplitOptions(std::string_view body, int right, Question& question) {
  const LastLines last = LastLinesOf(body, kMostOptions);
  const int size = static_cast<int>(last.lines.size());
  for (int first = 0; first <= size - kFewestOptions; ++first) {
    std::vector<std::string> options;
    for (int i = first; i < size; ++i) {
      std::optional<std::string> option = OptionOfLine(last.lines[static_cast<std::size_t>(i)], i - first);
      if (!option) break;
      options.push_back(std::move(*option));
    }
    if (static_cast<int>(options.size()) != size - first || right >= size - first) continue;
    const std::string_view text = WithoutEmptyEnds(body.substr(0, last.starts[static_cast<std::size_t>(first)]));
    if (text.empty()) continue;
    question.text = JoinedByLf(text);
    question.options = std::move(options);
    question.right = right;
    return true;
  }
  return false;
}

Question QuestionOfPiece(std::string_view piece, char rightLetter, int number) {
  Question question;
  const std::string_view body = WithoutEmptyEnds(piece);
  const int right = std::max(OptionIndex(rightLetter), 0);
  if (SplitOptions(body, right, question)) return question;
  question.text = JoinedByLf(body);
  if (question.text.empty())
    question.text = std::string("(вопрос "_cp1251) + std::to_string(number) + std::string(" без текста)"_cp1251);
  for (int i = 0; i < kMostOptions; ++i) question.options.emplace_back(1, OptionLetter(i));
  question.right = right;
  return question;
}

// The piece of one question, as a program shows it.
void AppendPiece(std::string& text, const Question& question, int number) {
  text.append(Marker(number)).append(kLineEnd);
  ForEachLine(question.text, [&text](std::string_view line) { text.append(line).append(kLineEnd); });
  for (std::size_t i = 0; i < question.options.size(); ++i) {
    text.append(1, OptionLetter(static_cast<int>(i))).append(") ").append(question.options[i]).append(kLineEnd);
  }
  text.append(kLineEnd);
}

}  // namespace

char OptionLetter(int index) { return "абвг"_cp1251[static_cast<std::size_t>(index)]; }

int OptionIndex(char letter) {
  for (int i = 0; i < kMostOptions; ++i) {
    if (OptionLetter(i) == letter) return i;
  }
  return -1;
}

std::string PieceOf(const Question& question, int number) {
  std::string piece;
  AppendPiece(piece, question, number);
  return piece;
}

TestPair MakePair(std::span<const Question> questions) {
  // Sized first, so that a large test is held once and not in a buffer
  // grown twice over.
  std::size_t textSize = 2 * (Marker(0).size() + kLineEnd.size()) + 16;
  for (const Question& question : questions) {
    textSize += Marker(static_cast<std::int32_t>(questions.size())).size() + 2 * kLineEnd.size() +
                question.text.size() + static_cast<std::size_t>(std::ranges::count(question.text, '\n')) +
                kLineEnd.size();
    for (const std::string& option : question.options) textSize += option.size() + 3 + kLineEnd.size();
  }
  TestPair pair;
  pair.key.reserve(questions.size() * ShortText::kSlotSize);
  pair.text.reserve(textSize);
  int number = 0;
  for (const Question& question : questions) {
    pair.key += KeyRecord(OptionLetter(question.right));
    AppendPiece(pair.text, question, ++number);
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
