// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test as the programs read it, the key file's records and the question
// text, made from questions and taken back apart into them.
//
// The text a pair is made with: each question as its marker "Вопрос№n", its
// lines, one line per option "а) ...", "б) ...", and a blank line; after the
// last question the closing markers "Вопрос№0" and "Вопрос№<N+1>". Line ends
// are CR LF, bytes Windows-1251.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/question.h"

namespace quiz::authoring {

struct TestPair {
  std::string key;   // one 256-byte record a question: length 1, the right letter, zero filler
  std::string text;  // the question text
};

// The letter of an option: а, б, в, г for 0..3, in Windows-1251.
char OptionLetter(int index);
// The index of an option letter, or -1 for any other byte.
int OptionIndex(char letter);

TestPair MakePair(std::span<const Question> questions);

// The piece of a made pair that a program shows for the question numbered
// `number`: its marker, its lines and its options, CR LF line ends and the
// blank line that ends it, as MakePair writes it.
std::string PieceOf(const Question& question, int number);

// The questions of a pair whose markers a program finds in order, each the
// text from its marker to the next marker. The key holds count records;
// text is the question text as loaded (CR LF). A piece
// that does not end in option lines "а)".."г)" becomes one question of all
// its lines with the bare letters as options, so that nothing is lost.
std::vector<Question> QuestionsOfPair(std::string_view key, std::string_view text, int count);

}  // namespace quiz::authoring
