// SPDX-License-Identifier: GPL-3.0-or-later
// Export then make gives the same pair for any pair in the layout make
// writes, and make then export then make the same pair for any Aiken source
// make takes: the rows are texts the GIFT reader once took apart otherwise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/aiken.h"
#include "authoring/encoding.h"
#include "authoring/gift_answers.h"
#include "authoring/gift_reader.h"
#include "authoring/gift_writer.h"
#include "authoring/source_file.h"
#include "authoring/test_export.h"
#include "authoring/test_pair.h"
#include "files/question_text_file.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

using namespace std::string_literals;

// The pair made again from the GIFT that export writes of it.
TestPair ExportedAndMadeAgain(const TestPair& pair, int count) {
  const std::vector<Question> questions = QuestionsOfPair(pair.key, files::LoadedText(pair.text), count);
  const QuestionsRead again = ReadGift(WriteGift(questions), "back.gift");
  EXPECT_FALSE(HasErrors(again.problems)) << (again.problems.empty() ? "" : Format(again.problems.front()));
  return MakePair(again.questions);
}

struct PairRow {
  const char* name;
  Question question;  // Windows-1251
};

const PairRow kPairs[] = {
    // A line of form feeds or vertical tabs is empty to the reader and ended the question.
    {"FormFeedLines", {"\f\n\f", {"\f", "\fn"}, 0, 0}},
    {"VerticalTabLine", {"a\n\v\nb", {"x", "y"}, 1, 0}},
    {"NoBreakSpaceLine", {"a\n\xA0\xA0\nb", {"x", "y"}, 1, 0}},
    {"BlanksTabsAndFormFeedLine", {"a\n \t\f\v \nb", {"x", "y"}, 0, 0}},
    // An empty first line was skipped, and the question began at the next.
    {"FormFeedFirstLine", {"\f\nb", {"x", "y"}, 0, 0}},
    {"NoBreakSpaceFirstLine", {"\xA0\nb\nc", {"x", "y"}, 0, 0}},
    // "//" after a form feed is a comment to the reader.
    {"CommentAfterAFormFeed", {"a\n\f// b", {"x", "y"}, 1, 0}},
    {"FirstLineCommentAfterAVerticalTab", {"\v//a\nb", {"x", "y"}, 0, 0}},
    // The reader looks for a text format at an option's start, after its weight.
    {"FormatsAtAnOptionsStart", {"q", {"[html]<b>a</b>", "[plain] b", "[PLAIN]", "[moodle]c"}, 2, 0}},
    {"WeightsAtAnOptionsStart", {"q", {"%50%", "%-%x", "%0%", "%100%[html]"}, 3, 0}},
    {"TabsAndBlanksAtEveryEnd", {"\tq\t\n \t \n\tr", {"\t", " \t ", "a\tb"}, 1, 0}},
    {"OtherControlCharacters", {"\x01\x1f\n\x7f\x1b[0m", {"\x03", "\x1a\x1c"}, 1, 0}},
};

class PairThroughGift : public ::testing::TestWithParam<PairRow> {};

TEST_P(PairThroughGift, ComesBackByteForByte) {
  const TestPair pair = MakePair(std::vector<Question>{GetParam().question});
  const TestPair back = ExportedAndMadeAgain(pair, 1);
  EXPECT_EQ(back.key, pair.key);
  EXPECT_EQ(back.text, pair.text);
}

