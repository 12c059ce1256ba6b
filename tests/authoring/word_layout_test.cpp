// SPDX-License-Identifier: GPL-3.0-or-later
// The layout teachers type in a word processor: each convention and each
// refusal, read from a text file and from a document alike; and a test
// written back as a document, made into the same pair again.

#include "authoring/word_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "authoring/document_export.h"
#include "authoring/encoding.h"
#include "authoring/source_file.h"
#include "authoring/test_pair.h"
#include "documents/document_reader.h"
#include "tests/documents/document_fixtures.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

using documents::DocumentText;
using documents::ReadDocument;
using testing::Docx;
using testing::P;

// 256 MiB, or 268,435,456 bytes: the limit handed to ReadDocument wherever a test here reads a
// document's bytes itself rather than through ReadSourceFile.
constexpr std::uint64_t kLimit = 256ull << 20;

// A question as "text|option|+right option", UTF-8.
std::string Shown(const Question& question) {
  // A Question holds Windows-1251 bytes; converting them here lets the tests compare with the
  // UTF-8 literals of this source, and lets a failure print readable Russian.
  std::string shown = Windows1251ToUtf8(question.text);
  for (std::size_t i = 0; i < question.options.size(); ++i) {
    // The plus goes before the option's own text, so a right option "+1" shows as "++1". A wrong
    // option "+2" shows just as a right "2" would; a case with signed options has to be read with
    // that in mind.
    shown +=
        std::string("|") + (static_cast<int>(i) == question.right ? "+" : "") + Windows1251ToUtf8(question.options[i]);
  }
  return shown;
}

// One problem a case must produce, in a form that serves both sources; ExpectRead turns it into a
// full Diagnostic with severity and file name.
struct Expected {
  // Counted from 1, with empty lines counted too; 0 when the problem has no line to point at, as
  // when there is no question 1.
  int line;  // of the text; the document's paragraph alike
  // 0 when the problem belongs to no single question, as with a heading that is skipped or a key
  // that names a question the test lacks.
  int question;
  // A leading "предупреждение: " makes it a warning, and without it the problem is an error. "{}"
  // stands for the word that differs between sources, "строки" or "абзацы", and is filled in
  // before the comparison.
  std::string message;
};

// One layout and what both readings of it must give. A case that expects an error leaves its
// questions empty, since ExpectRead then demands that none be returned.
struct LayoutCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> questions;  // as Shown
  // In the order the reader reports them, because the lists are compared whole. The empty default
  // lets a case without problems leave the field out.
  std::vector<Expected> problems = {};
};

// The separator stands only between lines, with none after the last, which is how the text of a
// document built from the same lines is expected to look.
std::string Joined(const std::vector<std::string>& lines, std::string_view between) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined.append(i == 0 ? "" : between).append(lines[i]);
  return joined;
}

