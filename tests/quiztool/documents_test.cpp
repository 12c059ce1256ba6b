// SPDX-License-Identifier: GPL-3.0-or-later
// Tests from documents as a word processor writes them: LibreOffice makes
// .docx and .odt files from flat .fodt fixtures written here (automatic
// numbering, Cyrillic lettering, bold right answers, a key at the end, a
// table of questions, a picture, tracked changes, a heading), and opens
// the documents export writes, printing them to PDF.
//
// Each test gives LibreOffice a profile of its own and a time limit, and is
// skipped, saying why, where LibreOffice or poppler is not installed
// (tools/test.sh fails such a skip under CI=true: label real_part).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "tests/documents/libreoffice.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
const fs::path kExamples = QUIZ_EXAMPLES_DIR;

using testing::Convert;
using testing::Outcome;
using testing::Output;
using testing::Quiztool;
using testing::TempFolder;

// Leaves office:document open; Flat closes it. A prefix used in a fixture must be declared here,
// or the flat file is not well-formed XML. The fixtures below are built from this string while the
// program starts, in the order they are written, so it has to stay above the first call of Flat,
// as do kListStyles, kBold and kChangeInfo above the fixtures that use them.
const std::string kFlatHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">";

// Both arguments go in as raw XML without escaping, so a caller writes a literal & or < as an
// entity and closes the tags it opens. Fixtures that need no formatting pass empty styles.
std::string Flat(const std::string& styles, const std::string& text) {
  return kFlatHead + "<office:automatic-styles>" + styles + "</office:automatic-styles><office:body><office:text>" +
         text + "</office:text></office:body></office:document>\n";
}

// Leaves the text unescaped on purpose: callers pass spans, change marks and a whole draw:frame
// through it.
std::string P(const std::string& text) { return "<text:p>" + text + "</text:p>"; }

// Questions numbered by a list, options lettered "а)" by its second level, the right ones bold.
const std::string kListStyles =
    "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
    "</style:style><text:list-style style:name=\"L\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\".\" style:num-format=\"1\"/><text:list-level-style-number text:level=\"2\" "
    "style:num-suffix=\")\" style:num-format=\"а, б, .., аа, аб, ... (ru)\"/></text:list-style>";

// One question as an item of the outer list with its options in a nested list. The nesting is what
// numbers them: the question stands at level 1 and gets "1.", the options at level 2 and get "а)"
// from kListStyles. Neither number nor letter is in the text itself, so make can only learn them
// from the list's style.
std::string Item(const std::string& text, const std::vector<std::string>& options) {
  std::string item = "<text:list-item>" + P(text) + "<text:list>";
  for (const std::string& option : options) item += "<text:list-item>" + P(option) + "</text:list-item>";
  return item + "</text:list></text:list-item>";
}

// Opens a span and leaves it open, so each use adds the closing tag. The style B it names is
// defined in kListStyles; a document built with other styles would show no bold.
const std::string kBold = "<text:span text:style-name=\"B\">";
// Three paragraphs stand before the list, which is why the expected warning speaks of paragraphs
// 1–3. Bold is on the second option of the first question and the third of the second, so the key
// must read "бв".
const std::string kNumbered =
    Flat(kListStyles,
         P("Контрольная работа по географии") + P("Вариант 1") + P("Фамилия, имя: ________") +
             "<text:list text:style-name=\"L\">" +
             Item("Какая река самая длинная в Европе?", {"Дунай", kBold + "Волга</text:span>", "Днепр", "Рейн"}) +
             Item("Столица Австралии - это", {"Сидней", "Мельбурн", kBold + "Канберра</text:span>"}) + "</text:list>");

