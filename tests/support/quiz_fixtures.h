// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small tests built in memory: a key of given letters and a question text
// whose questions stand in ascending order.

#include <functional>
#include <string>
#include <string_view>

#include "engine/question_text.h"
#include "engine/quiz_error.h"
#include "engine/quiz_state.h"
#include "engine/windows1251.h"

namespace quiz::testing {

// The text of the error a command ends with, or "no error".
inline std::string ErrorText(const std::function<void()>& command) {
  try {
    command();
  } catch (const QuizError& error) {
    return error.what();
  }
  return "no error";
}

// "Вопрос№N текст N\r\n" for N = first..last.
inline std::string AscendingQuestions(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += Marker(n) + std::string(" текст "_cp1251) + std::to_string(n) + "\r\n";
  return text;
}

// The piece of AscendingQuestions that shows question n.
inline std::string QuestionPiece(int n) {
  return Marker(n) + std::string(" текст "_cp1251) + std::to_string(n) + "\r\n";
}

// A loaded key, as the key file would leave it: one letter per question.
// Letters are given as indices 0..3 for "а".."г".
inline void LoadLetters(QuizState& state, std::string_view letters) {
  static constexpr std::string_view kLetters[] = {"а"_cp1251, "б"_cp1251, "в"_cp1251, "г"_cp1251};
  const int count = static_cast<int>(letters.size());
  for (int j = 1; j <= count; ++j) {
    const std::string_view letter = kLetters[letters[static_cast<std::size_t>(j - 1)] - '0'];
    state.AnswerKey.Writable(j)->Store(letter);
    state.tab.SetCell(j, 1, letter);
  }
  state.tab.SetColumnCount(count + 1);
}

}  // namespace quiz::testing
