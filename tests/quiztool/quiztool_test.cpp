// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "authoring/russian_plural.h"
#include "authoring/test_pair.h"
#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "quiztool/command_line.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
// Drives quiztool's commands over small tests built in temporary folders and checks exit codes,
// exact messages and the bytes left on disk. A GIFT source goes through make into a key and its
// text in obj/, and then back through export, into check or into the engine, where the questions
// are answered. Exit code 1 stands for a refused or failed job and 2 for wrong usage, and refusals
// are followed by a look at the old files. Cases that need a size limit, rival processes or a real
// standard output run in child processes or through the shell.
const fs::path kExamples = QUIZ_EXAMPLES_DIR;

using testing::Outcome;
using testing::Quiztool;

// Gives the Windows-1251 bytes that keys and texts hold, from the UTF-8 literals of this source.
// Whatever else the conversion reports is dropped, so pass text that Windows-1251 can express.
std::string Cp(std::string_view utf8) { return Utf8ToWindows1251(utf8).bytes; }

// The bundled key and text serve as the expected bytes, so a change in what make writes fails here
// until the examples are made anew.
TEST(Quiztool, MakesTheBundledSampleFromItsGiftAndChecksItClean) {
  testing::TempFolder folder;
  const std::string key = (folder / "geography.key").string();
  const Outcome made = Quiztool({"make", (kExamples / "geography.gift").string(), key});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.out, key + ": 12 вопросов\n");
  EXPECT_EQ(folder.Read("geography.key"), testing::TempFolder::ReadFile(kExamples / "geography.key"));
  EXPECT_EQ(folder.Read("obj/geography.key.otv"), testing::TempFolder::ReadFile(kExamples / "obj/geography.key.otv"));

  const Outcome checked = Quiztool({"check", key});
  EXPECT_EQ(checked.code, 0);
  EXPECT_EQ(checked.err, "");
  // The remark about students goes to standard output with the summary, which is why standard
  // error is empty and the exit code 0.
  EXPECT_EQ(checked.out,
            key + ": 12 вопросов, ошибок нет\n" + key +
                ": ученики могут прочитать ключ теста (закрыть его от них: quiztool publish КЛЮЧ ПАПКА)\n");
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

TEST(Quiztool, MakeExportMakeGivesTheSamePairByteForByte) {
  // The copy into std::string makes the comparison with "SAMPLE" below one of contents; two const
  // char pointers would be compared by address.
  for (const std::string source : kRoundTrips) {
    testing::TempFolder folder;
    // "SAMPLE" stands for the bundled source file; other entries are the GIFT text itself.
    const fs::path gift = source == "SAMPLE" ? kExamples / "geography.gift" : folder.Write("bank.gift", source);
    ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "a.key").string()}).code, 0) << source;
    const Outcome exported = Quiztool({"export", (folder / "a.key").string(), (folder / "back.gift").string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const Outcome again = Quiztool({"make", (folder / "back.gift").string(), (folder / "b.key").string()});
    ASSERT_EQ(again.code, 0) << again.err << folder.Read("back.gift");
    // Only the two pairs are compared. The exported source may be laid out differently from the
    // first one, as long as it makes the same bytes.
    EXPECT_EQ(folder.Read("a.key"), folder.Read("b.key")) << source;
    EXPECT_EQ(folder.Read("obj/a.key.otv"), folder.Read("obj/b.key.otv")) << folder.Read("back.gift");
    // To standard output, the same text as to a file.
    EXPECT_EQ(Quiztool({"export", (folder / "a.key").string()}).out, folder.Read("back.gift"));
  }
}

