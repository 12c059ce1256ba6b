// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moodle's Aiken format, the simplest a teacher writes by hand, in its
// Latin and its Russian form:
//
//   Столица России?            What is the capital of Russia?
//   А) Москва                  A) Moscow
//   Б) Казань                  B. Kazan
//   ОТВЕТ: А                   ANSWER: A
//
// A question's first line is always its text, more lines may follow; then
// two to four options lettered in order, each the letter, ")" or "." and a
// blank; then the answer line. A letter means the option at its place in
// its alphabet: A and А the first, B and Б the second, C and В the third, D
// and Г the fourth. A question's options and its answer are lettered in one
// alphabet: Latin B and Cyrillic В look alike but name different options,
// so a letter of the other alphabet is refused. Blank lines stand between
// questions; lines end at CR LF, LF or a lone CR.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "authoring/question.h"
#include "authoring/questions_read.h"

namespace quiz::authoring {

// Whether a source looks like Aiken: no braces, and an answer line.
bool LooksLikeAiken(std::string_view utf8);

// source is UTF-8; every deviation is an error with its line and its
// question; the questions that read cleanly are given beside the errors.
[[nodiscard]] QuestionsRead ReadAiken(std::string source, const std::string& sourceName);

// The questions in Russian Aiken, UTF-8. A question Aiken cannot hold (an
// empty line inside its text, a line of its text that reads as an option or
// an answer line, blanks at an option's ends) is not written: its number
// is given, so that the teacher can export it as GIFT instead.
struct AikenWritten {
  std::string text;
  std::optional<Refusal> refused;  // the first question Aiken cannot hold, and what Aiken cannot hold
};
[[nodiscard]] AikenWritten WriteAiken(std::span<const Question> questions);

}  // namespace quiz::authoring
