// SPDX-License-Identifier: GPL-3.0-or-later
// A source read as a text to edit and written back: every encoding, mark
// and line end it may come in gives the same bytes back after a round
// trip, an edit is written in that form, and a character the form cannot
// hold is refused with its line, the file untouched.

#include "authoring/source_text.h"

#include <gtest/gtest.h>

#include "tests/authoring/iconv_text.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

using enum SourceEncoding;

using testing::In;

// Writes the same three questions to a file in several forms and runs them through ReadSourceText
// and SaveSourceText. The form found on reading is handed back on saving, and it alone carries the
// encoding, mark, byte order and line end, because the text in between is always UTF-8 with LF.
// The remaining tests cover a save that must fail and the line number given for a faulty question.
const std::string kQuestions =
    "Какая река самая длинная в Европе? {=Волга ~Дунай ~Днепр ~Рейн}\n\n"
    "Столица Российской Федерации - это какой город? {~Казань =Москва ~Самара}\n\n"
    "Сколько будет два плюс два, если считать внимательно? {~три =четыре ~пять}\n";

// Use it before In, while a line end is still the single byte LF; in UTF-16 it would be two bytes.
// The text must have LF ends only: "a\nb" with "\r\n" becomes "a\r\nb", but a CR already there
// would be doubled.
std::string WithEnds(std::string text, std::string_view end) {
  std::string out;
  for (const char c : text) c == '\n' ? out.append(end) : out.append(1, c);
  return out;
}

struct FormCase {
  const char* name;
  std::string bytes;  // the file as an editor saved it
  SourceForm form;
};

class SourceForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(SourceForms, ComeBackByteForByteAndAnEditIsWrittenInThem) {
  const FormCase& given = GetParam();
  testing::TempFolder folder;
  const auto source = folder.Write("lesson.gift", given.bytes);
  const SourceText read = ReadSourceText(source, {});
  // The list of problems is tested for emptiness first, so that a failure without a diagnostic
  // still prints.
  ASSERT_TRUE(read.utf8.has_value()) << (read.problems.empty() ? "" : read.problems.front().message);
  EXPECT_EQ(*read.utf8, kQuestions);
  EXPECT_EQ(read.form, given.form);
  // An empty result means the file was saved; a diagnostic in it would be the refusal.
  ASSERT_FALSE(SaveSourceText(*read.utf8, read.form, source).has_value());
  EXPECT_EQ(folder.Read("lesson.gift"), given.bytes);

  // Adds only Russian letters and ASCII, which every encoding in the table can hold, so this save
  // must succeed in each form.
  const std::string edited = kQuestions + "\nЕщё вопрос? {=да ~нет}\n";
  ASSERT_FALSE(SaveSourceText(edited, read.form, source).has_value());
  const SourceText again = ReadSourceText(source, {});
  ASSERT_TRUE(again.utf8.has_value());
  EXPECT_EQ(*again.utf8, edited);
  // The edit must not alter the form, or a later save would change the encoding or line ends of
  // the teacher's file.
  EXPECT_EQ(again.form, given.form);
}

// The two flags in a form are the mark and big-endian order. The UTF-16LE row puts its mark in
// front by hand, as In adds none for an encoding with a stated byte order.
INSTANTIATE_TEST_SUITE_P(
    Forms, SourceForms,
    ::testing::Values(
        FormCase{"Utf8Lf", kQuestions, {Utf8, false, false, LineEnd::Lf}},
        FormCase{"Utf8MarkCrLf", "\xEF\xBB\xBF" + WithEnds(kQuestions, "\r\n"), {Utf8, true, false, LineEnd::CrLf}},
        FormCase{
            "Windows1251CrLf", In("CP1251", WithEnds(kQuestions, "\r\n")), {Windows1251, false, false, LineEnd::CrLf}},
        FormCase{"Koi8rCr", In("KOI8-R", WithEnds(kQuestions, "\r")), {Koi8r, false, false, LineEnd::Cr}},
        FormCase{"Utf16LittleWithMark",
                 "\xFF\xFE" + In("UTF-16LE", WithEnds(kQuestions, "\r\n")),
                 {Utf16, true, false, LineEnd::CrLf}},
        FormCase{"Utf16BigWithoutMark", In("UTF-16BE", kQuestions), {Utf16, false, true, LineEnd::Lf}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(SourceText, ACharacterTheEncodingLacksIsRefusedWithItsLineAndTheFileKept) {
  testing::TempFolder folder;
  const std::string bytes = In("CP1251", WithEnds(kQuestions, "\r\n"));
  const auto source = folder.Write("lesson.txt", bytes);
  const SourceText read = ReadSourceText(source, {});
  ASSERT_TRUE(read.utf8.has_value());
  const std::optional<Diagnostic> refused =
      SaveSourceText(*read.utf8 + "\nЗнак ✓ не из кодировки\n", read.form, source);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->line, 7);
  EXPECT_NE(refused->message.find("windows-1251"), std::string::npos);
  // The refusal has to come before anything is written, or the teacher would lose the old text as
  // well.
  EXPECT_EQ(folder.Read("lesson.txt"), bytes);
}

TEST(SourceText, TheLinesOfTheEditedTextAreThoseMakeCounts) {
  const QuestionsRead read = ReadQuestionsOfText("А? {=да ~нет}\n\nБ? {~да ~нет}\n", "lesson.gift", std::nullopt);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 3);
  EXPECT_EQ(read.problems[0].file, "lesson.gift");
}

}  // namespace
}  // namespace quiz::authoring