// Inside an element's text XML reserves only "<" and "&" at these places, so "a<b" becomes
// "a&lt;b". Going byte by byte is fine for UTF-8, as neither character's byte occurs inside a
// longer sequence.
std::string Escaped(std::string text) {
  std::string out;
  for (const char c : text) out += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

// Compares the questions first and then the problems. The case passed in must already have its
// "{}" filled and its no-mark message fitted to the source, since the messages are compared as
// they stand.
void ExpectRead(const LayoutCase& c, const QuestionsRead& read, bool fromDocument) {
  const char* from = fromDocument ? "document" : "text";
  std::vector<std::string> shown;
  for (const Question& question : read.questions) shown.push_back(Shown(question));
  // One error among the expected problems refuses the whole source, so not even its good questions
  // may be returned; warnings alone leave the questions in place.
  const bool refused =
      std::ranges::any_of(c.problems, [](const Expected& e) { return !e.message.starts_with("предупреждение: "); });
  EXPECT_EQ(shown, refused ? std::vector<std::string>{} : c.questions) << c.name << " from " << from;
  std::vector<std::string> said, expected;
  for (const Diagnostic& problem : read.problems) said.push_back(Format(problem));
  for (const Expected& e : c.problems) {
    const bool warning = e.message.starts_with("предупреждение: ");
    // The prefix is cut off because Format writes that word itself for a warning; left in, it
    // would appear twice. Comparing formatted diagnostics checks severity, file name, place and
    // question in one string.
    Diagnostic diagnostic{warning ? Severity::Warning : Severity::Error,
                          fromDocument ? "t.docx" : "t.txt",
                          e.line,
                          warning ? e.message.substr(std::string("предупреждение: ").size()) : e.message,
                          e.question,
                          fromDocument};
    expected.push_back(Format(diagnostic));
  }
  // Equal vectors mean the same number of problems in the same order, so an extra or a repeated
  // report fails the case too.
  EXPECT_EQ(said, expected) << c.name << " from " << from;
}

const std::vector<std::string> kTwo = {"1. Столица России?",      "а) Казань", "б) Москва",
                                       "2. Сколько будет 2 + 2?", "а) 4",      "б) 5"};
// What kTwo must read as once "б" is marked in its first question and "а" in its second, whichever
// convention does the marking.
const std::vector<std::string> kTwoRead = {"Столица России?|Казань|+Москва", "Сколько будет 2 + 2?|+4|5"};

// Works on its own copy, so kTwo stays as it is for the next case. Each change replaces the line
// at a zero-based index, which must exist, as the access is unchecked; the extra lines are then
// added at the end.
std::vector<std::string> With(std::vector<std::string> lines, std::vector<std::pair<std::size_t, std::string>> changes,
                              std::vector<std::string> after = {}) {
  for (const auto& [at, line] : changes) lines[at] = line;
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

// The table uses this text-file wording throughout; the test swaps in the document's wording when
// it reads the same case from a document.
const std::string kNoMark =
    "не отмечен правильный вариант: поставьте «+» перед его буквой или строку «Ответ: б» после вариантов";
// A document can carry formatting, so its message offers bold as one more way to mark the option,
// and names the key at the end as well.
const std::string kNoMarkInDocument =
    "не отмечен правильный вариант: поставьте «+» перед его буквой, строку «Ответ: б» после вариантов, ключ «Ответы: "
    "1-б, 2-а» в конце или выделите его жирным";

const LayoutCase kCases[] = {
    {"a plus before the letter", With(kTwo, {{2, "+б) Москва"}, {4, "+а) 4"}}), kTwoRead},
    {"a star after the letter", With(kTwo, {{2, "б*) Москва"}, {4, "а*) 4"}}), kTwoRead},
    {"a mark at the option's start", With(kTwo, {{2, "б) +Москва"}, {4, "а) *4"}}), kTwoRead},
    {"answer lines",
     {"1. Столица России?", "а) Казань", "б) Москва", "Ответ: б", "", "2) Сколько будет 2 + 2?", "а. 4", "б. 5",
      "Правильный ответ: а)"},
     kTwoRead},
    {"Aiken's answer lines, Latin letters",
     {"№1 Столица России?", "A) Казань", "B) Москва", "ANSWER: B", "№ 2 Сколько будет 2 + 2?", "a) 4", "b) 5",
      "answer: a"},
     kTwoRead},
    {"a key on the line of its heading", With(kTwo, {}, {"Ответы: 1-б, 2-а"}), kTwoRead},
    {"a key on the lines after its heading", With(kTwo, {}, {"", "КЛЮЧ", "1 б;", "2 – а"}), kTwoRead},
    {"a key as a row of numbers over a row of letters", With(kTwo, {}, {"Ответы к тесту:", "1\t2", "б\tа"}), kTwoRead},
    {"a heading, text over lines, a capital and a number that are no labels",
     {"Контрольная работа", "Вариант 1", "", "1. Столица", "России?", "В каком году она основана, 1147 и 1.5 века?",
      "+а) Москва", "б) Казань"},
     {"Столица\nРоссии?\nВ каком году она основана, 1147 и 1.5 века?|+Москва|Казань"},
     {{1, 0, "предупреждение: текст до вопроса 1 ({} 1–2) — заголовок: он пропущен"}}},
    {"no mark", With(kTwo, {{4, "+а) 4"}}), {}, {{1, 1, kNoMark}}},
    {"two marks",
     With(kTwo, {{1, "+а) Казань"}, {2, "+б) Москва"}, {4, "+а) 4"}}),
     {},
     {{3, 1, "отмечены два варианта, а правильный один"}}},
    {"an option out of order",
     With(kTwo, {{2, "+в) Москва"}, {4, "+а) 4"}}),
     {},
     {{1, 1, "вариантов 1, а нужно от двух до четырёх, «а)» … «г)»"},
      {3, 1, "вариант «в» не по порядку: здесь ждётся «б»"}}},
    {"five options",
     {"1. Сколько?", "а) 1", "б) 2", "в) 3", "+г) 4", "д) 5"},
     {},
     {{6, 1, "пятый вариант: в тесте их не больше четырёх, а–г"}}},
    {"letters of two alphabets",
     {"1. Сколько?", "+а) 1", "b) 2"},
     {},
     {{1, 1, "вариантов 1, а нужно от двух до четырёх, «а)» … «г)»"},
      {3, 1, "буквы вариантов из разных алфавитов: и русские, и латинские"}}},
    {"one option", {"1. Сколько?", "+а) 1"}, {}, {{1, 1, "вариантов 1, а нужно от двух до четырёх, «а)» … «г)»"}}},
    {"options typed on one line",
     {"1. Столица России?", "а) Казань  +б) Москва в) Тверь"},
     {},
     {{2, 1, "варианты записаны в одной строке: поставьте каждый вариант, «а)» … «г)», на отдельную строку"}}},
    {"a letter and a bracket inside an option's text are no second option",
     {"1. Что верно?", "+а) ответ а) и ответ в)", "б) нет"},
     {"Что верно?|+ответ а) и ответ в)|нет"}},
    {"a number out of sequence",
     With(kTwo, {{2, "+б) Москва"}, {3, "3. Сколько будет 2 + 2?"}, {4, "+а) 4"}}),
     {},
     {{4, 1, "номер 3 не по порядку: здесь ждётся 2"}}},
    {"a key naming a question that is not there",
     With(kTwo, {}, {"Ответы", "1-б, 2-а, 3-в"}),
     {},
     {{8, 0, "в ключе вопрос 3, а в тесте 2 вопроса"}}},
    {"a key missing a question", With(kTwo, {}, {"Ответы: 1-б"}), {}, {{7, 2, "в ключе нет этого вопроса"}}},
    {"a key with a word in it",
     With(kTwo, {}, {"Ответы", "1-б, 2-а, вариант 1"}),
     {},
     {{8, 0, "в ключе непонятно «вариант»: ключ — это пары «1-б, 2-а»"}}},
    {"two conventions",
     With(kTwo, {{2, "+б) Москва"}}, {"Ответ: а"}),
     {},
     {{7, 2,
       "правильные ответы отмечены двумя способами: «+» или «*» у варианта и строкой «Ответ: …»; оставьте один"}}},
    {"two conventions, the second a key",
     With(kTwo, {{2, "+б) Москва"}}, {"Ответы: 1-б, 2-а"}),
     {},
     {{7, 1, "правильные ответы отмечены двумя способами: «+» или «*» у варианта и ключом в конце; оставьте один"}}},
    {"an answer naming no option",
     With(kTwo, {}, {"Ответ: г"}),
     {},
     {{1, 1, kNoMark}, {7, 2, "ответ «г» не называет ни одного из 2 вариантов"}}},
    {"text after the options",
     With(kTwo, {{2, "+б) Москва"}, {4, "+а) 4"}}, {"Примечание"}),
     {},
     {{7, 2, "строка после вариантов — не вариант, не строка ответа и не следующий вопрос"}}},
    {"a character Windows-1251 cannot hold",
     With(kTwo, {{2, "+б) Москва ✓"}, {4, "+а) 4"}}),
     {},
     {{3, 1, "символ «✓» (U+2713) нельзя записать в Windows-1251"}}},
    {"a plus that signs a number is the option's own text",
     {"1. Температура воды?", "а) -5 градусов", "б) +5 градусов", "в) 0 градусов"},
     {},
     {{1, 1, kNoMark}}},
    {"a plus at the text's start beside answer lines is the text's own",
     {"1. Заряд ядра водорода?", "а) +1", "б) -1", "Ответ: а", "2. Степень окисления кислорода в воде?", "а) +2",
      "б) -2", "Ответ: б"},
     {"Заряд ядра водорода?|++1|-1", "Степень окисления кислорода в воде?|+2|+-2"}},
    {"a mark at the text's start where the answer line agrees",
     {"1. Столица России?", "а) Казань", "б) + Москва", "Ответ: б", "2. Сколько будет 2 + 2?", "а) 4", "б) 5",
      "Ответ: а"},
     {"Столица России?|Казань|+Москва", "Сколько будет 2 + 2?|+4|5"}},
    {"a mark at the text's start where the answer line names another",
     {"1. Столица России?", "а) +Казань", "б) Москва", "Ответ: б"},
     {},
     {{2, 1,
       "правильный ответ отмечен двумя способами по-разному: строкой «Ответ: …» — «б», «+» или «*» у варианта — «а»; "
       "оставьте один"}}},
    {"characters that turn or break the line naming them",
     With(kTwo, {{2, "+б) Москва\u202E"}, {4, "+а) 4\u2028"}, {5, "б) 5\u0085"}}),
     {},
     {{3, 1, "символ «\\u202E» (U+202E) нельзя записать в Windows-1251"},
      {5, 2, "символ «\\u2028» (U+2028) нельзя записать в Windows-1251"},
      {6, 2, "символ «\\u0085» (U+0085) нельзя записать в Windows-1251"}}},
    {"no question 1",
     {"Вопрос", "а) да", "б) нет"},
     {},
     {{0, 0, "нет вопроса 1: вопросы начинаются с номера «1.», «1)» или «№1»"}}},
};

TEST(WordLayout, ReadsEachConventionAndRefusalFromTextAndDocumentAlike) {
  for (const LayoutCase& c : kCases) {
    for (const bool fromDocument : {false, true}) {
      // The table is constant and serves both sources, so the wording for one source is put into a
      // copy.
      LayoutCase expected = c;
      for (Expected& problem : expected.problems) {
        // Only the heading warning has the placeholder. Its two characters are replaced by
        // "абзацы" or "строки", giving for instance "(строки 1–2)".
        const std::size_t hole = problem.message.find("{}");
        if (hole != std::string::npos) problem.message.replace(hole, 2, fromDocument ? "абзацы" : "строки");
        // Works by comparing the whole message, so a case must use kNoMark itself for the
        // document's wording to be put in.
        if (fromDocument && problem.message == kNoMark) problem.message = kNoMarkInDocument;
      }
      DocumentText source;
      if (fromDocument) {
        std::string body;
        // Every line becomes one paragraph, an empty line included; this is why one number in the
        // table can serve as line and paragraph.
        for (const std::string& line : c.lines) body += P(Escaped(line));
        source = ReadDocument(Docx(body), kLimit);
        // If the reader dropped or joined a paragraph, every number expected below would be off,
        // so the case stops here and shows the text instead.
        ASSERT_EQ(source.text, Joined(c.lines, "\n")) << c.name;
      } else {
        // Lines ended as text files end them, by turns.
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
          // Index 1 is preceded by "\n", 2 by "\r", 3 by "\r\n", and so on round. In this order an
          // empty line cannot put a lone "\r" right before a lone "\n", which would look like a
          // single line end and shift the numbers.
          source.text += (i == 0 ? "" : i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r") + c.lines[i];
        }
      }
      // The case that starts with "Вопрос" has no question 1, so the check for the layout may turn
      // it down. ReadWordLayout is still called on it and has to say what is missing.
      EXPECT_TRUE(LooksLikeWordLayout(source) || c.lines[0] == "Вопрос") << c.name;
      ExpectRead(expected, ReadWordLayout(source, fromDocument ? "t.docx" : "t.txt", fromDocument), fromDocument);
    }
  }
}

// An editor's byte-order mark before the first line hides neither the
// layout nor question 1, as LibreOffice saves plain text.
TEST(WordLayout, AByteOrderMarkBeforeTheFirstLineIsNoText) {
  DocumentText source;
  // The three bytes are U+FEFF in UTF-8. Left in the text they would stand before "1.", and the
  // first line would no longer begin with a question's number.
  source.text = "\xEF\xBB\xBF" + Joined(With(kTwo, {{2, "+б) Москва"}, {4, "+а) 4"}}), "\n");
  ASSERT_TRUE(LooksLikeWordLayout(source));
  const QuestionsRead read = ReadWordLayout(source, "t.txt", false);
  std::vector<std::string> shown;
  for (const Question& question : read.questions) shown.push_back(Shown(question));
  EXPECT_EQ(shown, kTwoRead) << (read.problems.empty() ? "" : Format(read.problems[0]));
}

// Both arguments go into the XML unescaped, the properties as elements such as "<w:b/>". The
// preserve attribute keeps blanks at the ends of the text, which matters for a run like "б) " that
// is followed by the option in another run.
std::string TextRun(const std::string& text, const std::string& properties = "") {
  return "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Three documents, each with one kind of formatting, must read alike; after them come a lone
// question whose bold decides nothing and a test whose bold decides only some questions.
TEST(WordLayout, FormattingMarksTheRightOptionWhenNothingElseDoes) {
  const struct {
    const char* name;
    std::string properties;
  } kinds[] = {{"bold", "<w:b/>"},
               {"underlined", "<w:u w:val=\"single\"/>"},
               {"highlighted", "<w:highlight w:val=\"yellow\"/>"}};
  for (const auto& kind : kinds) {
    // The question's text may be bold too, and an option's letter and its blank need not be.
    const std::string body = "<w:p>" + TextRun("1. Столица России?", kind.properties) + "</w:p><w:p>" +
                             TextRun("а) Казань") + "</w:p><w:p>" + TextRun("б) ") +
                             TextRun("Москва", kind.properties) + "</w:p><w:p>" + TextRun("2. Сколько будет 2 + 2?") +
                             "</w:p><w:p>" + TextRun("а) ") + TextRun("4", kind.properties) + "</w:p><w:p>" +
                             TextRun("б) 5") + TextRun("<w:b w:val=\"0\"/>") + "</w:p>";
    const DocumentText source = ReadDocument(Docx(body), kLimit);
    const QuestionsRead read = ReadWordLayout(source, "t.docx", true);
    // Stops the test before the questions are indexed. The message looks for a first problem only
    // if there is one.
    ASSERT_EQ(read.questions.size(), 2u) << kind.name << ": "
                                         << (read.problems.empty() ? "" : Format(read.problems[0]));
    // Question 1 has the formatting on its text as well as on "Москва"; only the option's counts,
    // and the unformatted "б) " before it does not matter.
    EXPECT_EQ(Shown(read.questions[0]), "Столица России?|Казань|+Москва") << kind.name;
    EXPECT_EQ(Shown(read.questions[1]), "Сколько будет 2 + 2?|+4|5") << kind.name;
  }
  // Bold on two options of a question marks none.
  const std::string body =
      P("1. Сколько?") + "<w:p>" + TextRun("а) 1", "<w:b/>") + "</w:p><w:p>" + TextRun("б) 2", "<w:b/>") + "</w:p>";
  const QuestionsRead read = ReadWordLayout(ReadDocument(Docx(body), kLimit), "t.docx", true);
  ASSERT_EQ(read.problems.size(), 1u);
  // With two bold options in the only question, bold has marked nothing anywhere, so the problem
  // is the plain no-mark one, placed at the question's own paragraph.
  EXPECT_EQ(Format(read.problems[0]), "t.docx: абзац 1 (вопрос 1): " + kNoMarkInDocument);
  // Bold that marks the right option in half the questions or more names those it misses.
  const std::string most = P("1. Сколько?") + "<w:p>" + TextRun("а) 1", "<w:b/>") + "</w:p>" + P("б) 2") +
                           P("2. Где?") + P("а) тут") + P("б) там") + P("3. Кто?") + P("а) я") + "<w:p>" +
                           TextRun("б) ты", "<w:b/>") + "</w:p>" + P("4. Когда?") + "<w:p>" +
                           TextRun("а) сейчас", "<w:b/>") + "</w:p><w:p>" + TextRun("б) потом", "<w:b/>") + "</w:p>";
  // Each question takes three paragraphs. Questions 1 and 3 have one bold option, which is two of
  // four and so half; that is enough for bold to count as the test's convention.
  const QuestionsRead partly = ReadWordLayout(ReadDocument(Docx(most), kLimit), "t.docx", true);
  std::vector<std::string> said;
  for (const Diagnostic& problem : partly.problems) said.push_back(Format(problem));
  // Question 2 has no bold and is named at its own first paragraph, 4. Question 4 has two bold
  // options and is named at the second of them, paragraph 12.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "t.docx: абзац 4 (вопрос 2): ни один вариант не выделен жирным, как в других вопросах",
                      "t.docx: абзац 12 (вопрос 4): отмечены два варианта, а правильный один"}));
}

