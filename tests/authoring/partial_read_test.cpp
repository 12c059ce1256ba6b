// SPDX-License-Identifier: GPL-3.0-or-later
// A source with one bad question still gives the others, for the teacher's
// window to list, and names the bad one; make of it is refused all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "authoring/source_file.h"

namespace quiz::authoring {
namespace {

struct BadSecond {
  const char* name;
  SourceFormat format;
  std::string source;  // four questions, the second bad
  int line;            // of the second's error
  std::string says;
};

const BadSecond kBadSeconds[] = {
    {"GiftTrueFalse", SourceFormat::Gift,
     "Первый? {=да ~нет}\n\nВторой? {T}\n\nТретий? {=а ~б}\n\nЧетвёртый? {~в =г}\n", 3, "«верно/неверно»"},
    {"GiftUnclosedAnswers", SourceFormat::Gift,
     "// банк\nПервый? {=да ~нет}\n\nВторой?\n{=а ~б\n\nТретий? {=а ~б}\n\nЧетвёртый? {~в =г}\n", 5, "«}»"},
    {"GiftTwoErrorsInTheSecond", SourceFormat::Gift,
     "Первый? {=да ~нет}\n\n[html]Второй? {=а ~б}\n\nТретий? {=а ~б}\n\nЧетвёртый? {~в =г}\n", 3, "[html]"},
    {"GiftFifthOption", SourceFormat::Gift,
     "Первый? {=да ~нет}\n\nВторой?\n{=а ~б ~в ~г ~д}\n\nТретий? {=а ~б}\n\nЧетвёртый? {~в =г}\n", 4,
     "вариантов ответа 5"},
    {"AikenNoAnswerLine", SourceFormat::Aiken,
     "Первый?\nА) да\nБ) нет\nОТВЕТ: А\n\nВторой?\nА) а\nБ) б\n\nТретий?\nА) а\nБ) б\nОТВЕТ: Б\n\n"
     "Четвёртый?\nА) в\nБ) г\nОТВЕТ: Б\n",
     6, "нет строки ответа"},
    {"AikenLetterOutOfOrder", SourceFormat::Aiken,
     "Первый?\nА) да\nБ) нет\nОТВЕТ: А\n\nВторой?\nА) а\nВ) б\nОТВЕТ: А\n\nТретий?\nА) а\nБ) б\nОТВЕТ: Б\n\n"
     "Четвёртый?\nА) в\nБ) г\nОТВЕТ: Б\n",
     8, "не по порядку"},
    {"AikenAnswerNamesNoOption", SourceFormat::Aiken,
     "Первый?\nА) да\nБ) нет\nОТВЕТ: А\n\nВторой?\nА) а\nБ) б\nОТВЕТ: Г\n\nТретий?\nА) а\nБ) б\nОТВЕТ: Б\n\n"
     "Четвёртый?\nА) в\nБ) г\nОТВЕТ: Б\n",
     9, "не называет"},
};

class BadSecondQuestion : public ::testing::TestWithParam<BadSecond> {};

std::vector<std::string> TextsOf(const QuestionsRead& read) {
  std::vector<std::string> texts;
  for (const Question& question : read.questions) texts.push_back(Windows1251ToUtf8(question.text));
  return texts;
}

TEST_P(BadSecondQuestion, GivesTheOtherThreeAndNamesTheSecond) {
  const BadSecond& bad = GetParam();
  for (const std::optional<SourceFormat> told : {std::optional(bad.format), std::optional<SourceFormat>()}) {
    QuestionsRead read = ReadQuestionsOfText(bad.source, "bank.txt", told);
    EXPECT_EQ(TextsOf(read), (std::vector<std::string>{"Первый?", "Третий?", "Четвёртый?"}));
    EXPECT_EQ(read.numbers, (std::vector<int>{1, 3, 4}));
    ASSERT_TRUE(HasErrors(read.problems));
    EXPECT_EQ(read.problems.front().line, bad.line);
    EXPECT_NE(read.problems.front().message.find(bad.says), std::string::npos) << read.problems.front().message;
    for (const Diagnostic& problem : read.problems) {
      EXPECT_EQ(problem.question, 2) << problem.message;
      // What make prints stays as it was: the line alone places it.
      EXPECT_EQ(Format(problem), "bank.txt:" + std::to_string(problem.line) + ": " + problem.message);
    }
    // The questions given are only some of the source: no test is made of them.
    const std::vector<Diagnostic> problems = read.problems;
    const MadeTest made = MakeTest(std::move(read), "bank.key", "bank.txt");
    EXPECT_FALSE(made.pair);
    EXPECT_EQ(made.questionCount, 0u);
    ASSERT_EQ(made.problems.size(), problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(Format(made.problems[i]), Format(problems[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Read, BadSecondQuestion, ::testing::ValuesIn(kBadSeconds),
                         [](const auto& info) { return std::string(info.param.name); });

// A warning of a question that reads is that question's; one between
// questions is of none.
TEST(PartialRead, WarningsNameTheirQuestionOrNone) {
  const QuestionsRead read = ReadQuestionsOfText(
      "$CATEGORY: геометрия\n\nПервый? {=да ~нет}\n\nВторой? {=а ~б#неверно}\n\n$CATEGORY: x\n\nТретий? {~а}\n",
      "b.gift", SourceFormat::Gift);
  ASSERT_EQ(read.problems.size(), 4u);
  EXPECT_EQ(read.problems[0].question, 0);  // the first $CATEGORY
  EXPECT_EQ(read.problems[1].question, 2);  // the feedback
  EXPECT_EQ(read.problems[2].question, 0);  // the second $CATEGORY
  EXPECT_EQ(read.problems[3].question, 3);  // the one option
  EXPECT_EQ(read.numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(Format(read.problems[1]),
            "b.gift:5: предупреждение: отзыв после «#» пропущен: программы отзывов не показывают");
}

// A character the code page cannot hold refuses the whole text before it is
// read as questions: the questions of a text so recoded would be guesses.
TEST(PartialRead, AnEncodingErrorGivesNoQuestion) {
  const QuestionsRead read =
      ReadQuestionsOfText("Первый? {=да ~нет}\n\nКитай 中国 {=а ~б}\n", "b.gift", SourceFormat::Gift);
  ASSERT_TRUE(HasErrors(read.problems));
  EXPECT_TRUE(read.questions.empty());
  EXPECT_TRUE(read.numbers.empty());
}

}  // namespace
}  // namespace quiz::authoring
