/*
 * Runs the quiztool commands inside the test process and compares exit codes, both output streams
 * and the bytes of the files written. A test puts its sources in a temporary folder of its own,
 * calls Quiztool, and reads back the key and the text that lies beside it as obj/<key name>.otv.
 * Make, export and check are tried alone and chained, on good input, refused input and a target
 * that cannot be written. The last test hands a made pair to the quiz engine and answers it
 * through a recording view, so the files are proved by use as well as by bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "answer_key_file.h"
#include "commands.h"
#include "encoding.h"
#include "question_text.h"
#include "question_text_file.h"
#include "recording_view.h"
#include "run.h"
#include "temp_folder.h"
#include "windows1251.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
// The build has to define QUIZ_EXAMPLES_DIR as a string literal. The samples there are read as
// input and as expected bytes; what the tests make goes to temporary folders.
const fs::path kExamples = QUIZ_EXAMPLES_DIR;

struct Outcome {
  int code;
  std::string out, err;
};

// The arguments go in without a program name, so an empty list is a call with no command. String
// streams stand in for the two standard outputs, which lets a test check that one stayed empty.
Outcome Quiztool(std::vector<std::string> arguments) {
  std::ostringstream out, err;
  const int code = RunQuiztool(arguments, out, err);
  return {code, out.str(), err.str()};
}

// Takes the converted bytes and looks at nothing else in the result, so the texts passed here have
// to fit Windows-1251.
std::string Cp(std::string_view utf8) { return Utf8ToWindows1251(utf8).bytes; }

TEST(Quiztool, MakesTheBundledSampleFromItsGiftAndChecksItClean) {
  testing::TempFolder folder;
  const std::string key = (folder / "geography.key").string();
  const Outcome made = Quiztool({"make", (kExamples / "geography.gift").string(), key});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.out, key + ": 12 вопросов\n");
  EXPECT_EQ(folder.Read("geography.key"), testing::TempFolder::ReadFile(kExamples / "geography.key"));
  EXPECT_EQ(folder.Read("obj/geography.key.otv"), testing::TempFolder::ReadFile(kExamples / "obj/geography.key.otv"));

  // Checks the pair just made, not the bundled one; the empty err means that not even a warning
  // came up.
  const Outcome checked = Quiztool({"check", key});
  EXPECT_EQ(checked.code, 0);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.out, key + ": 12 вопросов, ошибок нет\n");
}

// Sources whose pair must survive make, export and make again unchanged.
const char* const kRoundTrips[] = {
    "SAMPLE",
    "Сколько будет 2 \\= 2\\: \\{\\} \\~ \\# \\\\? {=да ~нет ~не знаю}\n\n"
    "[plain][html] в начале строки {~a =b}\n\n"
    "[plain]// в начале строки\\nи ещё {=a ~b}\n\n"
    "Первая строка\n  вторая с отступом\n$третья\n[четвёртая] {~%100%один ~два ~три ~четыре}\n\n"
    "Строка\\n\\nпосле пустой {=a ~b}\n\n"
    "Вопрос с вариантами в тексте\nа) раз\nб) два {=а) раз ~б) два}\n",
};

// Goes from source to a.key, to back.gift, to b.key, and compares the two pairs. The GIFT texts
// are not compared with each other, since one pair can be written in GIFT in several ways.
TEST(Quiztool, MakeExportMakeGivesTheSamePairByteForByte) {
  // The copy into std::string makes the comparison with "SAMPLE" one of characters; two const char
  // pointers would compare addresses. That word stands for the bundled file, the other entry is
  // source text itself.
  for (const std::string source : kRoundTrips) {
    testing::TempFolder folder;
    const fs::path gift = source == "SAMPLE" ? kExamples / "geography.gift" : folder.Write("bank.gift", source);
    ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "a.key").string()}).code, 0) << source;
    const Outcome exported = Quiztool({"export", (folder / "a.key").string(), (folder / "back.gift").string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const Outcome again = Quiztool({"make", (folder / "back.gift").string(), (folder / "b.key").string()});
    ASSERT_EQ(again.code, 0) << again.err << folder.Read("back.gift");
    EXPECT_EQ(folder.Read("a.key"), folder.Read("b.key")) << source;
    EXPECT_EQ(folder.Read("obj/a.key.otv"), folder.Read("obj/b.key.otv")) << folder.Read("back.gift");
    // To standard output, the same text as to a file.
    EXPECT_EQ(Quiztool({"export", (folder / "a.key").string()}).out, folder.Read("back.gift"));
  }
}

// The options in the text are numbered 1) and 2), not lettered, so there is nothing to split off.
// The whole text becomes the question and the four letters become the options, with "=" at the
// key's "в". The colon comes out as "\:" because GIFT gives a bare one a meaning.
TEST(Quiztool, ExportKeepsATextWithoutOptionLinesWholeWithTheBareLetters) {
  testing::TempFolder folder;
  folder.Write("t.key", testing::KeyRecord(Cp("в")));
  folder.Write("obj/t.key.otv", Cp("Вопрос№1\r\nВыберите «в»:\r\n1) один\r\n2) два\r\n\r\nВопрос№0\r\nВопрос№2\r\n"));
  const Outcome exported = Quiztool({"export", (folder / "t.key").string()});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out, "Выберите «в»\\:\n1) один\n2) два {\n  ~а\n  ~б\n  =в\n  ~г\n}\n");
  EXPECT_NE(exported.err.find("нет строк вариантов"), std::string::npos);  // the check's warning
}

TEST(Quiztool, RefusedMakeWritesNothing) {
  testing::TempFolder folder;
  const fs::path gift = folder.Write("bank.gift", "Q1 {=a ~b}\n\nЗемля круглая. {T}\n");
  const Outcome made = Quiztool({"make", gift.string(), (folder / "t.key").string()});
  EXPECT_EQ(made.code, 1);
  EXPECT_EQ(made.out, "");
  EXPECT_NE(made.err.find(gift.string() + ":3: "), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(folder / "t.key"));
  EXPECT_FALSE(fs::exists(folder / "obj"));
}

// The key could be written and the text could not. A new key beside an old text would mark answers
// wrongly, so the pair has to change together or not at all.
TEST(Quiztool, AFailedWriteLeavesTheOldPairAsItWas) {
  testing::TempFolder folder;
  const fs::path gift = folder.Write("bank.gift", "Q1 {=a ~b}\n");
  folder.Write("t.key", "old key");
  fs::create_directories(folder / "obj/t.key.otv");  // the text's name is taken by a folder
  const Outcome made = Quiztool({"make", gift.string(), (folder / "t.key").string()});
  EXPECT_EQ(made.code, 1);
  EXPECT_NE(made.err.find("obj/t.key.otv: это папка, а не файл теста"), std::string::npos) << made.err;
  EXPECT_EQ(folder.Read("t.key"), "old key");
  // No temporaries are left beside either target.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 3);
  // The single entry is the folder blocking the text's name; the three counted above are
  // bank.gift, t.key and obj. A leftover temporary would raise one of the counts.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "obj"), fs::directory_iterator()), 1);
}

// The text of warn.key has no option lines, which is a warning; that of bad.key has the marker of
// question 1 twice, which is an error. Export refuses the second pair too.
TEST(Quiztool, ChecksExitWithOneOnErrorsAndZeroOnWarningsOnly) {
  testing::TempFolder folder;
  folder.Write("warn.key", testing::KeyRecord(Cp("а")));
  folder.Write("obj/warn.key.otv", Cp("Вопрос№1\r\nда или нет\r\nВопрос№0\r\nВопрос№2\r\n"));
  folder.Write("bad.key", testing::KeyRecord(Cp("а")));
  folder.Write("obj/bad.key.otv", Cp("Вопрос№1\r\nа) да\r\nб) нет\r\nВопрос№1\r\nа) да\r\nВопрос№0\r\nВопрос№2\r\n"));
  const Outcome warned = Quiztool({"check", (folder / "warn.key").string()});
  EXPECT_EQ(warned.code, 0);
  EXPECT_EQ(warned.err,
            (folder / "obj/warn.key.otv").string() + ":1: предупреждение: у вопроса 1 нет строк вариантов «а)»…«г)»\n");
  const Outcome failed = Quiztool({"check", (folder / "bad.key").string()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("«Вопрос№1» повторяется"), std::string::npos);
  EXPECT_EQ(Quiztool({"export", (folder / "bad.key").string()}).code, 1);
}

TEST(Quiztool, WrongUsageExitsWithTwoAndHelpIsRussian) {
  // No command, too few arguments, too many, an unknown command, and an option with something
  // after it. Code 2 keeps a wrong call apart from code 1, a command that ran and failed.
  const std::vector<std::vector<std::string>> wrong = {
      {},         {"make", "a.gift"},        {"check"}, {"check", "a", "b"},
      {"export"}, {"export", "a", "b", "c"}, {"frob"},  {"--help", "x"}};
  for (const auto& arguments : wrong) {
    const Outcome outcome = Quiztool(arguments);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "quiztool: неверный вызов; справка: quiztool --help\n");
  }
  const Outcome help = Quiztool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Использование:\n", 0), 0u);
  EXPECT_EQ(Quiztool({"--version"}).out.rfind("quiztool ", 0), 0u);
}

// What a student sees of question j of the bank below.
std::string QuestionShown(int j) {
  // Must agree letter for letter with the source built in the test below. The options read alike
  // in all questions, so the marker and the number in the text are what tell one from another.
  return Marker(j) + "\r\n" + Cp("Вопрос номер " + std::to_string(j) + "?") + "\r\n" +
         Cp("а) вариант 0\r\nб) вариант 1\r\nв) вариант 2\r\n\r\n");
}

// A made pair in the engine: every question reachable by a range, shown
// from its own marker with its own text and options, and the last one of a
// list closed by the marker of 0.
TEST(Quiztool, AMadePairRunsInTheEngineEndToEnd) {
  testing::TempFolder folder;
  std::string source;
  std::string letters;
  for (int j = 1; j <= 12; ++j) {
    // The right option moves with the question: 1 gives "б", 2 gives "в", 3 gives "а", and so on,
    // so an answer shifted by one question would be marked wrong.
    const int right = j % 3;
    source += "Вопрос номер " + std::to_string(j) + "? {";
    for (int i = 0; i < 3; ++i) source += (i == right ? "=" : "~") + std::string("вариант ") + std::to_string(i);
    source += "}\n\n";
    letters += "абв"_cp1251[static_cast<std::size_t>(right)];
  }
  const fs::path gift = folder.Write("bank.gift", source);
  ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "t.key").string()}).code, 0);

  const auto owner = std::make_unique<QuizState>();  // too big for the stack
  QuizState& state = *owner;
  quiz::testing::RecordingView view;
  ASSERT_EQ(files::LoadKey(state, folder / "t.key"), 12);
  files::LoadText(state, view, folder.Path(), folder / "t.key");

  view.SetText(TextBox::Edit2, "1-12");
  StartRun(state, view, Variant::Exam);
  for (int j = 1; j <= 12; ++j) {
    EXPECT_EQ(view.Caption(Label::Label1), Marker(j));
    EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(j)) << j;
    // The letters are neighbours in Windows-1251, so the difference from "а" is the option's
    // index: for question 1, "б" less "а" is 1.
    view.Select(letters[static_cast<std::size_t>(j - 1)] - "а"_cp1251[0]);
    NextAnswer(state, view, Variant::Exam);
  }
  EXPECT_EQ(view.Caption(Label::Label3), "Оценка 5"_cp1251);

  // A list in any order shows each question alone.
  view.SetText(TextBox::Edit2, "12,1");
  // A second run on the same loaded state. Question 12 is last in the file and first in this list,
  // so its text must end at the closing marker, and question 1 must then appear without question 2
  // behind it.
  StartRun(state, view, Variant::Training);
  EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(12));
  view.Select(letters[11] - "а"_cp1251[0]);
  NextAnswer(state, view, Variant::Training);
  EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(1));
}

}  // namespace
}  // namespace quiz::authoring