// The number, the question with its options, and the answer stand in separate cells, and must read
// as if typed on lines one after another. One number is "1" and the other "2.", so both forms are
// covered.
TEST(WordLayout, ATableRowPerQuestionWithTheLetterInItsLastCell) {
  // Wraps ready paragraphs, not bare text, so that the middle cell can hold the question and both
  // its options as three paragraphs.
  const auto cell = [](const std::string& paragraphs) { return "<w:tc>" + paragraphs + "</w:tc>"; };
  const std::string body = "<w:tbl><w:tr>" + cell(P("№")) + cell(P("Вопрос")) + cell(P("Ответ")) + "</w:tr><w:tr>" +
                           cell(P("1")) + cell(P("Столица России?") + P("а) Казань") + P("б) Москва")) + cell(P("б")) +
                           "</w:tr><w:tr>" + cell(P("2.")) + cell(P("Сколько будет 2 + 2?") + P("а) 4") + P("б) 5")) +
                           cell(P("а")) + "</w:tr></w:tbl>";
  const QuestionsRead read = ReadWordLayout(ReadDocument(Docx(body), kLimit), "t.docx", true);
  std::vector<std::string> shown;
  for (const Question& question : read.questions) shown.push_back(Shown(question));
  EXPECT_EQ(shown, kTwoRead);
  // The heading row's three cells are paragraphs 1 to 3, ahead of question 1. They bring one
  // warning, which does not cost the questions.
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(Format(read.problems[0]),
            "t.docx: абзац 1: предупреждение: текст до вопроса 1 (абзацы 1–3) — заголовок: он пропущен");
}

