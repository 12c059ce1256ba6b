// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "files/question_text_file.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

// Only the converted bytes are taken, so whatever else the conversion reports is lost here: the
// texts given to it must fit Windows-1251.
std::string Cp(std::string_view utf8) { return Utf8ToWindows1251(utf8).bytes; }

// Builds a key file with one record for each letter, in order. A record is 256 bytes, so "аб"
// gives 512, and the three bytes added in KeyWithATail make the 515 its message names.
std::string Key(std::string_view letters) {
  std::string key;
  // Converted before the loop, because a Cyrillic letter is two bytes in UTF-8 and one in
  // Windows-1251: walking the UTF-8 would make two records of it.
  const std::string bytes = Cp(letters);
  for (const char letter : bytes) key += testing::KeyRecord(std::string(1, letter));
  return key;
}

// A question with its option lines.
std::string Q(int number, std::string_view options = "а) да\nб) нет\n") {
  return "Вопрос№" + std::to_string(number) + "\nВопрос " + std::to_string(number) + "?\n" + std::string(options) +
         "\n";
}

// Names the file of the pair a problem is expected in; the test turns it into the path that the
// diagnostic must carry.
enum class In { Key, Text };

// One expected diagnostic. The line is 0 when the problem has no place in the text, as with a bad
// key record or a missing marker. The message needs only to contain `says`, so the rest of its
// wording may change.
struct Expected {
  Severity severity;
  In file;
  int line;
  std::string says;
};

// The problems are listed in the order they are reported, those of ReadTest before those of
// CheckTest, and the list is complete: an extra diagnostic fails the case, and an empty list means
// a pair without problems.
struct PairCase {
  const char* name;
  std::string key;                  // bytes
  std::optional<std::string> text;  // UTF-8 with LF, written as Windows-1251; none: no text file
  std::vector<Expected> problems;
};

// Closes a text for a key of two records: the marker of zero, and the one numbered after the last
// question. A case with another number of records needs another closing, or it gets a problem of
// its own.
const std::string kClosing = "Вопрос№0\nВопрос№3\n";
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

