// SPDX-License-Identifier: GPL-3.0-or-later
// Sources as teachers have them: GIFT or Aiken, saved as UTF-8, UTF-16 or
// Windows-1251, each made into the same test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/aiken.h"
#include "authoring/encoding.h"
#include "engine/utf8.h"
#include "quiztool/command_line.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
// Makes tests from question sources in several encodings and formats and checks that the same
// questions give the same bytes. The literals are UTF-8; Utf16, Koi8r, Capitals and
// Utf8ToWindows1251 turn them into the bytes a teacher's file might hold. PairOf runs "make" on
// such bytes and returns both files of the test joined together, or "refused" with the error
// output. The Aiken tests call the reader directly where lines and messages matter, and go through
// the whole command where the files made are compared.
const fs::path kExamples = QUIZ_EXAMPLES_DIR;

using testing::Outcome;
using testing::Quiztool;

// The characters of a UTF-8 text; the tests' texts are well formed.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> codes;
  // The loop has no step of its own: Decode moves the index past the character it reads. Malformed
  // text would throw at value().
  for (std::size_t i = 0; i < text.size();) codes.push_back(utf8::Decode(text, i).value());
  return codes;
}

// Writes exactly two bytes for each character and no surrogate pairs, so it is right only up to
// U+FFFF. It puts the byte order mark first; tests that need a text without one cut off the first
// two bytes.
std::string Utf16(std::string_view utf8, bool big) {
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (const char32_t code : CodePoints(utf8)) {
    // For В, U+0412, the halves are 04 and 12: big-endian writes 04 12, little-endian 12 04.
    const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
    out += big ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// KOI8-R: small letters at 0xC0..0xDF, capitals at 0xE0..0xFF, in this order.
std::string Koi8r(std::string_view utf8) {
  // A letter's place in this string is its offset in the KOI8-R table, so the order must not be
  // changed. В is at place 23, which gives 0xE0 + 23 = 0xF7 for the capital.
  const std::vector<char32_t> order = CodePoints("юабцдефгхийклмнопярстужвьызшэщчъ");
  std::string out;
  for (const char32_t code : CodePoints(utf8)) {
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    const bool capital = code >= U'А' && code <= U'Я';
    const char32_t small = capital ? code + 0x20 : code;
    // The text may hold only ASCII and the letters listed. Anything else, ё or a long dash for
    // example, is not found, yields place 32 and so becomes a wrong byte without any error.
    const auto place = std::find(order.begin(), order.end(), small) - order.begin();
    out += static_cast<char>((capital ? 0xE0 : 0xC0) + place);
  }
  return out;
}

std::string Capitals(std::string_view utf8) {
  std::string out;
  for (const char32_t code : CodePoints(utf8)) {
    // Russian capitals lie 0x20 below their small letters. The range leaves out ё, which passes
    // through unchanged, as do Latin letters and signs.
    out += Utf8Of(code >= U'а' && code <= U'я' ? code - 0x20 : code);
  }
  return out;
}

// Uses only ASCII and Russian letters without ё, with a plain hyphen for a dash, so that every
// encoder here can represent it. It has five lines; a line appended to it is the sixth.
const std::string kThreeQuestions =
    "Какая река самая длинная в Европе? {~Дунай =Волга ~Днепр}\r\n\r\n"
    "Столица Австралии - это {~Сидней =Канберра}\r\n\r\n"
    "Какое озеро самое глубокое на Земле? {=Байкал ~Виктория ~Ладожское ~Онежское}\r\n";

// The pair a source makes, or the error output when it makes none.
std::pair<std::string, std::string> PairOf(const std::string& bytes, std::vector<std::string> options = {}) {
  // A new folder for each call, so files left by an earlier call can never pass for the result of
  // this one.
  testing::TempFolder folder;
  // The short name is part of the messages expected by the tests below.
  const fs::path source = folder.Write("s.txt", bytes);
  std::vector<std::string> arguments = {"make", source.string(), (folder / "t.key").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const Outcome made = Quiztool(arguments);
  if (made.code != 0) return {"refused", made.err};
  // Joining the key and the text lets one comparison cover both files. The second value is still
  // the error output, which on success holds warnings or notes.
  return {folder.Read("t.key") + folder.Read("obj/t.key.otv"), made.err};
}

TEST(SourceEncodings, MakeTheSamePairFromEachEncoding) {
  const auto [expected, said] = PairOf(kThreeQuestions);
  // Without this stop, a refused sample would make the expected value "refused", and every
  // encoding that failed likewise would pass.
  ASSERT_NE(expected, "refused") << said;
  // An empty warning means that nothing at all may be printed. Of these cases only KOI8-R is
  // announced unasked.
  const struct {
    const char* name;
    std::string bytes;
    std::string warning;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + kThreeQuestions, ""},
      {"UTF-16 little-endian", Utf16(kThreeQuestions, false), ""},
      {"UTF-16 big-endian", Utf16(kThreeQuestions, true), ""},
      // Notepad's "ANSI", the ordinary case, without a word.
      {"Windows-1251", Utf8ToWindows1251(kThreeQuestions).bytes, ""},
      {"KOI8-R", Koi8r(kThreeQuestions), "s.txt: предупреждение: файл прочитан как KOI8-R\n"},
      {"UTF-16 little-endian without a mark", Utf16(kThreeQuestions, false).substr(2), ""},
  };
  for (const auto& c : cases) {
    const auto [pair, err] = PairOf(c.bytes);
    EXPECT_EQ(pair, expected) << c.name << ": " << err;
    if (c.warning.empty()) {
      EXPECT_EQ(err, "") << c.name;
    } else {
      EXPECT_NE(err.find(c.warning), std::string::npos) << c.name << ": " << err;
    }
  }
  // Said when asked, and only then.
  EXPECT_NE(
      PairOf(Utf8ToWindows1251(kThreeQuestions).bytes, {"-v"}).second.find("s.txt: файл прочитан как Windows-1251\n"),
      std::string::npos);
  // Cutting off the mark leaves the bytes alone to show the order; the guess is reported only
  // because the option asks for it.
  EXPECT_NE(PairOf(Utf16(kThreeQuestions, true).substr(2), {"--verbose"}).second.find("UTF-16 big-endian без метки"),
            std::string::npos);
  // Named on the command line, anywhere on it.
  EXPECT_EQ(PairOf(Utf8ToWindows1251(kThreeQuestions).bytes, {"--encoding", "windows-1251"}).first, expected);
  // The name gives no byte order, so here it comes from the mark at the start of the file.
  EXPECT_EQ(PairOf(Utf16(kThreeQuestions, false), {"--encoding=utf-16"}).first, expected);
}

// The whole message is shared by the three page cases, so each has to be refused in the same
// words, whichever part of a page it begins with.
const std::string kWebPage =
    "s.txt: это не текстовый файл, а страница HTML (веб-страница или отчёт); тест делается из текста GIFT или Aiken "
    "или из документа .docx, .docm, .odt: сохраните вопросы так";

TEST(SourceEncodings, RefuseWhatCannotBeReadInOneLine) {
  // Capitals in KOI8-R use the bytes that are small letters in Windows-1251, so the text reads as
  // Russian letters either way and is refused instead of guessed. The binary samples give their
  // length because they hold zero bytes, which would end a plain literal. И is D0 98 in UTF-8, and
  // Windows-1251 assigns no character to 0x98.
  const struct {
    const char* name;
    std::string bytes;
    std::string says;
  } cases[] = {
      {"KOI8-R in capitals", Koi8r(Capitals(kThreeQuestions)),
       "s.txt: файл не в UTF-8, и его кодировку не определить уверенно"},
      {"a UTF-8 line in Windows-1251", Utf8ToWindows1251(kThreeQuestions).bytes + "Ещё? {=да ~нет}\r\n",
       "s.txt:6: строка в UTF-8, а строка 1 в однобайтовой кодировке"},
      {"a .docx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "word/document.xml", "архив ZIP"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\x00\x00",
                   9),
       "не текстовый файл"},
      {"Windows-1251 forced on UTF-8 with 0x98", "И", "байт 0x98"},
      // A page or a piece of one: what it is and what a test is made from, never GIFT's words.
      {"a page", "<!DOCTYPE html>\n<html><body>Отчёт</body></html>\n", kWebPage},
      {"a page's table", "<meta charset=\"utf-8\">\n<table><tr><td>Отчёт</td></tr></table>\n", kWebPage},
      {"a page without its start", "\xEF\xBB\xBF  <HEAD>\n<title>Отчёт</title></HEAD><body>Вопрос?</body>\n", kWebPage},
  };
  for (const auto& c : cases) {
    // The one case that needs a forced encoding is picked out by its name, so renaming it in the
    // table means renaming it here, or the option is no longer passed.
    const auto [pair, err] = PairOf(c.bytes, c.name == std::string("Windows-1251 forced on UTF-8 with 0x98")
                                                 ? std::vector<std::string>{"--encoding", "cp1251"}
                                                 : std::vector<std::string>{});
    EXPECT_EQ(pair, "refused") << c.name;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    // Exactly one newline: a refusal is one line, with no second message following from the first.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
  }
  // The refusal also has to name the option that would let the teacher settle the encoding.
  EXPECT_NE(PairOf(Koi8r(Capitals(kThreeQuestions))).second.find("--encoding koi8-r"), std::string::npos);
}

TEST(SourceEncodings, AFileNameIsPrintedInOneLine) {
  testing::TempFolder folder;
  // The name holds a newline and an escape sequence. The text has no answers, so the command fails
  // and has to print that name.
  const fs::path source = folder.Write("a\nb\x1B[2J.txt", "Вопрос без ответов\n");
  const Outcome made = Quiztool({"make", source.string(), (folder / "t.key").string()});
  EXPECT_EQ(made.code, 1);
  EXPECT_EQ(made.err.find('\x1B'), std::string::npos) << made.err;
  EXPECT_NE(made.err.find("/a\\x0Ab\\x1B[2J.txt:1: "), std::string::npos) << made.err;
  // Printed raw, the newline in the name would make this count two.
  EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
}

TEST(Aiken, MakesTheSameTestAsTheGiftSample) {
  testing::TempFolder folder;
  ASSERT_EQ(Quiztool({"make", (kExamples / "geography.txt").string(), (folder / "a.key").string()}).code, 0);
  ASSERT_EQ(Quiztool({"make", (kExamples / "geography.gift").string(), (folder / "g.key").string()}).code, 0);
  EXPECT_EQ(folder.Read("a.key"), folder.Read("g.key"));
  EXPECT_EQ(folder.Read("obj/a.key.otv"), folder.Read("obj/g.key.otv"));
}

// The reader returns its texts in Windows-1251, so expected Russian texts have to be converted
// before they are compared.
std::string Cp(std::string_view utf8) { return Utf8ToWindows1251(utf8).bytes; }

TEST(Aiken, ReadsBothAlphabetsBothMarksAndLongStems) {
  // The variations are deliberate: Latin and Cyrillic letters, brackets and dots, small and
  // capital letters, a question of two lines. The third question has CRLF line ends and follows
  // the answer line without a blank line between.
  const std::string source =
      "What is the capital of Russia?\n"
      "A) Moscow\n"
      "B) Kazan\n"
      "answer: a\n"
      "\n"
      "Столица Австралии —\n"
      "это какой город?\n"
      "А. Сидней\n"
      "Б. Мельбурн\n"
      "В. Канберра\n"
      "Г. Перт\n"
      "ОТВЕТ: В\n"
      "Сколько?\r\n"
      "a) один\r\n"
      "b) два\r\n"
      "Ответ: B\r\n";
  const QuestionsRead read = ReadAiken(source, "a.txt");
  ASSERT_TRUE(read.problems.empty()) << Format(read.problems.front());
  ASSERT_EQ(read.questions.size(), 3u);
  EXPECT_EQ(read.questions[0].text, "What is the capital of Russia?");
  EXPECT_EQ(read.questions[0].options, (std::vector<std::string>{"Moscow", "Kazan"}));
  EXPECT_EQ(read.questions[0].right, 0);
  EXPECT_EQ(read.questions[1].text, Cp("Столица Австралии —\nэто какой город?"));
  // Positions count from 0. The Cyrillic В follows А and Б, giving 2, while the Latin B that looks
  // the same gives 1 in the third question.
  EXPECT_EQ(read.questions[1].right, 2);  // В is the third letter
  EXPECT_EQ(read.questions[1].line, 6);
  EXPECT_EQ(read.questions[2].right, 1);  // B is the second
  EXPECT_TRUE(LooksLikeAiken(source));
  // The answer line alone does not make it Aiken: the braces of GIFT decide.
  EXPECT_FALSE(LooksLikeAiken("Q {=a ~b}\nANSWER: A\n"));
}

TEST(Aiken, RefusesEachDeviationWithItsLine) {
  // Lines count from 1. Most faults are reported where they stand, but a missing answer line is
  // reported at the question's first line. Too few options, or options run together on one line,
  // are reported at the answer line, where the list ends.
  const struct {
    const char* name;
    std::string source;
    int line;
    std::string says;
  } cases[] = {
      {"letter out of order", "Q?\nA) a\nC) c\nANSWER: A\n", 3, "не по порядку"},
      {"starts at the second letter", "Q?\nБ) a\nВ) b\nОТВЕТ: Б\n", 2, "не по порядку"},
      {"a fifth option", "Q?\nA) a\nB) b\nC) c\nD) d\nE) e\nANSWER: A\n", 6, "пятый вариант"},
      {"an answer naming no option", "Q?\nA) a\nB) b\nANSWER: C\n", 4, "ответ «C» не называет"},
      {"an answer of no letter", "Q?\nA) a\nB) b\nANSWER: да\n", 4, "не называет"},
      {"no answer line", "Q?\nA) a\nB) b\n\nQ2?\nA) a\nB) b\nANSWER: A\n", 1, "нет строки ответа"},
      {"no answer line at the end", "Q?\nA) a\nB) b\n", 1, "нет строки ответа"},
      {"one option", "Q?\nA) a\nANSWER: A\n", 3, "вариантов ответа 1"},
      {"options on one line", "Столица?\nА) Казань  Б) Москва В) Тверь\nОТВЕТ: Б\n", 3,
       "варианты записаны в одной строке: поставьте каждый вариант, «А)» … «Г)», на отдельную строку"},
      {"Latin options on one line", "Q?\nA) a B. b\nANSWER: B\n", 3, "варианты записаны в одной строке"},
      {"options numbered", "Q?\n1) a\n2) b\nANSWER: A\n", 4,
       "варианты ответа не найдены: ожидаются строки «А) …» — «Г) …» (или «A) …» — «D) …»"},
      {"a line after the options", "Q?\nA) a\nB) b\nи ещё\nANSWER: A\n", 4, "не вариант ответа"},
      {"a marker", "Что такое Вопрос№5?\nA) a\nB) b\nANSWER: A\n", 1, "«Вопрос№»"},
  };
  for (const auto& c : cases) {
    const QuestionsRead read = ReadAiken(c.source, "a.txt");
    ASSERT_FALSE(read.problems.empty()) << c.name;
    EXPECT_GT(read.problems[0].question, 0) << c.name;
    // A refused question's number must not also be among the questions handed on.
    EXPECT_EQ(std::ranges::count(read.numbers, read.problems[0].question), 0) << c.name << ": the refused one is given";
    // Only the first problem is compared, so a source may lead to further ones without failing
    // here.
    EXPECT_EQ(read.problems[0].line, c.line) << c.name << ": " << read.problems[0].message;
    EXPECT_NE(read.problems[0].message.find(c.says), std::string::npos) << c.name << ": " << read.problems[0].message;
  }
}

TEST(Aiken, MakeExportMakeGivesTheSamePair) {
  testing::TempFolder folder;
  const fs::path source = folder.Write("a.txt",
                                       "Первый вопрос\nв две строки?\nА) да\nБ) нет\nОТВЕТ: Б\n\n"
                                       "Q2 {not GIFT}\nA. x\nB. y\nC. z\nANSWER: C\n");
  // The braces would make it GIFT by its look: the format is named, after the operands too.
  ASSERT_EQ(Quiztool({"make", source.string(), (folder / "a.key").string(), "--format", "aiken"}).code, 0);
  // Here the option comes before the command's name; other calls put it after the command or at
  // the end.
  const Outcome exported = Quiztool({"--format=aiken", "export", (folder / "a.key").string()});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // Export writes one form whatever the source used: Cyrillic letters with brackets, so the Latin
  // "C. z" comes back as "В) z" and the answer C as В.
  EXPECT_EQ(exported.out,
            "Первый вопрос\nв две строки?\nА) да\nБ) нет\nОТВЕТ: Б\n\nQ2 {not GIFT}\nА) x\nБ) y\nВ) z\nОТВЕТ: В\n");
  // The exported text still contains braces, so making it again needs the format named once more.
  folder.Write("back.txt", exported.out);
  ASSERT_EQ(Quiztool({"make", "--format", "aiken", (folder / "back.txt").string(), (folder / "b.key").string()}).code,
            0);
  // Equal bytes show that the change of letters and marks on the way lost nothing the test keeps.
  EXPECT_EQ(folder.Read("a.key"), folder.Read("b.key"));
  EXPECT_EQ(folder.Read("obj/a.key.otv"), folder.Read("obj/b.key.otv"));

  // A question Aiken cannot hold is named, and nothing is written.
  const fs::path gift = folder.Write("g.gift", "Строка\\n\\nпосле пустой {=a ~b}\n");
  // The question has a blank line inside its text. GIFT can express that and the test is made, so
  // the refusal below belongs to the export alone.
  ASSERT_EQ(Quiztool({"make", gift.string(), (folder / "g.key").string()}).code, 0);
  const Outcome refused = Quiztool({"export", "--format", "aiken", (folder / "g.key").string()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("вопрос 1 нельзя записать в формате Aiken"), std::string::npos) << refused.err;
  // A format the option does not accept is a wrong command line, hence 2, unlike the 1 for a
  // question that cannot be exported.
  EXPECT_EQ(Quiztool({"make", "--format", "docx", gift.string(), (folder / "x.key").string()}).code, 2);
}

}  // namespace
}  // namespace quiz::authoring