TEST(WordLayout, AutomaticNumberingCountsAsTyped) {
  // Level 0 shows a bare number, "1"; level 1 shows a Russian capital and a dot, "А.". None of
  // these labels is in the paragraphs' text, so the reader has to work them out from this
  // definition.
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"russianUpper\"/>"
      "<w:lvlText w:val=\"%2.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  // Level 0 makes a question and level 1 an option; numId 1 ties the paragraph to the list defined
  // above. The text goes in unescaped.
  const auto item = [](int level, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  // "1" without a dot is a question's number when the list shows it; "+"
  // after an automatic letter marks the option.
  const std::string body = item(0, "Столица России?") + item(1, "Казань") + item(1, "+Москва") +
                           item(0, "Сколько будет 2 + 2?") + item(1, "+ 4") + item(1, "5");
  const DocumentText source = ReadDocument(Docx(body, numbering), kLimit);
  EXPECT_TRUE(LooksLikeWordLayout(source));
  const QuestionsRead read = ReadWordLayout(source, "t.docx", true);
  std::vector<std::string> shown;
  for (const Question& question : read.questions) shown.push_back(Shown(question));
  // Right only if the letters begin again at "А" under the second question, and if the mark is
  // taken both with a blank after it, "+ 4", and without one, "+Москва".
  EXPECT_EQ(shown, kTwoRead) << (read.problems.empty() ? "" : Format(read.problems[0]));
}

// Questions of every shape a pair may hold, some of which the layout cannot give back.
std::vector<Question> RandomQuestions(std::mt19937& random, int count) {
  // Lines of every kind, and now and then one the layout would read as more than text.
  static const std::vector<std::string> kPlain = {"Столица России?",
                                                  "  с пробелами в начале",
                                                  "в конце  ",
                                                  "таб\tвнутри",
                                                  "1.5 литра",
                                                  "В каком году?",
                                                  "x & y < z > w",
                                                  "",
                                                  "   ",
                                                  "№ дома",
                                                  "б.в. сокращение",
                                                  "*звёздочка",
                                                  "+плюс"};
  // Lines that look like a number, an option, an answer line or a key. In the middle of a
  // question's text they would read back as something else, which is what the export has to
  // refuse.
  static const std::vector<std::string> kTricky = {"2) похоже на номер", "а) похоже на вариант", "Ответ: б", "Ответы",
                                                   "ANSWER: A",          "Ключ к задаче"};
  // Some look like an answer line, a letter or a number, but each is written after its option's
  // own letter, so it does not begin the line.
  static const std::vector<std::string> kOptions = {"Москва",      "да",       "4",    "x & y",
                                                    "таб\tвнутри", "Ответ: б", "а) в", "1. 5"};
  // Blanks at an edge, and a plus or a star at the start: shapes the export refuses, since the
  // layout could not tell them from its own marks and spacing.
  static const std::vector<std::string> kTrickyOptions = {" с пробелом", "+плюс", "*звёздочка", "в конце "};
  // Plain remainders of the generator are used, not a standard distribution, whose results may
  // differ between libraries; a seed therefore gives the same questions everywhere. About one line
  // in eight is a tricky one.
  const auto pick = [&random] {
    return random() % 8 == 0 ? kTricky[random() % kTricky.size()] : kPlain[random() % kPlain.size()];
  };
  const auto pickOption = [&random] {
    // Rarer than tricky lines, about one in sixteen, because a question has up to four options and
    // a single bad one is enough to have the document refused.
    return random() % 16 == 0 ? kTrickyOptions[random() % kTrickyOptions.size()] : kOptions[random() % kOptions.size()];
  };
  std::vector<Question> questions;
  for (int n = 0; n < count; ++n) {
    Question question;
    const int lines = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < lines; ++i) {
      std::string line = pick();
      // A question's text has no empty line at either end, as make writes it.
      if ((i == 0 && line == "   ") || ((i == 0 || i == lines - 1) && line.empty())) line = "Вопрос";
      // Lines are joined without a newline at the end. Empty ones can remain only in the middle,
      // and so only in a text of three lines.
      question.text += (i == 0 ? "" : "\n") + line;
    }
    // Two to four options, the range the layout accepts with its letters а to г.
    const int options = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < options; ++i) {
      const std::string option = pickOption();
      question.options.push_back(option.empty() ? "пусто" : option);
    }
    // A zero-based index below the number of options, so that there is one right option and it
    // exists.
    question.right = static_cast<int>(random() % static_cast<unsigned>(options));
    // The lists above are UTF-8 while a Question holds Windows-1251, so the conversion comes last,
    // once the checks on the literals are done.
    question.text = Utf8ToWindows1251(question.text).bytes;
    for (std::string& option : question.options) option = Utf8ToWindows1251(option).bytes;
    questions.push_back(std::move(question));
  }
  return questions;
}