// Pairs in the layout make writes, with texts GIFT would misread or trim:
// export then make gives each back byte for byte.
TEST(Quiztool, ExportThenMakeGivesBackAPairWhateverItsTextsHold) {
  // Builds a question as the engine holds it: lines joined with a line feed, in Windows-1251, and
  // the right option as an index from zero. The first row's 1 therefore means "%10%".
  const auto question = [](std::vector<std::string> text, std::vector<std::string> options, int right) {
    Question made;
    for (std::size_t i = 0; i < text.size(); ++i) made.text += (i == 0 ? "" : "\n") + Cp(text[i]);
    for (std::string& option : options) made.options.push_back(Cp(option));
    made.right = right;
    return made;
  };
  // The rows cover what a GIFT reader could take for its own syntax or strip: options that look
  // like percent weights, the word of a question marker without a number, and tabs or spaces at
  // the ends of lines and options.
  const std::vector<std::vector<Question>> pairs = {
      {question({"Сколько?"}, {"%50% от ста", "%10%", "%1.5%x"}, 1)},
      {question({"Слово Вопрос№ без номера", "и Вопрос№x"}, {"Вопрос№", "нет"}, 0)},
      {question({"\tС табом в начале", "  и отступом", "и пробелом в конце "}, {" раз", "два\t", "три  \tчетыре"}, 2)},
      {question({"  ", "пустая строка из пробелов выше"}, {"\t", " "}, 1)},
  };
  for (const std::vector<Question>& questions : pairs) {
    testing::TempFolder folder;
    // The pair is built in memory and written directly, so the texts reach export without having
    // passed the GIFT reader first.
    const TestPair pair = MakePair(questions);
    folder.Write("a.key", pair.key);
    folder.Write("obj/a.key.otv", pair.text);
    const Outcome exported = Quiztool({"export", (folder / "a.key").string(), (folder / "back.gift").string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const Outcome made = Quiztool({"make", (folder / "back.gift").string(), (folder / "b.key").string()});
    ASSERT_EQ(made.code, 0) << made.err << folder.Read("back.gift");
    EXPECT_EQ(folder.Read("b.key"), pair.key);
    EXPECT_EQ(folder.Read("obj/b.key.otv"), pair.text) << folder.Read("back.gift");
  }
}

TEST(Quiztool, ExportKeepsATextWithoutOptionLinesWholeWithTheBareLetters) {
  testing::TempFolder folder;
  folder.Write("t.key", testing::KeyRecord(Cp("в")));
  // The options are numbered 1) and 2), so no line starts with a letter and a bracket, although
  // the key's answer is the letter «в».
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
  // Even the folder obj/ must not appear, so the refusal has to come before the destination is
  // prepared.
  EXPECT_FALSE(fs::exists(folder / "obj"));
}

TEST(Quiztool, AFailedWriteLeavesTheOldPairAsItWas) {
  testing::TempFolder folder;
  const fs::path gift = folder.Write("bank.gift", "Q1 {=a ~b}\n");
  folder.Write("t.key", "old key");
  fs::create_directories(folder / "obj/t.key.otv");  // the text's name is taken by a folder
  const Outcome made = Quiztool({"make", gift.string(), (folder / "t.key").string()});
  EXPECT_EQ(made.code, 1);
  EXPECT_NE(made.err.find("obj/t.key.otv: это папка, а не файл теста"), std::string::npos) << made.err;
  // The key itself could have been replaced; it stays because the trouble with the text is found
  // before the old key is given up.
  EXPECT_EQ(folder.Read("t.key"), "old key");
  // No temporaries are left beside either target.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 3);
  // The one entry is the folder t.key.otv. The three counted above are bank.gift, t.key and obj.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "obj"), fs::directory_iterator()), 1);
}

TEST(Quiztool, ChecksExitWithOneOnErrorsAndZeroOnWarningsOnly) {
  testing::TempFolder folder;
  folder.Write("warn.key", testing::KeyRecord(Cp("а")));
  // A question without option lines is merely a warning, so this pair passes with 0.
  folder.Write("obj/warn.key.otv", Cp("Вопрос№1\r\nда или нет\r\nВопрос№0\r\nВопрос№2\r\n"));
  folder.Write("bad.key", testing::KeyRecord(Cp("а")));
  // The marker of question 1 stands here twice, which is an error and makes both check and export
  // exit with 1.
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

// Every usage error names what was wrong, then points at the help.
TEST(Quiztool, WrongUsageNamesTheMistakeAndExitsWithTwo) {
  // The file names in the rows need not exist: a usage mistake has to be found before a file is
  // opened, or the code would be 1 instead of 2.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } rows[] = {
      {{}, "не указана команда: make, check, export или results"},
      {{"chek", "x.key"}, "неизвестная команда «chek»"},
      {{"frob"}, "неизвестная команда «frob»"},
      {{"make", "--fromat", "gift", "a", "b"}, "неизвестный параметр «--fromat»"},
      {{"make", "-x", "a", "b"}, "неизвестный параметр «-x»"},
      {{"results", "--csv"}, "для --csv нужен файл"},
      {{"make", "a", "b", "--format"},
       "для --format нужен формат: gift, aiken, word (для make), docx или odt (для export)"},
      {{"make", "--format=docx", "a", "b"}, "неизвестный формат «docx» для make: нужен gift, aiken или word"},
      {{"export", "--format=word", "k"}, "неизвестный формат «word» для export: нужен gift, aiken, docx или odt"},
      {{"export", "--format=docx", "k"}, "документ пишется только в файл: укажите ИСХОДНИК .docx или .odt"},
      {{"make", "--encoding", "кои8", "a", "b"},
       "неизвестная кодировка «кои8»: нужна utf-8, windows-1251, utf-16, koi8-r, ibm866, iso-8859-5 или maccyrillic"},
      {{"check", "-v", "a.key"}, "параметр --verbose не для команды check"},
      {{"make", "a.gift"}, "для make нужен ИСХОДНИК и КЛЮЧ"},
      {{"check"}, "для check нужен КЛЮЧ"},
      {{"check", "a", "b"}, "лишний операнд «b»"},
      {{"export"}, "для export нужен КЛЮЧ"},
      {{"export", "a", "b", "c"}, "лишний операнд «c»"},
      {{"results"}, "для results нужен ПУТЬ к журналу"},
      {{"check", "--encoding", "utf-8", "a.key"}, "параметр --encoding не для команды check"},
      {{"export", "--test", "t.key", "a.key"}, "параметр --test не для команды export"},
      {{"--help", "x"}, "лишний операнд «x»"},
      {{"chek\x1b[2J"}, "неизвестная команда «chek\\x1B[2J»"},
      {{"\x1b]0;t\x07"}, "неизвестная команда «\\x1B]0;t\\x07»"},
  };
  for (const auto& row : rows) {
    const Outcome outcome = Quiztool(row.arguments);
    EXPECT_EQ(outcome.code, 2) << row.message;
    EXPECT_EQ(outcome.out, "");
    // The whole output is compared. In the last two rows the escape and bell bytes must come back
    // as visible text such as \x1B, so a mistyped argument cannot steer the terminal.
    EXPECT_EQ(outcome.err, "quiztool: " + row.message + "\nсправка: quiztool --help\n");
  }
}

TEST(Quiztool, HelpIsRussianAndOptionsStandAnywhere) {
  const Outcome help = Quiztool({"--help"});
  EXPECT_EQ(help.code, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(help.out.rfind("Использование:\n", 0), 0u);
  EXPECT_EQ(Quiztool({"-h"}).out, help.out);
  EXPECT_EQ(Quiztool({"--version"}).out.rfind("quiztool ", 0), 0u);
  // A name after "--" is an operand even when it looks like an option.
  const Outcome ended = Quiztool({"check", "--", "--format"});
  // Code 1, not 2, shows that the name was taken as a key that could not be checked, and not as an
  // option lacking its value.
  EXPECT_EQ(ended.code, 1);
  EXPECT_NE(ended.err.find("--format"), std::string::npos);
}

// What a student sees of question j of the bank below.
std::string QuestionShown(int j) {
  // Must match the source built in the test below: options counted from 0 and lettered from «а»,
  // lines ended by CR LF, and a blank line at the end.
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
    // The right option moves with the number: question 1 has index 1 «б», question 2 has index 2
    // «в», question 3 has index 0 «а». An engine that mixed up neighbouring questions would mark
    // answers wrong.
    const int right = j % 3;
    source += "Вопрос номер " + std::to_string(j) + "? {";
    for (int i = 0; i < 3; ++i) source += (i == right ? "=" : "~") + std::string("вариант ") + std::to_string(i);
    source += "}\n\n";
    // Collects the right letters in question order, so letters[j - 1] belongs to question j.
    letters += "абв"_cp1251[static_cast<std::size_t>(right)];
  }
  const fs::path gift = folder.Write("bank.gift", source);
  ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "t.key").string()}).code, 0);

  const auto owner = std::make_unique<QuizState>();  // too big for the stack
  QuizState& state = *owner;
  quiz::testing::RecordingView view;
  // LoadKey gives the number of questions it read. The run below depends on all twelve, so a
  // different count ends the test here.
  ASSERT_EQ(files::LoadKey(state, folder / "t.key"), 12);
  files::LoadText(state, view, folder.Path(), folder / "t.key");

  view.SetText(TextBox::Edit2, "1-12");
  ASSERT_TRUE(StartRun(state, view, Variant::Exam));
  for (int j = 1; j <= 12; ++j) {
    EXPECT_EQ(view.Caption(Label::Label1), Marker(j));
    EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(j)) << j;
    // The letters «а», «б», «в» follow one another in Windows-1251, so the difference is the
    // option's index: for «в» it is 2.
    view.Select(letters[static_cast<std::size_t>(j - 1)] - "а"_cp1251[0]);
    NextAnswer(state, view, Variant::Exam);
  }
  // Twelve right answers out of twelve give the top mark, so one answer misread by make or by the
  // engine would show here.
  EXPECT_EQ(view.Caption(Label::Label3), "Оценка 5"_cp1251);

  // A list in any order shows each question alone.
  view.SetText(TextBox::Edit2, "12,1");
  ASSERT_TRUE(StartRun(state, view, Variant::Training));
  EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(12));
  // Question 12 has right index 12 % 3 = 0, so this selects «а» before the run moves on to
  // question 1.
  view.Select(letters[11] - "а"_cp1251[0]);
  NextAnswer(state, view, Variant::Training);
  // In the text, question 2 comes right after question 1, yet it must not be shown with it: the
  // text box has to end where the question does.
  EXPECT_EQ(view.Text(TextBox::Memo1), QuestionShown(1));
}

}  // namespace
}  // namespace quiz::authoring