std::vector<PairCase> Cases() {
  std::string twelveWithoutOne;
  // Questions 2 to 12 for a key of twelve records, closed with 0 and 13. "Вопрос№1" then occurs
  // only as the beginning of 10, 11, 12 and 13, and the missing question 1 is the one problem left
  // to report.
  for (int j = 2; j <= 12; ++j) twelveWithoutOne += Q(j);
  twelveWithoutOne += "Вопрос№0\nВопрос№13\n";
  return {
      {"Clean", Key("аб"), Q(1) + Q(2) + kClosing, {}},
      {"TextMissing", Key("аб"), std::nullopt, {{E, In::Text, 0, "текст вопросов не прочитать"}}},
      {"KeyWithATail",
       Key("аб") + "xyz",
       Q(1) + Q(2) + kClosing,
       {{E, In::Key, 0, "515 байт не кратен 256: последние 3 байта"}}},
      {"EmptyKey", "", "Вопрос№0\nВопрос№1\n", {{E, In::Key, 0, "нет ни одной записи"}}},
      {"RecordNotALetter",
       Key("а") + testing::KeyRecord(Cp("д")),
       Q(1) + Q(2) + kClosing,
       {{E, In::Key, 0, "запись 2: ответ «д»"}}},
      // Look-alikes of а: a Latin letter, a capital.
      {"RecordALatinLetter",
       testing::KeyRecord("a") + Key("б"),
       Q(1) + Q(2) + kClosing,
       {{E, In::Key, 0, "запись 1: ответ «a» — латинская буква, а в ключе пишут кириллические а, б, в, г"}}},
      {"RecordACapital",
       Key("а") + testing::KeyRecord(Cp("В")),
       Q(1) + Q(2) + kClosing,
       {{E, In::Key, 0, "запись 2: ответ «В» — заглавная буква, а в ключе пишут строчные а, б, в, г"}}},
      {"RecordOfTwoLetters",
       testing::KeyRecord(Cp("аб")) + Key("б"),
       Q(1) + Q(2) + kClosing,
       {{E, In::Key, 0, "запись 1: ответ «аб»"}}},
      {"EmptyRecord", testing::KeyRecord("") + Key("б"), Q(1) + Q(2) + kClosing, {{E, In::Key, 0, "запись 1 пуста"}}},
      {"MarkerMissing", Key("аб"), Q(1) + kClosing, {{E, In::Text, 0, "нет маркера «Вопрос№2»"}}},
      {"MarkerRepeated", Key("аб"), Q(1) + Q(1) + Q(2) + kClosing, {{E, In::Text, 6, "«Вопрос№1» повторяется"}}},
      // Each question's piece ends at the next marker: any order works.
      {"MarkersOutOfOrder", Key("аб"), Q(2) + Q(1) + kClosing, {}},
      {"MarkerOfZeroMissing",
       Key("аб"),
       Q(1) + Q(2) + "Вопрос№3\n",
       {{W, In::Text, 0, "нет закрывающего маркера «Вопрос№0»"}}},
      {"MarkerAfterTheLastMissing",
       Key("аб"),
       Q(1) + Q(2) + "Вопрос№0\n",
       {{W, In::Text, 0, "нет закрывающего маркера «Вопрос№3»"}}},
      {"NoClosingMarkers",
       Key("аб"),
       Q(1) + Q(2),
       {{W, In::Text, 0, "«Вопрос№0»: вопрос, который стоит в тексте последним, идёт до конца текста"},
        {W, In::Text, 0, "«Вопрос№3»"}}},
      {"MarkerOfZeroBeforeTheLastQuestion", Key("аб"), Q(1) + "Вопрос№0\n" + Q(2) + "Вопрос№3\n", {}},
      {"NegativeMarkerEndsAPiece", Key("аб"), Q(1) + "Вопрос№-1\n" + Q(2) + kClosing, {}},
      {"MoreMarkersThanRecords", Key("а"), Q(1) + Q(2) + kClosing, {{E, In::Text, 12, "маркеров больше, чем записей"}}},
      {"FewerMarkersThanRecords",
       Key("абв"),
       Q(1) + "Вопрос№0\nВопрос№2\n",
       {{E, In::Text, 0, "в ключе 3 записи: маркеров меньше, чем записей"},
        {W, In::Text, 0, "нет закрывающего маркера «Вопрос№4»"}}},
      // "Вопрос№1" is never found inside "Вопрос№10": question 1 is missing.
      {"MarkerOnlyInsideALongerOne",
       Key("абабабабабаб"),
       twelveWithoutOne,
       {{E, In::Text, 0, "нет маркера «Вопрос№1»: вопрос 1 программы не покажут"}}},
      {"MarkerWithALeadingZero",
       Key("аб"),
       Q(1) + "Вопрос№02\n" + Q(2) + kClosing,
       {{E, In::Text, 6, "«Вопрос№02» программы не найдут"}}},
      {"MarkerNumberTooLong",
       Key("аб"),
       Q(1) + "Вопрос№" + std::string(100'000, '7') + "\n" + Q(2) + kClosing,
       {{E, In::Text, 6, "в номере 100000 цифр, такого вопроса в тесте быть не может"}}},
      {"ZeroByte", Key("аб"), Q(1) + Q(2) + kClosing + "хвост\n\x01мусор", {{E, In::Text, 14, "нулевой байт"}}},
      {"QuestionWithoutOptions",
       Key("аб"),
       Q(1, "да или нет\n") + Q(2) + kClosing,
       {{W, In::Text, 1, "у вопроса 1 нет строк вариантов"}}},
      {"KeyLetterWithoutItsOption",
       Key("аг"),
       Q(1) + Q(2, "а) да\nб) нет\nв) не знаю\n") + kClosing,
       {{W, In::Text, 6, "ответ ключа «г», а у вопроса 2 нет строки «г)»"}}},
  };
}

// Holds no state, since each test makes its own folder. The plain tests below share the name but
// not this class: they have no parameter to get.
class CheckOfAPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(CheckOfAPair, ReportsEachProblemWithItsFileAndLine) {
  const PairCase& pair = GetParam();
  testing::TempFolder folder;
  const auto keyPath = folder.Write("t.key", pair.key);
  // For a case without text no file is written, and ReadTest must still give a test: an unreadable
  // text is a problem in the list, while an unreadable key leaves no test at all.
  if (pair.text) {
    std::string bytes = Cp(*pair.text);
    // Done after the conversion, byte for byte, so the line numbers stay as they were. It changes
    // each \x01 of the text, which therefore cannot stand for itself in a case.
    std::ranges::replace(bytes, '\x01', '\0');  // a zero byte, which the UTF-8 of a case cannot hold
    folder.Write("obj/t.key.otv", bytes);
  }
  std::vector<Diagnostic> problems;
  const auto test = ReadTest(keyPath, problems);
  ASSERT_TRUE(test.has_value());
  // Added after what ReadTest reported, so that one list is compared with the case, in order.
  for (Diagnostic& problem : CheckTest(*test)) problems.push_back(std::move(problem));

  // Must stop the test when the counts differ, as the loop below indexes both lists by the same
  // number. The message looks at the first problem only when there is one.
  ASSERT_EQ(problems.size(), pair.problems.size()) << (problems.empty() ? "" : Format(problems.front()));
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Expected& expected = pair.problems[i];
    EXPECT_EQ(problems[i].severity, expected.severity) << Format(problems[i]);
    // The text lies in obj beside the key and is named by the key's whole file name with .otv
    // after it.
    EXPECT_EQ(problems[i].file, (expected.file == In::Key ? keyPath : folder / "obj" / "t.key.otv").string());
    EXPECT_EQ(problems[i].line, expected.line) << Format(problems[i]);
    EXPECT_NE(problems[i].message.find(expected.says), std::string::npos) << problems[i].message;
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Check, CheckOfAPair, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckOfAPair, WarnsOfAByteTheCodePageLeavesUndefined) {
  testing::TempFolder folder;
  const auto keyPath = folder.Write("t.key", Key("аб"));
  std::string text = Cp(Q(1) + Q(2) + kClosing);
  text.insert(text.find(Cp("Вопрос 2?")) + 3, "\x98");
  folder.Write("obj/t.key.otv", text);
  std::vector<Diagnostic> problems;
  const std::vector<Diagnostic> found = CheckTest(*ReadTest(keyPath, problems));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].severity, Severity::Warning);
  EXPECT_EQ(found[0].line, 7);
  EXPECT_NE(found[0].message.find("0x98"), std::string::npos);
}