// The paper version opens with the test's name and the lines a student
// fills in, which make skips without a word; a heading of the teacher's own
// is still named in a warning.
TEST(WordLayout, ThePaperVersionOpensWithItsHeadingWhichMakeSkips) {
  testing::TempFolder folder;
  const std::vector<Question> questions = {
      Question{Utf8ToWindows1251("Столица России?").bytes,
               {Utf8ToWindows1251("Казань").bytes, Utf8ToWindows1251("Москва").bytes},
               1,
               0}};
  for (const DocumentFormat format : {DocumentFormat::Docx, DocumentFormat::Odt}) {
    const DocumentWritten document = WriteDocument(questions, format, "География, 7 класс");
    ASSERT_FALSE(document.refused);
    const DocumentText text = ReadDocument(document.bytes, kLimit);
    // The raw text is checked first, so that the reading below is known to have had a heading to
    // skip.
    EXPECT_TRUE(text.text.starts_with("География, 7 класс\nВариант ______\nФамилия, имя: ____")) << text.text;
    EXPECT_NE(text.text.find("\nКласс: ________      Дата: ______________\n1. Столица России?"), std::string::npos)
        << text.text;
    const auto path = folder.Write(format == DocumentFormat::Docx ? "t.docx" : "t.odt", document.bytes);
    const QuestionsRead read = ReadSourceFile(path, {});
    // The message after << is evaluated only when the check fails, so problems[0] is not touched
    // while the list is empty. No warning is allowed here either.
    EXPECT_TRUE(read.problems.empty()) << Format(read.problems[0]);
    ASSERT_EQ(read.questions.size(), 1u);
    EXPECT_EQ(read.questions[0].right, 1);
  }
  DocumentText own;
  // Two heading lines of the teacher's own, before a question that is otherwise in order: one
  // warning must cover both.
  own.text = "География\nВариант 1\n1. Столица России?\nа) Казань\n+б) Москва\n";
  const QuestionsRead read = ReadWordLayout(own, "t.txt", false);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].message.find("заголовок: он пропущен"), std::string::npos);
}