// Each question's options a list of their own that starts again at "А)", the
// questions one list continued across them, the right options underlined.
const std::string kRestartedLists = Flat(
    "<style:style style:name=\"U\" style:family=\"text\"><style:text-properties "
    "style:text-underline-style=\"solid\"/></style:style><text:list-style style:name=\"Q\">"
    "<text:list-level-style-number text:level=\"1\" style:num-suffix=\")\" style:num-format=\"1\"/>"
    "</text:list-style><text:list-style style:name=\"A\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\")\" style:num-format=\"А, Б, .., Аа, Аб, ... (ru)\"/></text:list-style>",
    "<text:list text:style-name=\"Q\" xml:id=\"q1\"><text:list-item>" + P("Какая река самая длинная в Европе?") +
        "</text:list-item></text:list><text:list text:style-name=\"A\"><text:list-item>" + P("Дунай") +
        "</text:list-item><text:list-item>" + P("<text:span text:style-name=\"U\">Волга</text:span>") +
        "</text:list-item><text:list-item>" + P("Днепр") +
        "</text:list-item></text:list><text:list text:style-name=\"Q\" text:continue-list=\"q1\"><text:list-item>" +
        P("Столица Австралии - это") +
        "</text:list-item></text:list><text:list text:style-name=\"A\"><text:list-item>" + P("Сидней") +
        "</text:list-item><text:list-item>" + P("Мельбурн") + "</text:list-item><text:list-item>" +
        P("<text:span text:style-name=\"U\">Канберра</text:span>") + "</text:list-item></text:list>");

// Numbers and letters are typed as plain text here and no option carries a mark, so the right
// answers can come only from the table after "Ответы": row 1 gives б, row 2 gives в.
const std::string kKeyAtTheEnd = Flat(
    "", P("1. Какая река самая длинная в Европе?") + P("а) Дунай") + P("б) Волга") + P("в) Днепр") + P("") +
            P("2. Столица Австралии - это") + P("а) Сидней") + P("б) Мельбурн") + P("в) Канберра") + P("Ответы") +
            "<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
            "<table:table-cell>" +
            P("1") + "</table:table-cell><table:table-cell>" + P("б") +
            "</table:table-cell></table:table-row><table:table-row><table:table-cell>" + P("2") +
            "</table:table-cell><table:table-cell>" + P("в") + "</table:table-cell></table:table-row></table:table>");

// The question goes into its cell as given, because it is already a run of paragraphs, one for the
// question and one for each option; the number and the letter are bare text and are wrapped here.
std::string Row(const std::string& number, const std::string& question, const std::string& letter) {
  return "<table:table-row><table:table-cell>" + P(number) + "</table:table-cell><table:table-cell>" + question +
         "</table:table-cell><table:table-cell>" + P(letter) + "</table:table-cell></table:table-row>";
}

// The header row goes through Row like the others, so its question cell needs its own P. Its three
// cells make three paragraphs before question 1, the ones the expected warning names as 1–3.
const std::string kQuestionTable = Flat(
    "", "<table:table><table:table-column table:number-columns-repeated=\"3\"/>" + Row("№", P("Вопрос"), "Ответ") +
            Row("1", P("Какая река самая длинная в Европе?") + P("а) Дунай") + P("б) Волга") + P("в) Днепр"), "б") +
            Row("2", P("Столица Австралии - это") + P("а) Сидней") + P("б) Мельбурн") + P("в) Канберра"), "в") +
            "</table:table>");

// Both questions have a right option marked by "+" before its letter, so the picture is the one
// thing left to refuse. It is anchored as a character inside the paragraph of question 2, the
// fourth after a question and two options, hence "абзац 4 (вопрос 2)".
const std::string kPicture = Flat(
    "", P("1. Какая река самая длинная в Европе?") + P("а) Дунай") + P("+б) Волга") +
            P("2. Чей это флаг?<draw:frame draw:name=\"Флаг\" text:anchor-type=\"as-char\" svg:width=\"1cm\" "
              "svg:height=\"1cm\"><draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQ"
              "VR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==</office:binary-data></draw:image></draw:frame>") +
            P("+а) Австралии") + P("б) Канады"));

