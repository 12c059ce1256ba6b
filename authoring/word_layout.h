// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layout teachers type a test in, in a word processor or a text file:
//
//   Контрольная работа            a heading: dropped, with a warning
//   1. Столица России?            questions numbered "1." "1)" "№1", or by a list
//   а) Казань                     two to four options "а)" "а." (or "a)"), in order
//   +б) Москва                    the right one marked: "+" or "*" by its letter,
//   2. ...
//   Ответы: 1-б, 2-а              or an answer line "Ответ: б" after the options,
//                                 or a key at the end, or the last cell of a
//                                 question's table row, or else the one
//                                 formatting (bold, underlined, highlighted)
//                                 that marks one option in every question.
//
// One convention marks the right options in a document. Every deviation is
// an error naming the line (a document's paragraph) and the question; with
// any error no question is given. Automatic numbering and lettering count as
// typed: the document reader puts their labels into the text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/question.h"
#include "authoring/questions_read.h"
#include "documents/document_text.h"

namespace quiz::authoring {

// Whether a source is in this layout: a line that begins question 1, or a
// number a word processor's list shows, and none of GIFT's answers.
bool LooksLikeWordLayout(const documents::DocumentText& source);

// `fromDocument`: lines are a document's paragraphs and messages name them so.
[[nodiscard]] QuestionsRead ReadWordLayout(const documents::DocumentText& source, const std::string& sourceName,
                                           bool fromDocument);

// The questions as the paragraphs of a document in this layout, UTF-8: the
// numbered questions, their options "а) ..", and the key after them as its
// heading "Ответы" and one paragraph of pairs "1-б, 2-а". A question the
// layout cannot give back as it is (a line of its text that reads as a
// number, an option, an answer or key line; an option that begins with a
// mark or has blanks at its ends) is not written: its number is given.
struct WordLayoutWritten {
  std::vector<std::string> paragraphs;  // the questions', then the key's heading and its pairs
  std::vector<bool> keepWithNext;       // a question's paragraphs but its last: kept on one page
  std::size_t keyHeading = 0;           // the paragraph "Ответы", which starts a page of its own
  std::optional<Refusal> refused;       // the first question it cannot hold, and what in it
};
[[nodiscard]] WordLayoutWritten WriteWordLayout(std::span<const Question> questions);

// The heading of a test's paper version: its title (the test's name), then
// the lines a student fills in, "Вариант" and a name, a class and a date.
// ReadWordLayout skips, without a word, a heading whose "Вариант" and
// "Фамилия" are left to fill in ("____"), as this one's are; any other
// heading, "Вариант 1" of a teacher's own among it, with a warning.
std::vector<std::string> PaperHeading(std::string_view title);

// The layout's paragraphs as a text file (UTF-8, LF), a blank line after
// each question and before the key, which ReadWordLayout reads back to the
// same questions: a test shown or saved as a teacher types it.
std::string WordLayoutText(const WordLayoutWritten& written);

}  // namespace quiz::authoring