TEST(WordLayout, EveryPairExportHoldsComesBackByteForByte) {
  // A fixed seed, so a failing round can be run again with the same questions.
  std::mt19937 random(24);
  int written = 0, refused = 0;
  testing::TempFolder folder;
  for (int round = 0; round < 300; ++round) {
    const TestPair pair = MakePair(RandomQuestions(random, 1 + round % 4));
    // One question takes 256 bytes of the key, so a key of 1024 bytes stands for 4 questions.
    const int count = static_cast<int>(pair.key.size() / 256);
    // The questions are taken back out of the pair, so what is exported is what the pair holds
    // rather than what the generator made.
    const std::vector<Question> questions = QuestionsOfPair(pair.key, pair.text, count);
    for (const DocumentFormat format : {DocumentFormat::Docx, DocumentFormat::Odt}) {
      const DocumentWritten document = WriteDocument(questions, format, "Контрольная");
      // Only a refusal that names a question counts as a proper one, and it must give its reason;
      // the round then goes on to the next format.
      if (document.refused && document.refused->question > 0) {
        ++refused;
        EXPECT_FALSE(document.refused->why.empty());
        continue;
      }
      ++written;
      const auto path = folder.Write(format == DocumentFormat::Docx ? "t.docx" : "t.odt", document.bytes);
      const QuestionsRead read = ReadSourceFile(path, {});
      // Errors end the test, since there would be no questions to build a pair from. The next
      // check is stricter and lets no warning pass.
      ASSERT_FALSE(HasErrors(read.problems)) << round << ": " << Format(read.problems[0]);
      EXPECT_TRUE(read.problems.empty()) << round << ": " << Format(read.problems[0]);
      const TestPair again = MakePair(read.questions);
      // The pair is made anew from what was read and its key compared byte for byte, so a changed
      // right option cannot slip through.
      EXPECT_EQ(again.key, pair.key) << round;
      // Converted only so that a failure prints the two texts legibly.
      EXPECT_EQ(Windows1251ToUtf8(again.text), Windows1251ToUtf8(pair.text)) << round;
    }
  }
  // Both kinds occur, so that the test shows both.
  EXPECT_GT(written, 100);
  // 300 rounds in two formats make 600 attempts, each counted as written or refused. These floors
  // keep a change to the generator from leaving one of the two paths nearly untested.
  EXPECT_GT(refused, 50);
}

