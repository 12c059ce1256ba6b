// SPDX-License-Identifier: GPL-3.0-or-later
// Aiken's letters: Latin B and Cyrillic В look the same and name different
// options, so a question's options and its answer are lettered in one
// alphabet, or the question is refused with the line of the other letter.

#include <gtest/gtest.h>

#include <string>

#include "authoring/aiken.h"

namespace quiz::authoring {
namespace {

struct LetterRow {
  const char* name;
  std::string source;  // UTF-8
  int right;           // the right option when it is taken, -1 when refused
  int line;            // the refusal's line
  std::string says;
};

const LetterRow kLetters[] = {
    {"LatinOptionsLatinAnswer", "Q?\nA) a\nB) b\nC) c\nD) d\nANSWER: B\n", 1, 0, ""},
    {"CyrillicOptionsCyrillicAnswer", "Q?\nА) а\nБ) б\nВ) в\nГ) г\nОТВЕТ: В\n", 2, 0, ""},
    {"CaseDoesNotMatter", "Q?\nа) а\nб) б\nВ) в\nответ: в\n", 2, 0, ""},
    {"LatinAnswerAfterAnyKeyword", "Q?\nA. a\nB. b\nC. c\nОТВЕТ: c\n", 2, 0, ""},
    {"CyrillicAnswerToLatinOptions", "Q?\nA) a\nB) b\nC) c\nD) d\nANSWER: В\n", -1, 6,
     "буква ответа «В» — кириллическая, а варианты помечены латинскими буквами"},
    {"LatinAnswerToCyrillicOptions", "Q?\nА) а\nБ) б\nВ) в\nГ) г\nОТВЕТ: B\n", -1, 6,
     "буква ответа «B» — латинская, а варианты помечены кириллическими буквами"},
    {"CyrillicAAnswerToLatinOptions", "Q?\nA) a\nB) b\nANSWER: А\n", -1, 4, "«А» — кириллическая"},
    {"LatinLowerAToCyrillicOptions", "Q?\nА) а\nБ) б\nОтвет: a\n", -1, 4, "«a» — латинская"},
    {"CyrillicAnswerBeyondLatinOptions", "Q?\nA) a\nB) b\nANSWER: Д\n", -1, 4, "«Д» — кириллическая"},
    {"OptionsInTwoAlphabets", "Q?\na) один\nб) два\nОтвет: B\n", -1, 3,
     "буква варианта «б» — кириллическая, а первый вариант помечен латинской буквой"},
    {"LookAlikeOptionLetter", "Q?\nA) a\nВ) b\nANSWER: B\n", -1, 3, "«В» — кириллическая"},
    {"OrderNamedInTheOptionsAlphabet", "Q?\nA) a\nC) c\nANSWER: A\n", -1, 3, "здесь ждётся следующий вариант, «B)»"},
};

class AikenLetters : public ::testing::TestWithParam<LetterRow> {};

TEST_P(AikenLetters, MeanTheirPlaceInTheOptionsAlphabetOrAreRefused) {
  const LetterRow& row = GetParam();
  const QuestionsRead read = ReadAiken(row.source, "a.txt");
  if (row.right >= 0) {
    ASSERT_TRUE(read.problems.empty()) << Format(read.problems.front());
    ASSERT_EQ(read.questions.size(), 1u);
    EXPECT_EQ(read.questions[0].right, row.right);
    return;
  }
  EXPECT_TRUE(read.questions.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(Format(read.problems[0]), "a.txt:" + std::to_string(row.line) + ": " + read.problems[0].message);
  EXPECT_NE(read.problems[0].message.find(row.says), std::string::npos) << read.problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(Aiken, AikenLetters, ::testing::ValuesIn(kLetters),
                         [](const auto& info) { return std::string(info.param.name); });

// A lone CR ends a line, so a refusal names the line a text editor shows.
TEST(AikenLineEnds, ALoneCrCountsAsALineInMessages) {
  const QuestionsRead read = ReadAiken("Q?\rA) a\rB) b\r\rQ2?\rA) a\rB) b\rANSWER: В\r", "a.txt");
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0].line, 1);  // no answer line
  EXPECT_EQ(read.problems[1].line, 8);
  EXPECT_EQ(ReadAiken("Q?\rA) a\rB) 中\rANSWER: A\r", "a.txt").problems.at(0).line, 3);
  EXPECT_TRUE(LooksLikeAiken("Q?\rA) a\rB) b\rANSWER: A\r"));
}

}  // namespace
}  // namespace quiz::authoring