namespace quiz::authoring {
namespace {

// A folder with a made test t.key (two questions) and its source s.gift.
struct MadeTest {
  // Makes the test with the tool itself and then keeps copies of the three files. The checks are
  // EXPECT because GoogleTest's ASSERT macros return from the function and cannot be used in a
  // constructor.
  MadeTest() {
    source = folder.Write("s.gift", "Первый? {=да ~нет}\n\nВторой? {~да =нет}\n");
    key = folder / "t.key";
    EXPECT_EQ(Quiztool({"make", source.string(), key.string()}).code, 0);
    oldKey = folder.Read("t.key");
    oldText = folder.Read("obj/t.key.otv");
    oldSource = folder.Read("s.gift");
  }
  // Compares contents, not modes, so cases that made a file read-only can use it too. It records
  // each difference under the case's name and goes on.
  void ExpectUnchanged(const std::string& why) const {
    EXPECT_EQ(folder.Read("t.key"), oldKey) << why;
    EXPECT_EQ(folder.Read("obj/t.key.otv"), oldText) << why;
    EXPECT_EQ(folder.Read("s.gift"), oldSource) << why;
  }
  testing::TempFolder folder;
  fs::path source, key;
  std::string oldKey, oldText, oldSource;
};

// One refusal to try. prepare gets a const MadeTest but may still change its files on disk, such
// as adding a link or taking away write permission, before it gives the command line.
struct RefusalCase {
  const char* name;
  std::function<std::vector<std::string>(const MadeTest&)> prepare;  // gives the arguments
  std::string says;                                                  // in the error output, after the file's name
};

// Each refusal: exit 1, the file named with the reason, the old pair and
// source byte for byte as they were.
TEST(QuiztoolRefuses, WhatWouldLoseATeachersFiles) {
  const RefusalCase cases[] = {
      {"its own source as the key",
       [](const MadeTest& t) {
         return std::vector<std::string>{"make", t.source.string(), t.source.string()};
       },
       "s.gift: это тот же файл, что и"},
      {"the key as the exported source",
       [](const MadeTest& t) {
         return std::vector<std::string>{"export", t.key.string(), t.key.string()};
       },
       "t.key: это тот же файл, что и"},
      {"the text as the exported source",
       [](const MadeTest& t) {
         return std::vector<std::string>{"export", t.key.string(), (t.folder / "obj/t.key.otv").string()};
       },
       "obj/t.key.otv: это тот же файл, что и"},
      {"the key through a link",
       [](const MadeTest& t) {
         // The link's name differs from the key's, so comparing paths would miss it; the two have
         // to be recognised as one file.
         fs::create_symlink(t.key, t.folder / "link.gift");
         return std::vector<std::string>{"export", t.key.string(), (t.folder / "link.gift").string()};
       },
       "link.gift: это тот же файл, что и"},
      {"a read-only pair",
       [](const MadeTest& t) {
         // Both files are read-only, and the message must name the key, the first of the two.
         fs::permissions(t.key, fs::perms(0444));
         fs::permissions(t.folder / "obj/t.key.otv", fs::perms(0444));
         return std::vector<std::string>{"make", t.source.string(), t.key.string()};
       },
       "t.key: файл только для чтения"},
      {"a read-only text",
       [](const MadeTest& t) {
         // Here the key may be written and the text may not. The key must still stay as it was, so
         // the text has to be looked at before the key is replaced.
         fs::permissions(t.folder / "obj/t.key.otv", fs::perms(0444));
         return std::vector<std::string>{"make", t.source.string(), t.key.string()};
       },
       "obj/t.key.otv: файл только для чтения"},
  };
  for (const RefusalCase& c : cases) {
    // A fresh test for each case, because prepare leaves links and changed modes behind.
    MadeTest test;
    const std::vector<std::string> arguments = c.prepare(test);
    const Outcome outcome = Quiztool(arguments);
    EXPECT_EQ(outcome.code, 1) << c.name;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
    test.ExpectUnchanged(c.name);
  }
}

TEST(QuiztoolSays, WhatIsWrongWithTheFileItNames) {
  testing::TempFolder folder;
  const fs::path gift = folder.Write("s.gift", "Первый? {=да ~нет}\n");
  // "obj" taken by a file, a folder as the key: nothing is made.
  folder.Write("o/obj", "a file");
  fs::create_directories(folder / "d");
  // The destinations come first: obj/ taken by a file, then a folder given as the key. The others
  // are keys for check that are a folder, a device and a text file.
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {{"make", gift.string(), (folder / "o/t.key").string()}, "obj: «obj» — это файл, а не папка"},
      {{"make", gift.string(), (folder / "d").string() + "/"}, "это папка, а не файл теста"},
      {{"check", (folder / "d").string()}, "ключ не прочитать: это папка, а не файл теста"},
      {{"check", "/dev/null"}, "ключ не прочитать: это не обычный файл"},
      {{"check", gift.string()}, "это не файл ключа: в нём строки текста"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Quiztool(c.arguments);
    EXPECT_EQ(outcome.code, 1) << c.arguments[1];
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    // One line feed means one message: a file of the wrong kind must not also bring a list of
    // complaints about its contents.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  // The failed make into the folder d must not have left an obj/ in it.
  EXPECT_FALSE(fs::exists(folder / "d/obj"));
}

TEST(QuiztoolSays, WhichEncodingATextIsIn) {
  // The first text is recognised by its Cyrillic bytes. The second is plain ASCII apart from the
  // mark, so the mark alone decides.
  const struct {
    const char* name;
    std::string text;
    std::string says;
  } cases[] = {
      {"UTF-8", "Вопрос№1\r\nа) да\r\nб) нет\r\nВопрос№0\r\nВопрос№2\r\n",
       "в кодировке UTF-8: программы читают текст в Windows-1251; сохраните файл в этой кодировке (в Блокноте: "
       "«Сохранить как», кодировка ANSI; или командой iconv -f UTF-8 -t WINDOWS-1251 ФАЙЛ > НОВЫЙ-ФАЙЛ)\n"},
      {"UTF-8 with a mark", "\xEF\xBB\xBFQ\r\n", "в кодировке UTF-8"},
      {"UTF-16", std::string("\xFF\xFE\x12\x04", 4), "командой iconv -f UTF-16 -t WINDOWS-1251 ФАЙЛ > НОВЫЙ-ФАЙЛ)\n"},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    folder.Write("t.key", testing::KeyRecord(Cp("а")));
    folder.Write("obj/t.key.otv", c.text);
    const Outcome outcome = Quiztool({"check", (folder / "t.key").string()});
    EXPECT_EQ(outcome.code, 1) << c.name;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    // Read in the wrong encoding, the text would also seem to lack its markers. One line shows
    // that the encoding is reported instead of those follow-on errors.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

TEST(QuiztoolSays, KeyBytesAsATerminalMayShowThem) {
  testing::TempFolder folder;
  // The first record holds terminal control bytes. The second holds 255 times the byte E0, which
  // is «а» in Windows-1251, to see a long record cut short.
  folder.Write("t.key", testing::KeyRecord("\x1B]2;PWNED\x07") + testing::KeyRecord(std::string(255, '\xE0')));
  folder.Write("obj/t.key.otv", Cp("Вопрос№1\r\nа) да\r\nВопрос№2\r\nа) да\r\n"));
  const Outcome outcome = Quiztool({"check", (folder / "t.key").string()});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.err.find('\x1B'), std::string::npos);
  EXPECT_EQ(outcome.err.find('\x07'), std::string::npos);
  // The control bytes appear as backslash codes, while the printable characters between them are
  // quoted as they are.
  EXPECT_NE(outcome.err.find("«\\x1B]2;PWNED\\x07»"), std::string::npos) << outcome.err;
  std::string forty;  // a long record is quoted up to forty characters
  // Forty letters are eighty bytes in UTF-8, so the limit is counted in characters and the cut
  // cannot fall inside a letter.
  for (int i = 0; i < 40; ++i) forty += "а";
  EXPECT_NE(outcome.err.find("«" + forty + "…»"), std::string::npos) << outcome.err;
}

TEST(RussianPlural, FollowsTheNumbersLastDigits) {
  // The last digit picks the form: 1 as in 21, 2 to 4 as in 22, and the rest as in 25. Numbers
  // ending in 11 or 12 are exceptions, which is why 111 and 112 stand beside 21 and 22. For bytes
  // the first and third forms are the same word.
  const struct {
    std::uint64_t count;
    const char *question, *record, *byte;
  } cases[] = {
      {0, "вопросов", "записей", "байт"},   {1, "вопрос", "запись", "байт"},      {2, "вопроса", "записи", "байта"},
      {5, "вопросов", "записей", "байт"},   {11, "вопросов", "записей", "байт"},  {12, "вопросов", "записей", "байт"},
      {21, "вопрос", "запись", "байт"},     {22, "вопроса", "записи", "байта"},   {25, "вопросов", "записей", "байт"},
      {111, "вопросов", "записей", "байт"}, {112, "вопросов", "записей", "байт"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Counted(c.count, kQuestionWords), std::to_string(c.count) + " " + c.question);
    EXPECT_EQ(Counted(c.count, kRecordWords), std::to_string(c.count) + " " + c.record);
    EXPECT_EQ(Counted(c.count, kByteWords), std::to_string(c.count) + " " + c.byte);
  }
}

// A size limit that lets the key through but not the text: the text is
// named, and the old pair stays.
TEST(QuiztoolSays, WhichFileFilledTheDisk) {
  MadeTest test;
  std::string many;
  for (int j = 0; j < 10; ++j) many += "Вопрос " + std::to_string(j) + std::string(400, 'x') + "? {=да ~нет}\n\n";
  const fs::path big = test.folder.Write("big.gift", many);  // a 2,560-byte key, a text of over 4,000
  const std::string key = test.key.string();
  // The limit is set in a child, so the test process can still write its own files. At 3,000 bytes
  // it lies between the key's 2,560 and the text's 4,000 and more. The child hands back the exit
  // code followed by the error output as one string.
  const testing::ChildOutcome outcome = testing::RunInChild({.fileSizeLimit = 3'000}, [&big, &key] {
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"make", big.string(), key};
    const int code = tool::RunQuiztool(arguments, out, err);
    return std::to_string(code) + err.str();
  });
  EXPECT_NE(outcome.said.find("obj/t.key.otv: файл больше, чем разрешено записывать"), std::string::npos)
      << outcome.said;
  // The first character is the exit code, put before the messages by the child.
  EXPECT_EQ(outcome.said.front(), '1');
  test.ExpectUnchanged("size limit");
}

// Eight teachers' tools making one test at once, a hundred times over: the
// pair always checks and is one of the two sources.
TEST(QuiztoolMake, EightAtOnceEndWithAWholePair) {
  testing::TempFolder folder;
  const fs::path a = folder.Write("a.gift", "Один? {=да ~нет}\n");
  std::string many;
  // Three hundred questions give a key of 300 × 256 = 76,800 bytes against 256 for the other
  // source, so a key from one maker beside a text from the other cannot pass unnoticed.
  for (int j = 0; j < 300; ++j) many += "Вопрос " + std::to_string(j) + "? {~да =нет ~может быть}\n\n";
  const fs::path b = folder.Write("b.gift", many);
  ASSERT_EQ(Quiztool({"make", a.string(), (folder / "a.key").string()}).code, 0);
  ASSERT_EQ(Quiztool({"make", b.string(), (folder / "b.key").string()}).code, 0);
  // The two acceptable results, made beforehand one at a time under their own names, are compared
  // later with what the rivals leave in t.key.
  const std::pair<std::string, std::string> pairs[] = {{folder.Read("a.key"), folder.Read("obj/a.key.otv")},
                                                       {folder.Read("b.key"), folder.Read("obj/b.key.otv")}};
  const std::string key = (folder / "t.key").string();
  for (int round = 0; round < 100; ++round) {
    std::vector<pid_t> makers;
    for (int i = 0; i < 8; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        // The child calls the tool directly and leaves through _exit, which runs no exit handlers
        // and does not flush output buffers inherited from the test process.
        std::ostringstream out, err;
        // Odd makers use the one-question source and even ones the long source, four of each in a
        // round.
        const std::vector<std::string> arguments = {"make", (i % 2 ? a : b).string(), key};
        ::_exit(tool::RunQuiztool(arguments, out, err));
      }
      makers.push_back(child);
    }
    for (const pid_t maker : makers) {
      int status = 0;
      ::waitpid(maker, &status, 0);
      // Losing the race is not an error: all eight must report success, although one pair is left
      // in the end.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const std::pair<std::string, std::string> now{folder.Read("t.key"), folder.Read("obj/t.key.otv")};
    // Key and text are compared together, so one file from each source fails even though both are
    // whole.
    ASSERT_TRUE(now == pairs[0] || now == pairs[1]) << "round " << round;
    ASSERT_EQ(Quiztool({"check", key}).code, 0) << "round " << round;
  }
}

// The real program's standard output: a write that fails is an error.
TEST(QuiztoolOutput, AFailedWriteToStandardOutputIsAnError) {
  testing::TempFolder folder;
  std::string source;  // more than the one block the size limit lets through
  // A question takes 33 or 34 bytes in UTF-8, so this source comes to 2,030 bytes.
  for (int j = 0; j < 60; ++j) source += "Вопрос " + std::to_string(j) + "? {=да ~нет}\n\n";
  const fs::path gift = folder.Write("s.gift", source);
  ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "t.key").string()}).code, 0);
  const std::string exportKey = std::string(QUIZTOOL) + " export '" + (folder / "t.key").string() + "'";
  const std::string errors = (folder / "errors").string();
  // Three ways for output to fail: /dev/full refuses writes as a full disk does, >&- starts the
  // program with standard output closed, and the last entry is a keyword for the size limit set
  // below.
  for (const std::string& redirect : {std::string(" > /dev/full"), std::string(" >&-"), std::string("ulimit")}) {
    const std::string command = redirect == "ulimit"
                                    ? "ulimit -f 1; " + exportKey + " > '" + (folder / "x.gift").string() + "'"
                                    : exportKey + redirect;
    // The parentheses make a subshell, so the size limit ends with it and the redirection of
    // errors covers the whole command. The errors file is emptied for each round.
    const int status = std::system(("(" + command + ") 2> '" + errors + "'").c_str());
    // Going over a size limit raises SIGXFSZ, which by default kills the process. A plain exit
    // with 1 shows that the program lived on to report the failed write.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command << ": " << status;
    EXPECT_NE(folder.Read("errors").find("quiztool: ошибка записи: "), std::string::npos) << command;
  }
  // The reverse case: /dev/null accepts output, so a device in place of a file must not be taken
  // for a failed write.
  for (const char* option : {"-h", "--help", "--version"}) {
    const int status = std::system((std::string(QUIZTOOL) + " " + option + " > /dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
  }
}

}  // namespace
}  // namespace quiz::authoring
