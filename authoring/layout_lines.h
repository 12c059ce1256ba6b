// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one line of the word processor's layout says (authoring/word_layout.h):
// a question's number "1." "1)" "№1", an option "а)" with its mark, an
// answer line "Ответ: б", the heading of a key, each at the line's start in
// UTF-8 and in either case; and the formatting its option's text has.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "documents/document_text.h"

namespace quiz::authoring::layout {

inline constexpr int kMostNumberDigits = 6;

// One code point of UTF-8 at text[i], moving i past it; U+FFFD for a byte
// that starts none.
char32_t Decode(std::string_view text, std::size_t& i);
// The code point at i, 0 past the text's end.
char32_t At(std::string_view text, std::size_t i);

bool IsBlank(char32_t c);
bool IsDigit(char32_t c);
bool IsLetter(char32_t c);
bool IsMark(char32_t c);  // "+" or "*", which mark the right option

std::size_t SkipBlanks(std::string_view text, std::size_t at);
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);

struct Letter {
  int place;
  bool latin;
};

// а-д and a-e in either case; д and e only to say there is one too many.
std::optional<Letter> LetterOf(char32_t c);
std::string LetterName(int place, bool latin);

struct NumberLabel {
  int number;
  std::size_t textStart;
};

// "1." "12)" "№3" at the line's start; "1.5" and "1 " are no labels.
std::optional<NumberLabel> TypedNumber(std::string_view line);

// An option's label. A mark by its letter ("+в)", "г*)") can be nothing
// else; one at its text's start ("а) +Москва") may be the text's own
// ("а) +1") and is a mark only where no other convention marks answers,
// so the text is kept whole beside where it starts after that mark.
struct OptionLabel {
  Letter letter;
  bool marked;            // by the letter
  std::size_t textStart;  // the text, a mark at its start included
  std::size_t afterMark;  // past a mark at the text's start and its blanks; textStart when none
};

// "а)" "б." "+в)" "г*)" "a) +", the mark on either side of the letter or
// at the text's start.
std::optional<OptionLabel> TypedOption(std::string_view line);

// Where the text at `at` starts past a mark and its blanks; `at` itself
// when no mark is there, or a "+" that signs a number ("+5 градусов").
std::size_t PastTextMark(std::string_view line, std::size_t at);

struct AnswerLine {
  std::optional<Letter> letter;
  std::string written;
};

// "Ответ: б", "Правильный ответ: б)", "ANSWER: B".
std::optional<AnswerLine> AnswerOf(std::string_view line);

// "Ответы" or "Ключ" that begins the key: the bytes of the word.
std::optional<std::size_t> KeyHeadingOf(std::string_view line);

// The emphasis common to every non-blank byte of line[from, to).
std::uint8_t CommonEmphasis(std::span<const documents::EmphasisChange> changes, std::string_view line, std::size_t from,
                            std::size_t to);

// Calls each(line) for every line of a text, lines ended by LF, CR LF or a
// lone CR, as a text file may have them; a document's lines by LF.
template <typename Each>
void ForEachSourceLine(std::string_view text, Each&& each) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    each(text.substr(start, end - start));
    if (end == text.size()) return;
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
}

}  // namespace quiz::authoring::layout