// Shared by the deletion and the insertion in kTracked.
const std::string kChangeInfo =
    "<office:change-info><dc:creator>Учитель</dc:creator><dc:date>2026-12-01T10:00:00</dc:date></office:change-info>";
// The deleted "Самара" is kept only in the list of changes, with text:change marking where it
// stood in option б; the inserted "Европе" stands in the paragraph between its start and end
// marks. The expected text has "Европе" and no "Самара", the document as it reads with both
// changes accepted.
const std::string kTracked = Flat(
    "",
    "<text:tracked-changes text:track-changes=\"true\"><text:changed-region xml:id=\"ct1\" text:id=\"ct1\">"
    "<text:deletion>" +
        kChangeInfo + P("Самара") +
        "</text:deletion></text:changed-region><text:changed-region xml:id=\"ct2\" text:id=\"ct2\"><text:insertion>" +
        kChangeInfo + "</text:insertion></text:changed-region></text:tracked-changes>" +
        P("1. Какая река самая длинная в <text:change-start text:change-id=\"ct2\"/>Европе<text:change-end "
          "text:change-id=\"ct2\"/>?") +
        P("а) Дунай") + P("+б) <text:change text:change-id=\"ct1\"/>Волга") + P("2. Столица Австралии - это") +
        P("а) Сидней") + P("+б) Канберра"));

// The pair's question text as UTF-8, and its key's letters.
std::string Made(const TempFolder& folder, const std::string& source, std::string& err) {
  // Each call writes the same t.key and obj/t.key.otv, so a refusal returns before reading them:
  // the pair of an earlier case may still be in the folder. What make said goes to err either way,
  // since a successful run can warn too.
  const Outcome made = Quiztool({"make", (folder / source).string(), (folder / "t.key").string()});
  err = made.err;
  if (made.code != 0) return "refused";
  std::string letters;
  const std::string key = folder.Read("t.key");
  // Takes one character from each 256-byte record of the key, the one after the record's first
  // byte. A key of 512 bytes gives the bytes at 1 and 257, two letters; an empty key gives none.
  // The rest of a record is not compared.
  for (std::size_t at = 1; at < key.size(); at += 256) letters += Windows1251ToUtf8(key.substr(at, 1));
  return letters + "\n" + Windows1251ToUtf8(folder.Read("obj/t.key.otv"));
}

// Holds question 1 alone, up to the line end of its last option. The cases that use it add the
// blank line, question 2 and the closing markers themselves.
const std::string kTwoQuestions =
    "Вопрос№1\r\nКакая река самая длинная в Европе?\r\nа) Дунай\r\nб) Волга\r\nв) Днепр\r\n";

// Each case's flat document written as NAME.fodt and converted by
// LibreOffice to each format.
template <typename Cases>
bool ConvertFlats(const TempFolder& folder, const Cases& cases, const std::vector<std::string>& formats) {
  // All the flat files are written first, so that each format takes one call of Convert for the
  // whole list rather than one for each document.
  std::vector<std::string> flats;
  for (const auto& c : cases) {
    folder.Write(std::string(c.name) + ".fodt", c.flat);
    flats.push_back(std::string(c.name) + ".fodt");
  }
  // Stops at the first format that fails and leaves the later ones unconverted, so a caller has to
  // assert on the result before it opens any document.
  return std::ranges::all_of(formats, [&](const std::string& format) { return Convert(folder, format, flats); });
}