// Signed numbers, which the layout never takes for marks, are exported and
// come back as they were.
TEST(WordLayout, SignedNumbersComeBackFromTheirDocument) {
  const auto in1251 = [](const char* utf8) { return Utf8ToWindows1251(utf8).bytes; };
  // The first right option is itself signed, "-1", so its document carries a mark and a sign
  // together; in the second question the unsigned "0 °C" is right while its neighbours are signed.
  const std::vector<Question> questions = {
      Question{in1251("Заряд электрона?"), {in1251("-1"), in1251("+1"), in1251("0")}, 0, 0},
      Question{in1251("Лёд тает при"), {in1251("-4 °C"), in1251("+4 °C"), in1251("0 °C")}, 2, 0}};
  for (const DocumentFormat format : {DocumentFormat::Docx, DocumentFormat::Odt}) {
    const DocumentWritten written = WriteDocument(questions, format, "t");
    ASSERT_FALSE(written.refused) << written.refused->why;
    const QuestionsRead read = ReadWordLayout(ReadDocument(written.bytes, kLimit), "t.docx", true);
    ASSERT_TRUE(read.problems.empty()) << Format(read.problems.front());
    ASSERT_EQ(read.questions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // Compared as Windows-1251 bytes on both sides, so a lost sign or a changed blank shows up.
      EXPECT_EQ(read.questions[i].options, questions[i].options);
      EXPECT_EQ(read.questions[i].right, questions[i].right);
    }
  }
}