// The added LFs alone grow to the limit, or to one byte less if it is odd, and the two questions
// before them take the text over it.
TEST(CheckOfAPair, ATextAboveTheLimitOnceLineEndsAreCrLfIsAnError) {
  testing::TempFolder folder;
  const auto keyPath = folder.Write("t.key", Key("аб"));
  // Each LF becomes CR LF on loading: half the limit in LFs is over it.
  folder.Write("obj/t.key.otv", Cp(Q(1) + Q(2) + kClosing) + std::string(files::kQuestionTextCapacity / 2, '\n'));
  std::vector<Diagnostic> problems;
  const std::vector<Diagnostic> found = CheckTest(*ReadTest(keyPath, problems));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].severity, Severity::Error);
  EXPECT_NE(found[0].message.find("длиннее, чем загружают программы"), std::string::npos);
}

TEST(CheckOfAPair, AKeyTheProgramsRefuseIsReportedAsUnreadable) {
  testing::TempFolder folder;
  std::filesystem::create_directories(folder / "folder.key");
  // One record more than the 10000 questions a test may have. The size is a whole number of
  // records, so the file is refused for its length and not for a tail.
  folder.Write("big.key", std::string(10'001 * 256, '\0'));
  // Three ways a key cannot be read: a folder under a key's name, a file too large and no file.
  // Each must give no test and one problem with the same opening words.
  for (const char* name : {"folder.key", "big.key", "missing.key"}) {
    std::vector<Diagnostic> problems;
    EXPECT_FALSE(ReadTest(folder / name, problems).has_value()) << name;
    ASSERT_EQ(problems.size(), 1u) << name;
    EXPECT_NE(problems[0].message.find("ключ не прочитать"), std::string::npos) << problems[0].message;
  }
}

}  // namespace
}  // namespace quiz::authoring
