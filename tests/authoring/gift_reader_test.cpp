// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/gift_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

using namespace std::string_literals;

// The reader gives questions in Windows-1251, so expected texts written here in UTF-8 are
// converted before they are compared.
std::string Cp(std::string_view utf8) { return Utf8ToWindows1251(utf8).bytes; }

// A source that must be refused, with the line of its first problem, 0 when the problem belongs to
// the file as a whole, as in OnlyComments. `says` is a part of the message, not all of it.
struct Refusal {
  const char* name;
  std::string source;
  int line;
  std::string says;
};

// The line is that of the fault, which need not be where the question begins: PartialWeight
// expects 3, the option's line, and UnclosedAnswers 2, where the brace opens. ZeroCharacter needs
// the s suffix, as a string made from a plain literal would end at its zero.
const Refusal kRefusals[] = {
    {"TrueFalse", "Q1 {=a ~b}\n\nЗемля круглая. {T}\n", 3, "«верно/неверно»"},
    {"TrueFalseWithFeedback", "Земля круглая? {TRUE#да}\n", 1, "«верно/неверно»"},
    {"ShortAnswer", "Столица? {=Москва =москва}\n", 1, "«короткий ответ»"},
    {"Numerical", "Сколько? {#4:0.5}\n", 1, "«числовой»"},
    {"Matching", "Пары {\n=a -> 1\n=b -> 2\n}\n", 1, "«на соответствие»"},
    {"MissingWord", "Москва {~мала =велика} собой\n", 1, "«с пропущенным словом"},
    {"Essay", "Напишите эссе {}\n", 1, "«эссе"},
    {"Description", "Просто текст без ответов\n", 1, "«описание"},
    {"SeveralRight", "Q {=a =b ~c}\n", 1, "«с несколькими правильными ответами»"},
    {"SeveralRightByWeight", "Q {=a ~%100%b ~c}\n", 1, "«с несколькими правильными ответами»"},
    {"PartialWeight", "Q {\n=a\n~%50%b\n~c\n}\n", 3, "ответ с весом «%50%»"},
    {"FiveOptions", "Q {=a ~b ~c ~d ~e}\n", 1, "вариантов ответа 5"},
    {"OneOption", "Q {~%100%a}\n", 1, "только один"},
    {"NoRightAnswer", "Q {~a ~b}\n", 1, "нет правильного ответа"},
    {"Html", "[html]<b>Q</b> {=a ~b}\n", 1, "[html]"},
    {"Markdown", "::t::[markdown]*Q* {=a ~b}\n", 1, "[markdown]"},
    {"CharacterOutsideTheCodePage", "Q1 {=a ~b}\n\nКитай 中国 {=a ~b}\n", 3, "«中» (U+4E2D)"},
    {"CharacterOutsideTheCodePageAfterLoneCrs", "Q1 {=a ~b}\r\rКитай 中国 {=a ~b}\r", 3, "«中» (U+4E2D)"},
    {"MalformedUtf8", "Q {=a ~\xC3(}\n", 1, "байт 0xC3"},
    {"ZeroCharacter", "Q {=a ~b\0c}\n"s, 1, "нулевой символ"},
    {"UndefinedByteOfTheCodePage", "Q \xC2\x98 {=a ~b}\n", 1, "U+0098"},
    {"MarkerInText", "Что такое Вопрос№5? {=a ~b}\n", 1, "«Вопрос№»"},
    {"MarkerInOption", "Q {=a\n~Вопрос№2}\n", 2, "«Вопрос№»"},
    {"UnclosedAnswers", "Q\n{=a ~b\n\nQ2 {=a ~b}\n", 2, "«}»"},
    {"UnclosedTitle", "::title Q {=a ~b}\n", 1, "«::»"},
    {"EmptyOption", "Q {=a ~}\n", 1, "пустой вариант"},
    {"NoQuestionText", "::t:: {=a ~b}\n", 1, "нет текста"},
    {"AnswerWithoutMark", "Q {a ~b}\n", 1, "«=»"},
    {"OnlyComments", "// только комментарий\n\n", 0, "нет ни одного вопроса"},
    {"HtmlOption", "Q {=[html]<b>a</b> ~b}\n", 1, "вариант в формате [html]"},
    {"MarkdownOption", "Q {\n=a\n~[markdown]*b*\n}\n", 3, "вариант в формате [markdown]"},
    {"LoneShortAnswer", "Столица России? {Москва}\n", 1, "«короткий ответ»"},
    {"NoBlankLineBetween", "Q1 {=a ~b}\nQ2 {=c ~d}\n", 2, "между вопросами нужна пустая строка"},
    {"MissingWordStill", "Москва {~мала =велика} собой\n", 1, "«с пропущенным словом"},
};

class GiftRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused question must not come out among the questions read, though good ones beside it may:
// in TrueFalse the first question is sound and the second is refused.
TEST_P(GiftRefusal, StopsWithTheLineAndGivesNotTheQuestion) {
  const Refusal& refusal = GetParam();
  const QuestionsRead read = ReadGift(refusal.source, "bank.gift");
  ASSERT_TRUE(HasErrors(read.problems));
  // The first problem is the one the row describes; later ones are not looked at.
  const Diagnostic& first = read.problems.front();
  EXPECT_EQ(first.line, refusal.line);
  EXPECT_NE(first.message.find(refusal.says), std::string::npos) << first.message;
  // `numbers` runs beside `questions` and tells which question of the source each one is, so the
  // refused one is looked for by its number. The check below holds the two lists to one length.
  EXPECT_EQ(std::ranges::count(read.numbers, first.question), 0) << "the refused question is given";
  EXPECT_EQ(read.numbers.size(), read.questions.size());
  // The line places it: the message reads as it always has, without the question.
  const std::string where = refusal.line > 0 ? "bank.gift:" + std::to_string(refusal.line) + ": " : "bank.gift: ";
  EXPECT_EQ(Format(first), where + first.message);
}

INSTANTIATE_TEST_SUITE_P(Make, GiftRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The source mixes CR LF with LF and begins with a byte order mark, which must neither become text
// nor hide the comment after it.
TEST(GiftReader, ReadsTitlesCommentsEscapesAndLayouts) {
  const std::string source =
      "\xEF\xBB\xBF// банк вопросов\r\n"
      "::Реки::Какая река самая длинная в Европе? {~Дунай =Волга ~Днепр ~Рейн}\r\n"
      "\r\n"
      "[plain]Сколько будет 2 \\= 2\\: \\{\\} \\~ \\# \\\\?\n"
      "Вторая строка вопроса.   \n"
      "{\n"
      "  ~три\n"
      "  // комментарий среди ответов\n"
      "  =%100%четыре,\n     ровно\n"
      "}\n"
      "\n\n"
      "[moodle]Строка\\nи ещё одна{=да ~нет}\n";
  const QuestionsRead read = ReadGift(source, "bank.gift");
  ASSERT_TRUE(read.problems.empty()) << Format(read.problems.front());
  const std::vector<Question> expected = {
      {Cp("Какая река самая длинная в Европе?"), {Cp("Дунай"), Cp("Волга"), Cp("Днепр"), Cp("Рейн")}, 1, 2},
      {Cp("Сколько будет 2 = 2: {} ~ # \\?\nВторая строка вопроса."), {Cp("три"), Cp("четыре, ровно")}, 1, 4},
      {Cp("Строка\nи ещё одна"), {Cp("да"), Cp("нет")}, 0, 14},
  };
  EXPECT_EQ(read.questions, expected);
}

// If one of these separating lines were not taken as empty, two questions would run together and
// be refused, as in NoBlankLineBetween; four questions without problems show that each line
// divides. A format mark before an option goes, with the blank after it.
TEST(GiftReader, TakesPlainOffOptionsAndBlankishLinesAsEmpty) {
  // A line of a no-break space, of a vertical tab, of blanks and tabs ends a question, as in Moodle.
  const QuestionsRead read =
      ReadGift("Q1 {=[plain]blue ~[moodle] red}\n\xC2\xA0\nQ2 {=a ~b}\n\v\nQ3 {=c ~d}\n \t \nQ4 {=e ~f}\n", "b.gift");
  ASSERT_TRUE(read.problems.empty()) << Format(read.problems.front());
  ASSERT_EQ(read.questions.size(), 4u);
  EXPECT_EQ(read.questions[0].options, (std::vector<std::string>{"blue", "red"}));
}

// Losing feedback or a category is no reason to refuse the question: it is still given, with its
// options cleared of the feedback.
TEST(GiftReader, DropsFeedbackAndCategoriesWithAWarningOnTheirLine) {
  const QuestionsRead read =
      ReadGift("$CATEGORY: география\n\nQ {\n=a # верно\n~b#неверно\n####общий отзыв\n}\n", "b.gift");
  ASSERT_EQ(read.questions.size(), 1u);
  EXPECT_EQ(read.questions[0].options, (std::vector<std::string>{"a", "b"}));
  std::vector<int> lines;
  for (const Diagnostic& problem : read.problems) {
    EXPECT_EQ(problem.severity, Severity::Warning) << problem.message;
    lines.push_back(problem.line);
  }
  EXPECT_EQ(lines, (std::vector<int>{1, 4, 5}));
}

TEST(GiftReader, ReportsEveryBadQuestionNotOnlyTheFirst) {
  const QuestionsRead read = ReadGift("Q1 {T}\n\nQ2 {=a ~b}\n\nQ3 {=a =b}\n", "b.gift");
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0].line, 1);
  EXPECT_EQ(read.problems[1].line, 5);
}

TEST(GiftReader, TakesAtMostTheQuestionsATestMayHave) {
  std::string source;
  for (int i = 0; i <= 10'000; ++i) source += "Q {=a ~b}\n\n";
  const QuestionsRead read = ReadGift(source, "b.gift");
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 20'001);
  EXPECT_EQ(read.problems[0].question, 10'001);
  // Given to be seen; make refuses them for the error.
  EXPECT_EQ(read.questions.size(), 10'001u);
}

}  // namespace
}  // namespace quiz::authoring