INSTANTIATE_TEST_SUITE_P(Export, PairThroughGift, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

struct AikenRow {
  const char* name;
  std::string source;  // UTF-8
  std::vector<std::string> texts;
};

const AikenRow kAikenSources[] = {
    // A lone CR inside a line was kept in it, and export wrote it as a line break.
    {"LoneCrInsideTheFirstLine", "Wh0\r*at?\nA. x\nB. y\nANSWER: b\n", {"Wh0\n*at?"}},
    {"LoneCrLineEnds", "Q?\rA) x\rB) y\rANSWER: A\r\rQ2?\rmore\rA) x\rB) y\rANSWER: B\r", {"Q?", "Q2?\nmore"}},
    {"MixedLineEnds", "Q?\r\nA) x\rB) y\nANSWER: A", {"Q?"}},
    {"FormFeedAndNoBreakSpaceInTheText", "\fQ\f\n\f\xC2\xA0x\nA) x\nB) y\nANSWER: A\n", {"Q\n\f\xA0x"}},
};

class AikenThroughGift : public ::testing::TestWithParam<AikenRow> {};

TEST_P(AikenThroughGift, MakeExportMakeGivesTheSamePair) {
  const QuestionsRead read = ReadAiken(GetParam().source, "a.txt");
  ASSERT_FALSE(HasErrors(read.problems)) << Format(read.problems.front());
  std::vector<std::string> texts;
  for (const Question& question : read.questions) texts.push_back(question.text);
  EXPECT_EQ(texts, GetParam().texts);
  const TestPair pair = MakePair(read.questions);
  const TestPair back = ExportedAndMadeAgain(pair, static_cast<int>(read.questions.size()));
  EXPECT_EQ(back.key, pair.key);
  EXPECT_EQ(back.text, pair.text);
}

INSTANTIATE_TEST_SUITE_P(Export, AikenThroughGift, ::testing::ValuesIn(kAikenSources),
                         [](const auto& info) { return std::string(info.param.name); });

// A brace alone is text: only one that opens GIFT's answers makes a text GIFT.
TEST(GiftAnswers, AreToldByTheBraceThatOpensThem) {
  const struct {
    std::string_view text;
    bool gift;
  } rows[] = {
      {"Столица? {=Москва ~Казань}", true},
      {"Столица? {\n  ~Казань\n  =Москва\n}", true},
      {"Сколько? {#4}", true},
      {"Земля круглая? {T}", true},
      {"Земля круглая? { false }", true},
      {"Эссе {}", true},
      {"Множество \\{1, 2\\}? {=да ~нет}", true},
      {"1. Множество {1, 2}?\nа) да\nб) нет", false},
      {"Множество \\{=1\\}?", false},
      {"{True story}", false},
      {"{TRUE\n}", true},
      {"{Tom}", false},
      {"{   ", false},
      {"{", false},
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(HasGiftAnswers(row.text), row.gift) << row.text;
}

// A question with braces in its text comes back from every export, and
// hand-written numbered and Aiken texts with braces read as written.
TEST(ExportedSources, BracesInATextComeBackFromEveryFormat) {
  const Question question{Utf8ToWindows1251("Множество {1, 2}?").bytes,
                          {Utf8ToWindows1251("да").bytes, Utf8ToWindows1251("{нет}").bytes},
                          1,
                          0};
  testing::TempFolder folder;
  const struct {
    ExportFormat format;
    const char* name;
  } formats[] = {{ExportFormat::Gift, "t.gift"},
                 {ExportFormat::Aiken, "t.txt"},
                 {ExportFormat::Docx, "t.docx"},
                 {ExportFormat::Odt, "t.odt"}};
  std::vector<std::pair<std::string, std::string>> files;  // each name and its bytes
  for (const auto& format : formats) {
    const ExportedText written = ExportQuestions(std::span(&question, 1), format.format, "t");
    ASSERT_TRUE(written.text) << format.name << ": " << written.refused->why;
    files.emplace_back(format.name, *written.text);
  }
  files.emplace_back("numbered.txt", "1. Множество {1, 2}?\nа) да\n+б) {нет}\n");
  files.emplace_back("aiken.txt", "Множество {1, 2}?\nA) да\nB) {нет}\nANSWER: B\n");
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
    const QuestionsRead read = ReadSourceFile(folder / name, {});
    ASSERT_FALSE(HasErrors(read.problems)) << name << ": " << Format(read.problems.front());
    ASSERT_EQ(read.questions.size(), 1u) << name;
    EXPECT_EQ(read.questions[0].text, question.text) << name;
    EXPECT_EQ(read.questions[0].options, question.options) << name;
    EXPECT_EQ(read.questions[0].right, 1) << name;
  }
}

}  // namespace
}  // namespace quiz::authoring