TEST(WordLayout, ExportRefusesWhatWouldReadBackOtherwise) {
  // Each case breaks one rule of the export, and the reason must match word for word. Several give
  // an otherwise good text a second line that the layout would take for a label of its own.
  const struct {
    std::string text;
    std::vector<std::string> options;
    std::string why;
  } cases[] = {
      {"Вопрос\n2) второе", {"да", "нет"}, "строка текста начинается как номер вопроса"},
      {"Вопрос\nб) второе", {"да", "нет"}, "строка текста начинается как вариант ответа"},
      {"Вопрос\nОтвет: б", {"да", "нет"}, "строка текста читается как строка ответа"},
      {"Вопрос\nКлюч к задаче", {"да", "нет"}, "строка текста начинается как ключ («Ответы», «Ключ»)"},
      {"Вопрос", {"+да", "нет"}, "вариант начинается с «+» или «*»"},
      {"Вопрос", {" да", "нет"}, "вариант пуст или с пробелами по краям"},
      {" Вопрос", {"да", "нет"}, "текст вопроса пуст или начинается с пробела"},
      {"Вопрос\xC2\xA0с неразрывным",
       {"да", "нет"},
       "в тексте управляющий символ, неразрывный пробел или мягкий перенос"},
  };
  for (const auto& c : cases) {
    Question question{Utf8ToWindows1251(c.text).bytes, {}, 0, 0};
    for (const std::string& option : c.options) question.options.push_back(Utf8ToWindows1251(option).bytes);
    // A sound question goes first, so the refusal must point at question 2; a count from 0 or a
    // refusal of the whole test would be noticed.
    const std::vector<Question> questions = {
        Question{Utf8ToWindows1251("Первый").bytes, {Utf8ToWindows1251("а").bytes, Utf8ToWindows1251("б").bytes}, 0, 0},
        question};
    const DocumentWritten written = WriteDocument(questions, DocumentFormat::Docx, "t");
    // Has to stop the test on failure, because the next lines look inside the refusal.
    ASSERT_TRUE(written.refused) << c.text;
    EXPECT_EQ(written.refused->question, 2) << c.text;
    EXPECT_EQ(written.refused->why, c.why) << c.text;
    // A refusal yields no bytes at all, so there is no partial document that a caller could save.
    EXPECT_TRUE(written.bytes.empty());
  }
}

}  // namespace
}  // namespace quiz::authoring