TEST(WordProcessorDocuments, LibreOfficeDocumentsMakeTests) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  TempFolder folder;
  const struct {
    const char* name;
    const std::string& flat;
    // Each expected text closes with the marker of question 0 and that of the number after the
    // last question, Вопрос№3 for two questions. A question on show is cut at the marker of the
    // entry that follows it and comes out empty when that marker is missing, so the last question
    // needs them.
    std::string expected;  // the key's letters, a line end and the question text; or "refused"
    std::string err;       // what make says, the file's name left out
  } cases[] = {
      {"numbered", kNumbered,
       "бв\nВопрос№1\r\nКакая река самая длинная в Европе?\r\nа) Дунай\r\nб) Волга\r\nв) Днепр\r\nг) "
       "Рейн\r\n\r\nВопрос№2\r\nСтолица Австралии - это\r\nа) Сидней\r\nб) Мельбурн\r\nв) "
       "Канберра\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       ": абзац 1: предупреждение: текст до вопроса 1 (абзацы 1–3) — заголовок: он пропущен\n"},
      {"restarted", kRestartedLists,
       "бв\n" + kTwoQuestions +
           "\r\nВопрос№2\r\nСтолица Австралии - это\r\nа) Сидней\r\nб) Мельбурн\r\nв) "
           "Канберра\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       ""},
      {"key", kKeyAtTheEnd,
       "бв\n" + kTwoQuestions +
           "\r\nВопрос№2\r\nСтолица Австралии - это\r\nа) Сидней\r\nб) Мельбурн\r\nв) "
           "Канберра\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       ""},
      {"table", kQuestionTable,
       "бв\n" + kTwoQuestions +
           "\r\nВопрос№2\r\nСтолица Австралии - это\r\nа) Сидней\r\nб) Мельбурн\r\nв) "
           "Канберра\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       ": абзац 1: предупреждение: текст до вопроса 1 (абзацы 1–3) — заголовок: он пропущен\n"},
      {"picture", kPicture, "refused", ": абзац 4 (вопрос 2): рисунок: тест показывает только текст\n"},
      {"tracked", kTracked,
       "бб\nВопрос№1\r\nКакая река самая длинная в Европе?\r\nа) Дунай\r\nб) Волга\r\n\r\nВопрос№2\r\nСтолица "
       "Австралии - это\r\nа) Сидней\r\nб) Канберра\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       ""},
  };
  ASSERT_TRUE(ConvertFlats(folder, cases, {"docx", "odt"})) << folder.Read("convert.log");
  for (const auto& c : cases) {
    for (const std::string extension : {".docx", ".odt"}) {
      const std::string name = c.name + extension;
      // Ends the test with the conversion log when a document is missing. Otherwise make would be
      // run on a file that is not there, and its failure would come back as "refused", the very
      // result the picture case expects.
      ASSERT_TRUE(fs::exists(folder / name)) << name << ": " << folder.Read("convert.log");
      std::string err;
      EXPECT_EQ(Made(folder, name, err), c.expected) << name << ": " << err;
      // Reads the err that the call of Made just above has filled, so the two checks keep this
      // order. An empty c.err demands silence: a warning fails the case even when the pair is
      // right.
      EXPECT_EQ(err, c.err.empty() ? "" : (folder / name).string() + c.err) << name;
    }
  }
}

// Where bold marks the right options, a "+" that begins an option is its
// text: charges and temperatures keep their signs and bold reads. The twin
// of each is the plain text LibreOffice shows of it, where no bold is left
// and a signed number marks nothing. A "+" before a word that bold
// contradicts is refused, naming both readings.
std::string Bold(const std::string& text) { return kBold + text + "</text:span>"; }

// A signed number stands in three places against the bold: on a wrong option after the right one
// (б of question 1), on a wrong option before it (а of question 2), and on the right option itself
// (а of question 3). Bold alone gives "аба". The sign follows the letter here, while the mark in
// kPicture stands before it.
const std::string kCharges =
    Flat(kListStyles, P("1. Заряд электрона:") + P(Bold("а) -1")) + P("б) +1") + P("в) 0") +
                          P("2. Степень окисления O в воде:") + P("а) +2") + P(Bold("б) -2")) + P("в) 0") +
                          P("3. Заряд ядра H:") + P(Bold("а) +1")) + P("б) -1") + P("в) 0"));
// Question 1 has a minus and a plus among its wrong options, question 2 has no sign at all. Bold
// gives "ба"; without it neither question has a mark, so the plain text is refused for both.
const std::string kThermometer =
    Flat(kListStyles, P("1. Лёд тает при") + P("а) -4 °C") + P(Bold("б) 0 °C")) + P("в) +4 °C") +
                          P("2. Вода кипит при") + P(Bold("а) 100 °C")) + P("б) 50 °C"));
// The "+" stands before a word, so it counts as a mark and contradicts the bold on а. In the plain
// text the bold is gone and "+" is the only mark of question 1, which leaves question 2 as the one
// refused there.
const std::string kPlusAgainstBold =
    Flat(kListStyles, P("1. Столица России?") + P(Bold("а) Москва")) + P("б) +Казань") + P("2. Сколько будет 2 + 2?") +
                          P(Bold("а) 4")) + P("б) 5"));

// Each line of what make says, the file's name before it.
std::string Lines(const std::string& name, const std::string& said) {
  // For a name "t", the text ":1: a\n:5: b\n" becomes "t:1: a\nt:5: b\n", and an empty text stays
  // empty. A text that isn't empty must end with a line end: with no '\n' left, find gives npos,
  // end wraps round to 0 and the loop begins again.
  std::string lines;
  for (std::size_t start = 0; start < said.size();) {
    const std::size_t end = said.find('\n', start) + 1;
    lines += name + said.substr(start, end - start);
    start = end;
  }
  return lines;
}

TEST(WordProcessorDocuments, BoldMarksAnswersAndAPlusBeginningAnOptionIsItsText) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  TempFolder folder;
  const std::string kNoMark =
      ": не отмечен правильный вариант: поставьте «+» перед его буквой или строку «Ответ: б» после вариантов\n";
  const struct {
    const char* name;
    const std::string& flat;
    std::vector<std::string> shown;     // what LibreOffice's plain text shows of the options
    std::string document, documentErr;  // what make gives of .docx and .odt, and says after the file's name
    std::string text, textErr;          // and of LibreOffice's plain text
  } cases[] = {
      {"charges",
       kCharges,
       {"б) +1", "а) +2", "а) +1"},
       "аба\nВопрос№1\r\nЗаряд электрона:\r\nа) -1\r\nб) +1\r\nв) 0\r\n\r\nВопрос№2\r\nСтепень окисления O в "
       "воде:\r\nа) +2\r\nб) -2\r\nв) 0\r\n\r\nВопрос№3\r\nЗаряд ядра H:\r\nа) +1\r\nб) -1\r\nв) "
       "0\r\n\r\nВопрос№0\r\nВопрос№4\r\n",
       "",
       "refused",
       ":1: вопрос 1" + kNoMark + ":5: вопрос 2" + kNoMark + ":9: вопрос 3" + kNoMark},
      {"thermometer",
       kThermometer,
       {"в) +4 °C"},
       "ба\nВопрос№1\r\nЛёд тает при\r\nа) -4 °C\r\nб) 0 °C\r\nв) +4 °C\r\n\r\nВопрос№2\r\nВода кипит "
       "при\r\nа) 100 °C\r\nб) 50 °C\r\n\r\nВопрос№0\r\nВопрос№3\r\n",
       "",
       "refused",
       ":1: вопрос 1" + kNoMark + ":5: вопрос 2" + kNoMark},
      {"against",
       kPlusAgainstBold,
       {"б) +Казань"},
       "refused",
       ": абзац 3 (вопрос 1): правильный ответ отмечен двумя способами по-разному: жирным — «а», «+» или «*» у "
       "варианта — «б»; оставьте один\n",
       "refused",
       ":4: вопрос 2" + kNoMark},
  };
  // The text format carries its own quotes because its name has spaces and parentheses, which a
  // shell would otherwise take apart. It names UTF-8, so the Cyrillic options can be searched for
  // as they are written here.
  ASSERT_TRUE(ConvertFlats(folder, cases, {"docx", "odt", "'txt:Text (encoded):UTF8'"})) << folder.Read("convert.log");
  for (const auto& c : cases) {
    const std::string shown = folder.Read(std::string(c.name) + ".txt");
    // Makes sure that the "+" really reached the plain text. If LibreOffice dropped it, the
    // refusals expected below would no longer show that a signed number marks nothing.
    for (const std::string& option : c.shown) EXPECT_NE(shown.find(option), std::string::npos) << c.name << shown;
    for (const std::string extension : {".docx", ".odt", ".txt"}) {
      const std::string name = c.name + extension;
      const bool text = extension == ".txt";
      std::string err;
      EXPECT_EQ(Made(folder, name, err), text ? c.text : c.document) << name << ": " << err;
      // The two documents share one expectation, while the plain text has its own: make places a
      // fault there by line, not by paragraph. Lines is needed because one refusal can name
      // several questions, each on a line that begins with the file's name.
      const std::string& said = text ? c.textErr : c.documentErr;
      EXPECT_EQ(err, said.empty() ? "" : Lines((folder / name).string(), said)) << name;
    }
  }
}

// The sample exported as documents: make gives the pair back byte for
// byte, also after LibreOffice saved the document anew; printed, the
// questions come first and the key stands alone on the last page.
TEST(WordProcessorDocuments, ExportedSampleOpensPrintsAndComesBack) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  // pdfinfo, used below as well, comes in the same package, so one check covers both programs.
  SKIP_WITHOUT("pdftotext", "poppler-utils");
  TempFolder folder;
  ASSERT_EQ(Quiztool({"make", (kExamples / "geography.gift").string(), (folder / "g.key").string()}).code, 0);
  // Key and question text are joined so that one comparison covers both files of the pair.
  const std::string pair = folder.Read("g.key") + folder.Read("obj/g.key.otv");
  for (const std::string format : {"docx", "odt"}) {
    const Outcome exported = Quiztool({"export", (folder / "g.key").string(), (folder / ("g." + format)).string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, (folder / ("g." + format)).string() + ": 12 вопросов\n");
    const Outcome made = Quiztool({"make", (folder / ("g." + format)).string(), (folder / "back.key").string()});
    ASSERT_EQ(made.code, 0) << made.err;
    // The exported layout must be read back without even a warning. An equal pair would not show
    // one, so it is checked apart.
    EXPECT_EQ(made.err, "") << format;
    EXPECT_EQ(folder.Read("back.key") + folder.Read("obj/back.key.otv"), pair) << format;
  }
  // LibreOffice saves each in the other's format, and prints both.
  std::filesystem::create_directories(folder / "resaved");
  // The folder of its own matters: LibreOffice names its result after the source, so converting
  // g.docx in place would write over the exported g.odt before the next line reads it.
  ASSERT_TRUE(Convert(folder, "odt --outdir resaved", {"g.docx"})) << folder.Read("convert.log");
  ASSERT_TRUE(Convert(folder, "docx --outdir resaved", {"g.odt"})) << folder.Read("convert.log");
  for (const std::string name : {"resaved/g.docx", "resaved/g.odt"}) {
    const Outcome made = Quiztool({"make", (folder / name).string(), (folder / "again.key").string()});
    ASSERT_EQ(made.code, 0) << name << ": " << made.err;
    // Only the exit code and the pair are checked after LibreOffice has saved the document; a
    // warning from make would not fail this round, unlike the direct one above.
    EXPECT_EQ(folder.Read("again.key") + folder.Read("obj/again.key.otv"), pair) << name;
  }
  std::filesystem::create_directories(folder / "pdf");
  ASSERT_TRUE(Convert(folder, "pdf --outdir pdf", {"g.docx"})) << folder.Read("convert.log");
  ASSERT_TRUE(fs::exists(folder / "pdf/g.pdf"));
  const std::string pdf = (folder / "pdf/g.pdf").string();
  const std::string info = Output("pdfinfo '" + pdf + "'");
  const std::size_t pagesAt = info.find("Pages:");
  // Has to come before the number is read, since npos plus 6 would point outside the string.
  ASSERT_NE(pagesAt, std::string::npos) << info;
  // Skips the six characters of "Pages:"; atoi then passes over the blanks and stops at the line
  // end, so "Pages:   3" gives 3.
  const int pages = std::atoi(info.c_str() + pagesAt + 6);
  // With a single page there would be nothing before the last one, and the range from 1 to pages -
  // 1 used below would be empty.
  ASSERT_GE(pages, 2);
  const std::string all = Output("pdftotext -layout '" + pdf + "' -");
  const std::string last =
      Output("pdftotext -layout -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" + pdf + "' -");
  // Everything but the last page: of three pages, 1 and 2 are read here and 3 above. The checks
  // then go both ways, with no "Ответы" among the questions and no question beside the key.
  const std::string first = Output("pdftotext -layout -f 1 -l " + std::to_string(pages - 1) + " '" + pdf + "' -");
  EXPECT_NE(first.find("1. Какая река самая длинная в Европе?"), std::string::npos) << first;
  EXPECT_NE(first.find("б) Волга"), std::string::npos) << first;
  EXPECT_NE(first.find("12. "), std::string::npos) << first;
  EXPECT_EQ(first.find("Ответы"), std::string::npos) << first;
  EXPECT_NE(last.find("Ответы"), std::string::npos) << last;
  EXPECT_NE(last.find("1-б, 2-в, 3-а"), std::string::npos) << last;
  EXPECT_EQ(last.find("Какая река"), std::string::npos) << last;
  // Searched in the whole document, so it does not matter on which page the word falls.
  EXPECT_NE(all.find("Байкал"), std::string::npos);
}

}  // namespace
}  // namespace quiz::authoring

namespace quiz::authoring {
namespace {

// Without LibreOffice: the tool's side of documents.
TEST(WordProcessorLayout, ExportRefusesATestTheLayoutCannotHoldAndWritesNothing) {
  TempFolder folder;
  // GIFT holds this question without trouble, so make accepts it. In the numbered layout its
  // second line, "2) …", would read as the start of question 2, and the test would come back
  // changed. The second question is ordinary, so the message must name question 1.
  const std::string gift = "Вопрос\n2) строка как номер {=да ~нет}\n\nВторой {=а ~б}\n";
  ASSERT_EQ(Quiztool({"make", folder.Write("t.gift", gift).string(), (folder / "t.key").string()}).code, 0);
  for (const std::string target : {"t.docx", "t.odt"}) {
    const Outcome exported = Quiztool({"export", (folder / "t.key").string(), (folder / target).string()});
    EXPECT_EQ(exported.code, 1);
    EXPECT_EQ(exported.err, (folder / "t.key").string() +
                                ": вопрос 1 нельзя записать документом: строка текста начинается как номер вопроса; "
                                "исправьте его или выгрузите тест в GIFT\n");
    // A refusal must not leave an empty or half-written document behind.
    EXPECT_FALSE(fs::exists(folder / target)) << target;
  }
  // --format names the kind whatever the target's name.
  ASSERT_EQ(
      Quiztool({"make", folder.Write("u.gift", "Первый {=да ~нет}\n").string(), (folder / "u.key").string()}).code, 0);
  const Outcome odt = Quiztool({"export", "--format=odt", (folder / "u.key").string(), (folder / "u.doc").string()});
  ASSERT_EQ(odt.code, 0) << odt.err;
  // A local header in a ZIP file takes 30 bytes before the entry's name, and an OpenDocument file
  // has "mimetype" as its first entry. The eight characters at 30 therefore show that an .odt was
  // written under the name u.doc.
  EXPECT_EQ(folder.Read("u.doc").substr(30, 8), "mimetype");
  // No --format is given this time, so make has to take the document in although its name ends in
  // .doc.
  const Outcome back = Quiztool({"make", (folder / "u.doc").string(), (folder / "v.key").string()});
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(folder.Read("v.key"), folder.Read("u.key"));
}

// The program itself with a libzip whose zip_close fails as it does when
// memory runs out: export refuses, saying why, writes nothing and ends
// with its exit code.
TEST(WordProcessorLayout, ExportRefusesWhenLibzipFailsAndWritesNothing) {
  TempFolder folder;
  ASSERT_EQ(Quiztool({"make", (kExamples / "geography.gift").string(), (folder / "g.key").string()}).code, 0);
  // The sanitizers' runtime is not first among the libraries when another is preloaded; that is meant here.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Options already set for the sanitizer are kept and joined with a colon: "a=1" becomes
  // "a=1:verify_asan_link_order=0", and with none set only the added one stands. The string ends
  // with a blank because the command follows directly.
  const std::string environment = "LD_PRELOAD='" + std::string(QUIZ_ZIP_CLOSE_FAILS) + "' ASAN_OPTIONS='" +
                                  (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                                  "verify_asan_link_order=0' ";
  for (const std::string target : {"g.docx", "g.odt"}) {
    // Run through the shell rather than Quiztool so that the preloaded library reaches this one
    // program and not the test itself. The paths stand in single quotes, so a blank in them does
    // no harm, but a single quote would end them early.
    const std::string command = environment + "'" + QUIZTOOL + "' export '" + (folder / "g.key").string() + "' '" +
                                (folder / target).string() + "' >'" + (folder / "out").string() + "' 2>'" +
                                (folder / "err").string() + "'";
    const int status = std::system(command.c_str());
    // The exit code has a meaning only when the process ended by itself, so this is asserted
    // before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status)) << target;
    EXPECT_EQ(WEXITSTATUS(status), 1) << target << ": " << folder.Read("err");
    // The message names the key that was to be exported, not the document that could not be
    // written.
    EXPECT_EQ(folder.Read("err"), (folder / "g.key").string() + ": архив документа не собран: не хватило памяти\n");
    EXPECT_EQ(folder.Read("out"), "");
    EXPECT_FALSE(fs::exists(folder / target)) << target;
  }
}

TEST(WordProcessorLayout, MakeReadsATextInTheLayoutWhenToldOrByItsNumbers) {
  TempFolder folder;
  const std::string text = "1. Столица России?\nа) Казань\nб) Москва\nОтвет: б\n";
  const fs::path source = folder.Write("t.txt", text);
  // The first round gives no format and leaves make to know the layout by its numbers; the second
  // names it. Both must give the same pair.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--format", "word"}}) {
    std::vector<std::string> arguments = {"make", source.string(), (folder / "t.key").string()};
    // The option goes after the file names and its value is a separate argument; the Aiken call
    // below puts it first and joins it with "=". Between them the test covers both ways of writing
    // it.
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Outcome made = Quiztool(arguments);
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(Windows1251ToUtf8(folder.Read("obj/t.key.otv")),
              "Вопрос№1\r\nСтолица России?\r\nа) Казань\r\nб) Москва\r\n\r\nВопрос№0\r\nВопрос№2\r\n");
    // The byte E1 is "б" in Windows-1251, the letter given by "Ответ: б". It stands at offset 1,
    // where Made also reads the first letter.
    EXPECT_EQ(folder.Read("t.key")[1], '\xE1');
  }
  // Read as Aiken when told, the number stays in the question's text.
  const Outcome aiken = Quiztool({"make", "--format=aiken", source.string(), (folder / "a.key").string()});
  ASSERT_EQ(aiken.code, 0) << aiken.err;
  EXPECT_TRUE(Windows1251ToUtf8(folder.Read("obj/a.key.otv")).starts_with("Вопрос№1\r\n1. Столица России?\r\n"));
}

}  // namespace
}  // namespace quiz::authoring
